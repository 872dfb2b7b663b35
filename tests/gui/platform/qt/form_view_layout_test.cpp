#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include "gui_test_app.h"
#include "platform/qt/form_view.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"

namespace quarnix {
namespace {

// A window with a banner row over a growing picture and a fixed group: the window can be resized,
// the picture follows it, and showing or hiding the banner takes or gives back its room at once.
TEST(FormViewLayout, AWindowWithALayoutGrowsAndABannerRowTakesRoomOnlyWhenShown) {
    test::guiTestApp();
    ui::Form form("Grows");
    ui::Label banner(&form, "Banner");
    ui::Frame picture(&form, "Picture");
    ui::Frame group(&form, "Group");
    form.setSize(600 * 15, 400 * 15);
    banner.setGeometry(0, 0, 100 * 15, 30 * 15);
    banner.setCaption("Not connected");
    banner.setVisible(false);
    group.setGeometry(0, 0, 200 * 15, 300 * 15);
    ui::GridLayout grid;
    grid.setColumnStretch(0, 1, 100 * 15);
    grid.setRowStretch(1, 1);
    grid.addControl(banner, 0, 0, 1, 2);
    grid.addControl(picture, 1, 0);
    grid.addBlock({&group}, 1, 1);
    form.setLayout(&grid);
    FormView view(form);
    form.Show();
    QApplication::processEvents();
    QMainWindow* window = view.window();
    QWidget* client = window->findChild<QWidget*>(QStringLiteral("client"));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->minimumSize(), QSize(300, 300));

    window->resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(view.widget("Picture")->geometry(), QRect(0, 0, client->width() - 200, client->height()));
    EXPECT_EQ(view.widget("Group")->x(), client->width() - 200);

    banner.setVisible(true);
    QApplication::processEvents();
    EXPECT_EQ(view.widget("Banner")->geometry(), QRect(0, 0, client->width(), 30));
    EXPECT_EQ(view.widget("Picture")->geometry(), QRect(0, 30, client->width() - 200, client->height() - 30));
    EXPECT_EQ(client->minimumSize(), QSize(300, 330));

    banner.setVisible(false);
    QApplication::processEvents();
    EXPECT_EQ(view.widget("Picture")->y(), 0);
    EXPECT_EQ(client->minimumSize(), QSize(300, 300));
}

}  // namespace
}  // namespace quarnix
