#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace quarnix::test {

// A clock whose time moves only when something sleeps or a test advances it.
class VirtualClock : public Clock {
public:
    std::int64_t NowNanoseconds() override { return m_now; }
    void SleepMilliseconds(int milliseconds) override { Advance(std::int64_t{milliseconds} * 1'000'000); }
    // Like a clock without finer sleeps, sub-millisecond sleeps round up to whole milliseconds,
    // unless a test asks for the real clock's microseconds.
    void SleepMicroseconds(std::int64_t microseconds) override {
        if (!m_fineSleeps) return Clock::SleepMicroseconds(microseconds);
        if (microseconds > 0) Advance(microseconds * 1000);
    }
    void SetFineSleeps(bool fine) { m_fineSleeps = fine; }
    std::int64_t TimerResolution100ns() override { return m_resolution100ns; }
    DateTime LocalNow() override { return m_date; }

    void Advance(std::int64_t nanoseconds) { m_now += nanoseconds; }
    void AdvanceMicroseconds(double us) { m_now += static_cast<std::int64_t>(us * 1000.0); }
    void SetDate(const DateTime& date) { m_date = date; }
    void SetTimerResolution100ns(std::int64_t value) { m_resolution100ns = value; }

private:
    std::int64_t m_now = 1'000'000'000;
    std::int64_t m_resolution100ns = 10'000;
    bool m_fineSleeps = false;
    DateTime m_date{2026, 12, 22, 9, 30, 0};
};

}  // namespace quarnix::test
