#include <gtest/gtest.h>

#include <QWidget>

#include "gui_test_app.h"
#include "platform/qt/qt_event_queue.h"

namespace quarnix {
namespace {

class CountingWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A frame drawn in the middle of a wait reaches the window, and nothing else queued runs there: no
// handler (a Stop, a window) may cut into the exchange.
TEST(QtEventQueuePaint, PaintPendingPaintsAndRunsNothingElse) {
    test::guiTestApp();
    QtEventQueue queue;
    CountingWidget widget;
    widget.resize(100, 80);
    widget.show();
    queue.YieldIfUnservedFor(0);
    const int shownPaints = widget.paints;
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    widget.update(QRect(10, 10, 20, 20));
    queue.PaintPending();
    EXPECT_EQ(widget.paints, shownPaints + 1);
    EXPECT_FALSE(ran);
    queue.YieldIfUnservedFor(0);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace quarnix
