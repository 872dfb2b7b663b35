#include "platform/timing.h"

#include "platform/clock.h"
#include "platform/event_queue.h"

namespace quarnix {

void PreciseWait(Clock& clock, EventQueue& events, double microseconds) {
    const std::int64_t target = clock.NowNanoseconds() + static_cast<std::int64_t>(microseconds * 1000.0);
    for (;;) {
        const std::int64_t now = clock.NowNanoseconds();
        if (now >= target) return;
        events.Yield();
        // A clock that stood still across a yield moves only when slept on (the virtual clock of the
        // tests); sleeping the smallest step it knows keeps the wait finite there. A real monotonic
        // clock always moves across a yield, so this costs the real program nothing.
        if (clock.NowNanoseconds() == now) clock.SleepMilliseconds(1);
    }
}

void SleepUntil(Clock& clock, std::int64_t nanoseconds) {
    const std::int64_t left = nanoseconds - clock.NowNanoseconds();
    if (left > 0) clock.SleepMicroseconds((left + 999) / 1000);
}

std::int64_t GetFinestTimerResolution(Clock& clock) { return clock.TimerResolution100ns(); }

void SetTimerResolution(Clock&, std::int64_t) {}

std::int64_t GetTimerResolution(Clock& clock) { return clock.TimerResolution100ns(); }

}  // namespace quarnix
