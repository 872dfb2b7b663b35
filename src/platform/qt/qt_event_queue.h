#pragma once

#include <QTimer>

#include "platform/event_queue.h"

namespace quarnix {

// The Qt event loop as the program's yield points. WaitForEvents sleeps in the event dispatcher
// until something arrives (the serial port's data is a socket-notifier event) or its timer fires,
// so a wait for the instrument costs no CPU. Needs a QCoreApplication, created before this object.
class QtEventQueue : public EventQueue {
public:
    QtEventQueue();

    void Yield() override;
    void WaitForEvents(int maxMilliseconds) override;

private:
    // One reusable single-shot timer bounds every wait.
    QTimer m_wakeTimer;
};

}  // namespace quarnix
