#include "platform/ui/grid_layout.h"

#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"

namespace quarnix::ui {
namespace {

Geometry at(const Control& control) { return control.GetGeometry(); }

// A window like the main one: a banner row over a stretching picture beside a fixed column of two
// groups kept where they are to each other, and a row of a fixed and a stretching control under the
// picture.
struct WindowFixture : ::testing::Test {
    WindowFixture() {
        banner.setGeometry(0, 0, 100, 300);
        picture.setGeometry(0, 0, 1000, 800);
        groupA.setGeometry(5000, 40, 2000, 1000);
        groupB.setGeometry(5000, 1100, 1500, 2000);
        check.setGeometry(0, 0, 400, 200);
        bar.setGeometry(0, 0, 1000, 250);

        under.setSpacing(50);
        under.setColumnStretch(1, 1, 600);
        under.addControl(check, 0, 0);
        under.addControl(bar, 0, 1);
        left.setSpacing(100);
        left.setColumnStretch(0, 1);
        left.setRowStretch(0, 1, 2000);
        left.addControl(picture, 0, 0);
        left.addLayout(under, 1, 0);
        window.setMargins(30);
        window.setSpacing(90);
        window.setColumnStretch(0, 1, 3000);
        window.setRowStretch(1, 1);
        window.addControl(banner, 0, 0, 1, 2);
        window.addLayout(left, 1, 0);
        window.addBlock({&groupA, &groupB}, 1, 1);
        form.setLayout(&window);
    }
    Form form{"Window"};
    Label banner{&form, "Banner"};
    Frame picture{&form, "Picture"};
    Frame groupA{&form, "GroupA"};
    Frame groupB{&form, "GroupB"};
    Button check{&form, "Check"};
    Button bar{&form, "Bar"};
    GridLayout under;
    GridLayout left;
    GridLayout window;
};

TEST_F(WindowFixture, TheStretchingCellsTakeTheRoomTheFixedOnesLeave) {
    // Columns: margin 30, left at least 3000, spacing 90, the block 2000 wide, margin 30.
    // Rows: banner 300, spacing 90, the block 3060 high (taller than 2000 + 100 + 250).
    EXPECT_EQ(window.MinimumSize(), (Size{30 + 3000 + 90 + 2000 + 30, 30 + 300 + 90 + 3060 + 30}));
    struct Case {
        const char* name;
        Size client;
    };
    const Case cases[] = {{"minimum", window.MinimumSize()}, {"larger", {20000, 12000}}, {"4K", {57600, 32400}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.Resize(c.client.width, c.client.height);
        const int blockLeft = c.client.width - 30 - 2000;
        EXPECT_EQ(at(groupA), (Geometry{blockLeft, 30 + 300 + 90, 2000, 1000}));
        EXPECT_EQ(at(groupB), (Geometry{blockLeft, 30 + 300 + 90 + 1060, 1500, 2000}));
        EXPECT_EQ(at(banner), (Geometry{30, 30, c.client.width - 60, 300}));
        const int rowHeight = c.client.height - 60 - 300 - 90;
        const int leftWidth = blockLeft - 90 - 30;
        EXPECT_EQ(at(picture), (Geometry{30, 420, leftWidth, rowHeight - 100 - 250}));
        EXPECT_EQ(at(check), (Geometry{30, 420 + rowHeight - 250, 400, 200}));
        EXPECT_EQ(at(bar), (Geometry{30 + 400 + 50, 420 + rowHeight - 250, leftWidth - 450, 250}));
    }
}

TEST_F(WindowFixture, AHiddenBannerTakesNoRoomAndShowingItMakesRoom) {
    form.Resize(20000, 12000);
    banner.setVisible(false);
    EXPECT_EQ(at(groupA).top, 30);
    EXPECT_EQ(at(picture).top, 30);
    EXPECT_EQ(at(picture).height, 12000 - 60 - 100 - 250);
    EXPECT_EQ(window.MinimumSize().height, 30 + 3060 + 30);
    banner.setVisible(true);
    EXPECT_EQ(at(picture).top, 420);
}

TEST_F(WindowFixture, TooSmallAClientStillGetsTheMinimumLayout) {
    form.Resize(100, 100);
    EXPECT_EQ(at(picture).width, 3000);
    EXPECT_EQ(at(groupA).left, 30 + 3000 + 90);
}

TEST(GridLayout, ExtraRoomIsSharedByStretchAndAContainerLaysOutItsChildren) {
    Form form{"Window"};
    Frame outer{&form, "Outer"};
    Label inside{&outer, "Inside"};
    Label other{&form, "Other"};
    outer.setGeometry(0, 0, 10, 10);
    inside.setGeometry(0, 0, 10, 10);
    other.setGeometry(0, 0, 10, 10);
    GridLayout children;
    children.setMargins(15);
    children.setColumnStretch(0, 1, 500);
    children.setRowStretch(0, 1, 400);
    children.addControl(inside, 0, 0);
    GridLayout grid;
    grid.setColumnStretch(0, 1);
    grid.setColumnStretch(1, 3);
    grid.setRowStretch(0, 1);
    grid.addContainer(outer, children, 0, 0);
    grid.addControl(other, 0, 1);
    // The container never gets smaller than its children need.
    EXPECT_EQ(grid.MinimumSize(), (Size{530, 430}));
    grid.Apply({0, 0, 4530, 1000});
    EXPECT_EQ(at(outer), (Geometry{0, 0, 530 + 1000, 1000}));
    EXPECT_EQ(at(inside), (Geometry{15, 15, 1500, 970}));
    EXPECT_EQ(at(other), (Geometry{1530, 0, 3000, 1000}));
}

}  // namespace
}  // namespace quarnix::ui
