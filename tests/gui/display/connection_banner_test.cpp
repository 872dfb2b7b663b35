// The connection banner in the real window: seen and spoken while no instrument is connected, its
// Details opened by mouse or by the screen reader's press action in a window of its own that does
// not block, and gone without leaving room once the instrument is there.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <string>

#include "../platform/qt/gui_test_app.h"
#include "display/connection_status.h"
#include "platform/qt/form_view.h"
#include "program.h"
#include "support/program_rig.h"

namespace quarnix::test {
namespace {

std::string spoken(QWidget* widget) {
    QAccessibleInterface* found = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return found ? found->text(QAccessible::Name).toStdString() : std::string();
}

TEST(ConnectionBannerGui, SeenSpokenDetailsOpenedAndGoneWhenConnected) {
    guiTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    FormView view(mp);
    FormView details(prog.ConnectionDetailsForm);
    mp.Init();
    mp.Show();
    QApplication::processEvents();

    QWidget* banner = view.widget("ConnectionBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(spoken(view.widget("ConnectionMessage")), ConnectionStatus::kNotFoundText);
    EXPECT_EQ(spoken(view.widget("ConnectionHint")), ConnectionStatus::kConnectsByItselfText);
    // Above the plot, across the window.
    EXPECT_LT(banner->geometry().bottom(), view.widget("PlotFrame")->geometry().top());
    EXPECT_GE(banner->width(), view.window()->centralWidget()->width() - 8);
    const int leastWithBanner = mp.Layout()->MinimumSize().height;

    mouseClick(view.widget("ConnectionDetails"));
    QApplication::processEvents();
    ASSERT_TRUE(details.window()->isVisible());
    EXPECT_FALSE(details.window()->isModal());
    const std::string text = static_cast<QLabel*>(details.widget("DetailsText"))->text().toStdString();
    EXPECT_EQ(text.rfind(ConnectionStatus::kNotFoundText, 0), 0u) << text;
    mouseClick(details.widget("CloseDetails"));
    QApplication::processEvents();
    EXPECT_FALSE(details.window()->isVisible());

    // A screen reader presses it as well.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(view.widget("ConnectionDetails"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->actionInterface(), nullptr);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A press is animated: the click follows a moment later.
    QElapsedTimer waited;
    waited.start();
    while (!details.window()->isVisible() && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(details.window()->isVisible());

    // The instrument is there: banner and Details go, and so does the banner's row.
    prog.Link.ConnectionEstablished(SerialDevice{"/dev/pts/3", 1000, false});
    QApplication::processEvents();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(details.window()->isVisible());
    EXPECT_GT(leastWithBanner, mp.Layout()->MinimumSize().height) << "the row needs no room any more";
}

}  // namespace
}  // namespace quarnix::test
