#pragma once

#include <cstdint>

namespace quarnix {

class Clock;
class EventQueue;

// Waits the given microseconds on the clock, yielding to the event queue meanwhile. It spins: it
// is meant for the 100 us pacing between commands only.
void PreciseWait(Clock& clock, EventQueue& events, double microseconds);

// Sleeps until the clock reads `nanoseconds` (rounded up to the microsecond); nothing when past.
void SleepUntil(Clock& clock, std::int64_t nanoseconds);

// System timer resolution in units of 100 ns. Start-up asks for the finest one the system
// supports. On this platform timers already run at the monotonic clock's resolution, so there is
// nothing to request and the resolution in force is the clock's.
std::int64_t GetFinestTimerResolution(Clock& clock);
void SetTimerResolution(Clock& clock, std::int64_t value100ns);
std::int64_t GetTimerResolution(Clock& clock);

}  // namespace quarnix
