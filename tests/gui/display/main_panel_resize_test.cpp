/*
 * Checks how the rendered main window shares out its room at several sizes, and that dragging on
 * the plot still agrees with what is drawn. One window is shown and then resized case by case;
 * each time widget rectangles are compared in the client area's coordinates and a cursor is
 * dragged with synthetic mouse events. Because the cases share the window, each one puts the
 * cursor back at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <string>

#include "platform/qt/form_view.h"
#include "platform/qt/qt_surface.h"
#include "program.h"
#include "support/program_rig.h"
#include "support/qt/qt_test_app.h"

namespace quarnix::test {
namespace {

// The event is handled before sendEvent returns, so it can live on the stack. The button is the
// one that changed, held are those down afterwards: a release passes the left button and none
// held.
void mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Widgets may sit in different parents, so their own geometry cannot be compared; the client must
// be an ancestor of the widget.
QRect inClient(const QWidget* widget, const QWidget* client) {
    return QRect(widget->mapTo(client, QPoint(0, 0)), widget->size());
}

// From the least size to a 4K screen: the groups keep their size at the right edge, the plot takes
// the rest, its picture has the plot's pixels, the cursor lines span it and a drag moves a cursor
// to where the mouse is.
TEST(MainPanelResize, ThePlotTakesTheRoomTheGroupsLeaveAndFollowsTheMouse) {
    QtTestApp();
    ProgramRig rig;
    MainPanel& mp = rig.prog().MainPanel;
    FormView view(mp);
    mp.Init();
    mp.Show();
    mp.Cursors.setValue(1);
    QApplication::processEvents();
    QMainWindow* window = view.window();
    QWidget* client = window->findChild<QWidget*>(QStringLiteral("client"));
    QWidget* plot = view.widget("Plot_Display");
    ASSERT_TRUE(client && plot);
    // Taken once the first layout has run; each case must find the groups at exactly these sizes.
    const QSize acquisition = view.widget("FrameAcquisition")->size();
    const QSize display = view.widget("FrameDisplay")->size();
    struct Case {
        const char* name;
        QSize window;
        QSize leastPlot;
    };
    // The plot sizes are lower bounds. 100 x 100 is less than the plot alone needs, so that case
    // passes only if the window stops at its own minimum.
    const Case cases[] = {{"least", QSize(100, 100), QSize(320, 240)},
                          {"designed", QSize(1022, 633), QSize(545, 505)},
                          {"1920 x 1080 maximised", QSize(1920, 1050), QSize(1400, 800)},
                          {"4K", QSize(3840, 2160), QSize(3300, 1900)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->resize(c.window);
        QApplication::processEvents();
        EXPECT_EQ(view.widget("FrameAcquisition")->size(), acquisition);
        EXPECT_EQ(view.widget("FrameDisplay")->size(), display);
        const QRect groups = inClient(view.widget("FrameAcquisition"), client);
        // QRect's right() is the last column inside, hence the + 1: a group at 800 that is 220
        // wide has right() 1019 and ends at 1020, 2 pixels short of a client 1022 wide.
        EXPECT_NEAR(groups.right() + 1, client->width() - 2, 1);
        const QRect picture = inClient(plot, client);
        EXPECT_GE(picture.width(), c.leastPlot.width());
        EXPECT_GE(picture.height(), c.leastPlot.height());
        // The right slider lies between the plot and the groups.
        EXPECT_LE(inClient(view.widget("HorCursorScrollbar2"), client).right(), groups.left());
        EXPECT_LE(inClient(view.widget("ShowFullRecord"), client).bottom(), client->height());

        auto* surface = dynamic_cast<QtSurface*>(mp.Plot_Display.GetSurface());
        ASSERT_NE(surface, nullptr);
        // Counted in device pixels: at a ratio of 2 a plot of 545 x 505 needs an image of 1090 x
        // 1010.
        EXPECT_EQ(surface->image().size(), plot->size() * plot->devicePixelRatio());
        EXPECT_EQ(view.widget("PictHorCursor1")->width(), plot->width());
        EXPECT_EQ(view.widget("PictVertCursor1")->height(), plot->height());

        // Cursor 1 starts at 5 % of the width: picked up there, dropped at half the width.
        const QWidget* line = view.widget("PictVertCursor1");
        const QPointF grab(line->x() + 0.5, plot->height() / 2.0);
        mouse(plot, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        mouse(plot, QEvent::MouseMove, QPointF(plot->width() / 2.0, grab.y()), Qt::NoButton, Qt::LeftButton);
        mouse(plot, QEvent::MouseButtonRelease, QPointF(plot->width() / 2.0, grab.y()), Qt::LeftButton, Qt::NoButton);
        const ui::ScrollBar& bar = mp.VertCursorScrollbar1;
        // Half the width must give half the bar's range, within 1 % of its maximum.
        EXPECT_NEAR(bar.Value(), bar.Max() / 2.0, bar.Max() * 0.01);
        QApplication::processEvents();
        // The line itself may be off by 2 % of the width, about 11 pixels on a plot 545 wide.
        EXPECT_NEAR(view.widget("PictVertCursor1")->x(), plot->width() / 2.0, plot->width() * 0.02);
        // Back to 5 % for the next size; left in the middle, the cursor would already be at the
        // drop point and the drag would prove nothing.
        mp.VertCursorScrollbar1.setValue(static_cast<int>(std::lround(0.05 * bar.Max())));
    }
}

}  // namespace
}  // namespace quarnix::test
