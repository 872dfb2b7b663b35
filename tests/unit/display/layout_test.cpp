#include <string>
#include <vector>

#include "support/panel_fixture.h"

namespace quarnix::test {
namespace {

bool overlap(const ui::Geometry& a, const ui::Geometry& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// The cursor lines lie on the plot by design; timers have no area.
bool placed(const ui::Control& c) {
    return c.Kind() != ui::ControlKind::Timer && c.Kind() != ui::ControlKind::LineOverlay && c.Width() > 0;
}

void checkContainer(const ui::Container& container, std::vector<std::string>& faults) {
    const auto& children = container.Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const ui::Control& a = *children[i];
        if (!placed(a)) continue;
        const ui::Geometry& g = a.GetGeometry();
        if (container.Kind() != ui::ControlKind::Form &&
            (g.left < 0 || g.top < 0 || g.left + g.width > container.Width() || g.top + g.height > container.Height()))
            faults.push_back(a.ObjectName() + " leaves " + container.ObjectName());
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            const ui::Control& b = *children[j];
            if (!placed(b)) continue;
            // Alternatives shown in turn may share a place.
            if (a.Visible() != b.Visible() && a.Name().find("LabelText") != std::string::npos) continue;
            if (overlap(g, b.GetGeometry())) faults.push_back(a.ObjectName() + " overlaps " + b.ObjectName());
        }
        if (a.Kind() == ui::ControlKind::Frame || a.Kind() == ui::ControlKind::PictureBox)
            checkContainer(static_cast<const ui::Container&>(a), faults);
    }
}

TEST_F(PanelTest, NoControlOverlapsAnotherOrLeavesItsGroup) {
    std::vector<std::string> faults;
    checkContainer(mp, faults);
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// At the window's designed size the plot is at least as large as it ever was (545 x 505 pixels).
TEST_F(PanelTest, AtItsDesignedSizeThePlotIsItsOldSizeAndAllLiesInTheClientArea) {
    mp.ShowConnectionBanner(false);
    EXPECT_GE(mp.Plot_Display.Width(), 8175);
    EXPECT_GE(mp.Plot_Display.Height(), 7575);
    EXPECT_EQ(mp.Width(), 15330);
    EXPECT_EQ(mp.Height(), 9495);
    // The form's size is the whole window; the client area is what the menu bar (21 pixels) and the
    // status line (22) leave, and a few pixels stay free for a taller menu bar.
    constexpr int kClientHeight = 9495 - (21 + 22) * 15;
    for (const ui::Control* c : mp.Children()) {
        if (!placed(*c) || c->Kind() == ui::ControlKind::StatusBar) continue;
        EXPECT_GE(c->Left(), 30) << c->ObjectName();
        EXPECT_LE(c->Left() + c->Width(), 15330 - 30) << c->ObjectName();
        EXPECT_LE(c->Top() + c->Height(), kClientHeight - 30) << c->ObjectName();
    }
}

// The connection banner is a full-width row above everything else; hidden it takes no room and
// the window is as it was.
TEST_F(PanelTest, TheBannerIsARowAboveThePanelAndTakesNoRoomWhenHidden) {
    mp.ShowConnectionBanner(false);
    std::vector<ui::Geometry> hidden;
    for (const ui::Control* c : mp.Children()) hidden.push_back(c->GetGeometry());
    const int heightHidden = mp.Height();
    const int plotTopHidden = mp.PlotFrame.Top();

    mp.ShowConnectionBanner(true);
    const ui::Geometry& banner = mp.ConnectionBanner.GetGeometry();
    EXPECT_GE(banner.width, mp.Width() - 8 * 15);
    EXPECT_GT(mp.PlotFrame.Top(), plotTopHidden) << "the panel moves below the banner";
    for (const ui::Control* c : mp.Children()) {
        if (c == &mp.ConnectionBanner || !placed(*c)) continue;
        EXPECT_GE(c->Top(), banner.top + banner.height) << c->ObjectName();
    }
    std::vector<std::string> faults;
    checkContainer(mp, faults);
    for (const std::string& fault : faults) ADD_FAILURE() << fault;

    mp.ShowConnectionBanner(false);
    EXPECT_EQ(mp.Height(), heightHidden);
    std::size_t i = 0;
    for (const ui::Control* c : mp.Children()) EXPECT_EQ(c->GetGeometry(), hidden[i++]) << c->ObjectName();
}

}  // namespace
}  // namespace quarnix::test
