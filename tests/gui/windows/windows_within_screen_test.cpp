/*
 * Checks that windows fit the screen they open on. Program forms and one oversized form are each
 * wrapped in a FormView, shown, and measured against the primary screen's free area once pending
 * events have run. The oversized form must also scroll far enough to reveal a button in its far
 * corner.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <memory>
#include <vector>

#include "platform/qt/form_view.h"
#include "platform/ui/button.h"
#include "platform/ui/form.h"
#include "program.h"
#include "support/program_rig.h"
#include "support/qt/qt_test_app.h"

namespace quarnix::test {
namespace {

// The available geometry leaves out space the desktop reserves, such as a task bar.
QSize screenRoom() { return QGuiApplication::primaryScreen()->availableGeometry().size(); }

// No window opens larger than the screen, whatever its designed size.
TEST(WindowsWithinScreen, EveryWindowOpensWithinTheScreen) {
    QtTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    std::vector<ui::Form*> forms = {&prog.Measurements, &prog.FFT_Measurements,  &prog.DMM_Display,
                                    &prog.SignalGen,    &prog.LevelCompensation, &prog.MainPanel};
    for (ui::Form* form : forms) {
        SCOPED_TRACE(form->Name());
        FormView view(*form);
        view.window()->show();
        // Lets pending layout and resize events run before the size is read.
        QApplication::processEvents();
        EXPECT_LE(view.window()->width(), screenRoom().width());
        EXPECT_LE(view.window()->height(), screenRoom().height());
        view.window()->hide();
    }
}

// A fixed window designed larger than the screen opens at the screen's size and scrolls to the
// controls beyond it.
TEST(WindowsWithinScreen, AFixedWindowLargerThanTheScreenScrolls) {
    QtTestApp();
    const QSize room = screenRoom();
    ui::Form form("Huge");
    ui::Button farButton(&form, "Far");
    // Form sizes are in twips, 15 to a pixel here: a room 800 pixels wide gives (800 + 400) * 15 =
    // 18000 twips, or 1200 pixels.
    const int widthTwips = (room.width() + 400) * 15;
    const int heightTwips = (room.height() + 400) * 15;
    form.setSize(widthTwips, heightTwips);
    // 1500 twips are 100 pixels, so the button starts 300 pixels past the room's right and bottom
    // edges and cannot be seen without scrolling.
    farButton.setGeometry(widthTwips - 1500, heightTwips - 1500, 1200, 400);
    FormView view(form);
    form.Show();
    QApplication::processEvents();
    EXPECT_LE(view.window()->width(), room.width());
    EXPECT_LE(view.window()->height(), room.height());
    auto* scroll = view.window()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* button = view.widget("Far");
    scroll->ensureWidgetVisible(button);
    QApplication::processEvents();
    // The button's rectangle in viewport coordinates; contains requires all of it to be in view,
    // not just a corner.
    const QRect shown(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
}

}  // namespace
}  // namespace quarnix::test
