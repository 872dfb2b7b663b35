// The main window's connection banner: while no instrument is connected, a full-width row above
// the plot says so (ConnectionStatus fills in the texts). Hidden, it takes no room.
#include "display/main_panel.h"

namespace quarnix {

namespace {

constexpr int kTwipsPerPixel = 15;
// A warm yellow that stands out from the grey panel without reading as an error.
// Two lines of text and the margins around them.
constexpr int kBannerHeight = 44;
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
    // The window's layout hears of it and gives the row its room, or takes it back.
    ConnectionBanner.setVisible(shown);
}

void MainPanel::layOutConnectionBanner() {
    // The texts take what the button leaves; the button stands to the right of both lines.
    place(ConnectionMessage, 0, 0, 880, 17);
    place(ConnectionHint, 0, 0, 880, 18);
    place(ConnectionDetails, 0, 0, 106, 28);
    place(ConnectionBanner, 0, 0, 1014, kBannerHeight);
    m_bannerLayout.setMargins(4 * kTwipsPerPixel);
    m_bannerLayout.setSpacing(kTwipsPerPixel);
    m_bannerLayout.setColumnStretch(0, 1, 200 * kTwipsPerPixel);
    m_bannerLayout.addControl(ConnectionMessage, 0, 0);
    m_bannerLayout.addControl(ConnectionHint, 1, 0);
    m_bannerLayout.addControl(ConnectionDetails, 0, 1, 2, 1);
    m_windowLayout.addContainer(ConnectionBanner, m_bannerLayout, kBannerRow, 0, 1, 2);
}

}  // namespace quarnix
