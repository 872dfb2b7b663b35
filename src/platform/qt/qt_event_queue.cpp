#include "platform/qt/qt_event_queue.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace quarnix {

QtEventQueue::QtEventQueue() {
    m_wakeTimer.setSingleShot(true);
    m_wakeTimer.setTimerType(Qt::PreciseTimer);
}

void QtEventQueue::Yield() { QCoreApplication::processEvents(); }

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
}

}  // namespace quarnix
