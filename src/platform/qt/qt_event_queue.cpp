#include "platform/qt/qt_event_queue.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

namespace quarnix {

QtEventQueue::QtEventQueue() {
    m_wakeTimer.setSingleShot(true);
    m_wakeTimer.setTimerType(Qt::PreciseTimer);
}

void QtEventQueue::Yield() { YieldIfUnservedFor(kYieldGapMicroseconds * 1000); }

void QtEventQueue::YieldIfUnservedFor(std::int64_t nanoseconds) {
    if (m_sincePass.isValid() && m_sincePass.nsecsElapsed() < nanoseconds) return;
    QCoreApplication::processEvents();
    m_sincePass.start();
}

std::int64_t QtEventQueue::LongestUnserved(std::int64_t usual) const {
    return QAccessible::isActive() ? std::min(usual, kReaderServeNanoseconds) : usual;
}

void QtEventQueue::PaintPending() {
    // A widget's update() posts an update request to its window; delivered here, it paints and
    // flushes as in a pass, without the dispatcher's polling and the other sources.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void QtEventQueue::WaitForEvents(int maxMilliseconds) {
    if (maxMilliseconds <= 0) {
        Yield();
        return;
    }
    m_wakeTimer.start(maxMilliseconds);
    // Returns at once if events are pending, otherwise blocks until the next one (at the latest
    // the timer's) and runs what arrived.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_wakeTimer.stop();
    m_sincePass.start();
}

}  // namespace quarnix
