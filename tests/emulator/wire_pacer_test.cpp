#include "emulator/wire_pacer.h"

#include <gtest/gtest.h>

namespace quarnix::emulator {
namespace {

// Times at which the pacer hands over bytes, and how many each time.
std::vector<std::pair<std::int64_t, std::size_t>> deliveries(WirePacer& pacer) {
    std::vector<std::pair<std::int64_t, std::size_t>> out;
    while (auto next = pacer.nextDueNs()) out.emplace_back(*next, pacer.popDue(*next).size());
    return out;
}

TEST(WirePacer, FullPacketsGoAtOnceAndTheRestWhenTheLatencyTimerRunsOut) {
    WirePacer pacer;
    // 130 bytes: two full packets as their 62nd byte comes off the wire, six bytes 2 ms after the
    // first of them began.
    pacer.push(TimedBytes{1'000'000, std::vector<std::uint8_t>(130, 7)});
    const std::vector<std::pair<std::int64_t, std::size_t>> expected{
        {1'000'000 + 620'000, 62}, {1'000'000 + 1'240'000, 62}, {1'000'000 + 1'240'000 + 2'000'000, 6}};
    EXPECT_EQ(deliveries(pacer), expected);
    // A lone reply byte waits for the timer too.
    pacer.push(TimedBytes{10'000'000, {1}});
    EXPECT_EQ(deliveries(pacer), (std::vector<std::pair<std::int64_t, std::size_t>>{{12'000'000, 1}}));
}

TEST(WirePacer, BytesAfterTheTimerRanOutStartTheNextPacket) {
    WirePacer pacer;
    pacer.push(TimedBytes{0, {1, 2}});
    pacer.push(TimedBytes{1'000'000, {3}});
    pacer.push(TimedBytes{2'500'000, {4}});
    const std::vector<std::pair<std::int64_t, std::size_t>> expected{{2'000'000, 3}, {4'500'000, 1}};
    EXPECT_EQ(deliveries(pacer), expected);
}

}  // namespace
}  // namespace quarnix::emulator
