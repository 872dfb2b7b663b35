#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include "platform/event_queue.h"

namespace quarnix {

// The Qt event loop as the program's yield points. WaitForEvents sleeps in the event dispatcher
// until something arrives (the serial port's data is a socket-notifier event) or its timer fires,
// so a wait for the instrument costs no CPU. Needs a QCoreApplication, created before this object.
// A Yield within kYieldGapMicroseconds of the previous event-loop pass returns at once: the roll
// loop yields after every sample, twenty in a row when a packet brings them, and each pass through
// the dispatcher costs several system calls, while nobody notices input served 0.2 ms later.
class QtEventQueue : public EventQueue {
public:
    QtEventQueue();

    void Yield() override;
    void YieldIfUnservedFor(std::int64_t nanoseconds) override;
    void WaitForEvents(int maxMilliseconds) override;
    void PaintPending() override;

    static constexpr qint64 kYieldGapMicroseconds = 200;

private:
    // One reusable single-shot timer bounds every wait.
    QTimer m_wakeTimer;
    // Since the end of the last pass through the event loop.
    QElapsedTimer m_sincePass;
};

}  // namespace quarnix
