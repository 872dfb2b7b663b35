#pragma once

#include <cstdint>

namespace quarnix {

// The user-interface event queue. Handlers (including Stop) may run inside either call.
class EventQueue {
public:
    virtual ~EventQueue() = default;

    // Runs whatever events are pending and returns without blocking.
    virtual void Yield() = 0;
    // As Yield, but only when the queue has not been served for this long (by anyone): a caller
    // that mostly waits elsewhere keeps the window live without a pass every time.
    virtual void YieldIfUnservedFor(std::int64_t /*nanoseconds*/) { Yield(); }
    // The longest the queue may go unserved during a wait, at most `usual`: shorter while a screen
    // reader is connected, whose every question waits for a pass.
    virtual std::int64_t LongestUnserved(std::int64_t usual) const { return usual; }
    // Blocks until an event arrives (serial data, input, a timer) or the time has passed, then runs
    // the pending events. Waits for the instrument call this so that they use no CPU.
    virtual void WaitForEvents(int maxMilliseconds) = 0;
    // Paints what is waiting to be painted and runs nothing else: a frame drawn while the next
    // bytes are on the wire reaches the window without a whole pass. No handler runs inside it.
    virtual void PaintPending() {}
};

}  // namespace quarnix
