// The main window's connection banner: while no instrument is connected, a full-width row above
// the plot says so (ConnectionStatus fills in the texts). Hidden, it takes no room.
#include "display/main_panel.h"

namespace quarnix {

namespace {

constexpr int kTwipsPerPixel = 15;
// The form's width in pixels, less a 4-pixel margin on each side.
constexpr int kBannerWidth = 1014;
// The room the banner takes is its height and a margin below.
constexpr int kBannerHeight = MainPanel::kConnectionBannerRowPixels - 4;
// A warm yellow that stands out from the grey panel without reading as an error.
constexpr Color kBannerColor = Rgb(255, 236, 160);
constexpr Color kBannerText = Rgb(0, 0, 0);

void place(ui::Control& control, int left, int top, int width, int height) {
    control.setGeometry(left * kTwipsPerPixel, top * kTwipsPerPixel, width * kTwipsPerPixel, height * kTwipsPerPixel);
}

}  // namespace

void MainPanel::setUpConnectionBanner() {
    ConnectionBanner.setBorder(false);
    ConnectionBanner.setBackColor(kBannerColor);
    ConnectionBanner.setAccessibleName("Connection");
    for (ui::Label* label : {&ConnectionMessage, &ConnectionHint}) {
        label->setBackColor(kBannerColor);
        label->setForeColor(kBannerText);
    }
    ConnectionMessage.setBold(true);
    ConnectionDetails.setCaption("&Details...");
    ConnectionDetails.setToolTipText("Why no oscilloscope is connected, and what mends it");
}

void MainPanel::ShowConnectionBanner(bool shown) {
    if (ConnectionBanner.Visible() == shown) return;
    ConnectionBanner.setVisible(shown);
    layOutConnectionBanner();
}

void MainPanel::layOutConnectionBanner() {
    place(ConnectionBanner, 4, 4, kBannerWidth, kBannerHeight);
    place(ConnectionMessage, 8, 4, 880, 17);
    place(ConnectionHint, 8, 22, 880, 18);
    place(ConnectionDetails, 900, 8, 106, 28);
    const int wanted = ConnectionBanner.Visible() ? MainPanel::kConnectionBannerRowPixels * kTwipsPerPixel : 0;
    const int shift = wanted - m_bannerShift;
    if (shift == 0) return;
    for (ui::Control* child : Children()) {
        // Timers have no place.
        if (child == &ConnectionBanner || child->Kind() == ui::ControlKind::Timer) continue;
        child->Move(child->Left(), child->Top() + shift);
    }
    m_bannerShift = wanted;
    setSize(Width(), Height() + shift);
}

}  // namespace quarnix
