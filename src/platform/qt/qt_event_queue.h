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
    // While a screen reader is connected (Qt's accessibility active): kReaderServeNanoseconds.
    std::int64_t LongestUnserved(std::int64_t usual) const override;

    static constexpr qint64 kYieldGapMicroseconds = 200;
    // A reader's question is answered at the next pass: within this, with time to spare for the
    // answer itself under the 10 ms a reader may wait without the user noticing.
    static constexpr std::int64_t kReaderServeNanoseconds = 2'000'000;

private:
    // One reusable single-shot timer bounds every wait.
    QTimer m_wakeTimer;
    // Since the end of the last pass through the event loop.
    QElapsedTimer m_sincePass;
};

}  // namespace quarnix
