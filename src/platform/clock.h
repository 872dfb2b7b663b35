#pragma once

#include <cstdint>

namespace quarnix {

// Local calendar date and time, as the compensation procedure stamps it.
struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Time as the program sees it: a monotonic counter, blocking sleeps and the wall clock.
// Tests use a virtual clock whose sleeps advance time instantly.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time in nanoseconds since an arbitrary start.
    virtual std::int64_t NowNanoseconds() = 0;
    // Blocks without yielding to the event queue.
    virtual void SleepMilliseconds(int milliseconds) = 0;
    // Blocks without yielding; a clock without finer sleeps rounds up to whole milliseconds.
    virtual void SleepMicroseconds(std::int64_t microseconds) {
        if (microseconds > 0) SleepMilliseconds(static_cast<int>((microseconds + 999) / 1000));
    }
    // Finest resolution of the system's timers, in units of 100 ns.
    virtual std::int64_t TimerResolution100ns() = 0;
    virtual DateTime LocalNow() = 0;
};

}  // namespace quarnix
