/*
 * Checks on a virtual clock that a 100 microsecond wait advances time by at least 100,000 ns and
 * yields to the event queue at least once.
 */
#include "platform/timing.h"

#include <gtest/gtest.h>

#include "support/scripted_event_queue.h"
#include "support/virtual_clock.h"

namespace quarnix {
namespace {

TEST(PreciseWait, WaitsAtLeastTheTimeOnAVirtualClock) {
    test::VirtualClock clock;
    test::ScriptedEventQueue events(clock);
    const auto start = clock.NowNanoseconds();
    PreciseWait(clock, events, 100);
    EXPECT_GE(clock.NowNanoseconds() - start, 100'000);
    EXPECT_GE(events.Yields(), 1);
}

}  // namespace
}  // namespace quarnix
