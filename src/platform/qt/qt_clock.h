#pragma once

#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace quarnix {

// The real clock: a monotonic counter, blocking sleeps and the local calendar time.
class QtClock : public Clock {
public:
    std::int64_t NowNanoseconds() override;
    void SleepMilliseconds(int milliseconds) override;
    void SleepMicroseconds(std::int64_t microseconds) override;
    std::int64_t TimerResolution100ns() override;
    DateTime LocalNow() override;
};

}  // namespace quarnix
