/*
 * Stands in for an event loop on virtual time. Yield and WaitForEvents both serve the queue
 * through runDue(), which runs the sources, then at most one posted and one delayed action, then
 * the due timers. Yielding leaves the clock alone, while a wait with nothing due advances it to
 * the nearest deadline and serves again. Two guards turn endless loops into a test failure plus an
 * exception: checkSpin() for yields, the idle time in WaitForEvents for waits.
 */
#include "support/scripted_event_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace quarnix::test {

void ScriptedEventQueue::PostAfter(double delayMs, std::function<void()> action) {
    m_delayed.push_back({m_clock.NowNanoseconds() + static_cast<std::int64_t>(delayMs * 1e6), std::move(action)});
}

void ScriptedEventQueue::AddTimer(ui::Timer& timer) {
    m_timers.push_back({&timer, m_clock.NowNanoseconds() + std::int64_t{timer.Interval()} * 1'000'000});
}

bool ScriptedEventQueue::runDue() {
    bool ran = false;
    for (const auto& source : m_sources) source();
    // One scripted action per call: the program re-reads its controls between them, as between real events.
    if (!m_actions.empty()) {
        // Taken out of the queue before it runs, because the action may itself call Post or yield
        // again.
        auto action = std::move(m_actions.front());
        m_actions.pop_front();
        action();
        ran = true;
    }
    const std::int64_t now = m_clock.NowNanoseconds();
    for (std::size_t i = 0; i < m_delayed.size(); ++i) {
        if (m_delayed[i].due <= now) {
            auto action = std::move(m_delayed[i].action);
            m_delayed.erase(m_delayed.begin() + static_cast<std::ptrdiff_t>(i));
            action();
            ran = true;
            break;
        }
    }
    for (auto& entry : m_timers) {
        const std::int64_t interval = std::int64_t{std::max(1, entry.timer->Interval())} * 1'000'000;
        // A stopped timer has its deadline pushed ahead on each pass, so after a restart it does
        // not fire at once for time spent stopped.
        if (!entry.timer->Running()) {
            entry.next = now + interval;
            continue;
        }
        if (entry.next <= now) {
            entry.next = now + interval;
            entry.timer->Fire();
            ran = true;
        }
    }
    return ran;
}

void ScriptedEventQueue::checkSpin(bool ran) {
    const std::int64_t now = m_clock.NowNanoseconds();
    if (ran || now != m_idleYieldsAt) {
        m_idleYields = 0;
        m_idleYieldsAt = now;
        return;
    }
    if (++m_idleYields < m_spinLimit) return;
    m_idleYields = 0;
    ADD_FAILURE() << "the program kept yielding with nothing to do and the clock standing still (busy wait)";
    throw std::runtime_error("program spinning");
}

void ScriptedEventQueue::Yield() {
    ++m_yields;
    m_servedNs = m_clock.NowNanoseconds();
    const bool ran = runDue();
    if (ran) m_idleSince = -1;
    checkSpin(ran);
}

void ScriptedEventQueue::YieldIfUnservedFor(std::int64_t nanoseconds) {
    // A negative m_servedNs means never served or forgotten, and then the yield runs whatever the
    // clock says.
    if (m_servedNs >= 0 && m_clock.NowNanoseconds() - m_servedNs < nanoseconds) return;
    Yield();
}

void ScriptedEventQueue::WaitForEvents(int maxMilliseconds) {
    ++m_waits;
    m_idleYields = 0;
    if (runDue()) {
        m_idleSince = -1;
        m_servedNs = m_clock.NowNanoseconds();
        return;
    }
    const std::int64_t now = m_clock.NowNanoseconds();
    std::int64_t target = now + std::int64_t{std::max(0, maxMilliseconds)} * 1'000'000;
    bool somethingArrives = false;
    if (m_hint) {
        const std::int64_t next = m_hint();
        if (next >= 0 && next <= target) {
            // At least 1000 ns ahead, so a hint that is due now or already past still moves the
            // clock.
            target = std::max(next, now + 1000);
            somethingArrives = true;
        }
    }
    for (const auto& d : m_delayed) target = std::min(target, std::max(d.due, now));
    for (const auto& t : m_timers)
        if (t.timer->Running()) target = std::min(target, std::max(t.next, now));
    m_clock.Advance(std::max<std::int64_t>(target - now, 0));
    m_servedNs = m_clock.NowNanoseconds();

    // Idle time counts from the end of the first fruitless wait, so a single long wait cannot trip
    // the limit; work done or a hinted arrival starts the count afresh.
    if (somethingArrives || m_idleSince < 0) m_idleSince = m_clock.NowNanoseconds();
    if (m_clock.NowNanoseconds() - m_idleSince > m_hangLimitNs) {
        ADD_FAILURE() << "the program kept waiting with nothing scripted and nothing arriving";
        throw std::runtime_error("program hung in a wait");
    }
    if (runDue()) m_idleSince = -1;
}

}  // namespace quarnix::test
