#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/event_queue.h"
#include "platform/ui/timer.h"
#include "support/virtual_clock.h"

namespace quarnix::test {

// The event queue of a test: scripted user actions run at the program's yields, waits move the
// virtual clock forward (to the next moment something arrives, when a hint is set), and
// registered timers fire by virtual time. A program that keeps waiting with nothing scripted and
// nothing arriving is reported as hung instead of looping for ever.
class ScriptedEventQueue : public EventQueue {
public:
    explicit ScriptedEventQueue(VirtualClock& clock) : m_clock(clock) {}

    void Yield() override;
    // As the program's queue: nothing when a yield or wait ran less than this long ago (virtual time).
    void YieldIfUnservedFor(std::int64_t nanoseconds) override;
    void WaitForEvents(int maxMilliseconds) override;

    // Runs at the next yield or wait.
    void Post(std::function<void()> action) { m_actions.push_back(std::move(action)); }
    // Runs at the first yield or wait once the virtual time has passed `delayMs` from now.
    void PostAfter(double delayMs, std::function<void()> action);
    // Fires the timer's OnTimer every Interval of virtual time while it runs.
    void AddTimer(ui::Timer& timer);
    // The timers go with the program that owns them: one built anew registers its own.
    void ForgetTimers() { m_timers.clear(); }
    // When something will next arrive (nanoseconds of the virtual clock), or a negative value if nothing is due.
    void SetNextEventHint(std::function<std::int64_t()> hint) { m_hint = std::move(hint); }
    // A wait that lasts longer than this in virtual time without any progress fails the test.
    void SetHangLimitSeconds(double seconds) { m_hangLimitNs = static_cast<std::int64_t>(seconds * 1e9); }
    // Runs at every yield and wait, as the event loop delivers what a device reports.
    void AddSource(std::function<void()> source) { m_sources.push_back(std::move(source)); }
    // This many yields in a row with the clock standing still and nothing to run fail the test: the
    // program is spinning (polling something that never changes) instead of waiting.
    void SetSpinLimit(int yields) { m_spinLimit = yields; }

    // As if the program had been held up: the next yield that waits for a long-unserved queue runs.
    void ForgetLastServe() { m_servedNs = -1; }

    int Yields() const { return m_yields; }
    int Waits() const { return m_waits; }

private:
    struct Delayed {
        std::int64_t due;
        std::function<void()> action;
    };
    struct TimerEntry {
        ui::Timer* timer;
        std::int64_t next;
    };
    bool runDue();
    void checkSpin(bool ran);

    VirtualClock& m_clock;
    std::deque<std::function<void()>> m_actions;
    std::vector<Delayed> m_delayed;
    std::vector<TimerEntry> m_timers;
    std::function<std::int64_t()> m_hint;
    std::vector<std::function<void()>> m_sources;
    int m_spinLimit = 1'000'000;
    int m_idleYields = 0;
    std::int64_t m_idleYieldsAt = -1;
    std::int64_t m_hangLimitNs = 3600LL * 1'000'000'000;
    std::int64_t m_idleSince = -1;
    int m_yields = 0;
    int m_waits = 0;
    std::int64_t m_servedNs = -1;
};

}  // namespace quarnix::test
