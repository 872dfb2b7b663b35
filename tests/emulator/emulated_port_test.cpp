#include "support/emulated_port.h"

#include <gtest/gtest.h>

#include "support/virtual_clock.h"

namespace quarnix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EmulatedPort, RepliesArriveAfterLatencyAndTenMicrosecondsAByte) {
    VirtualClock clock;
    EmulatedPort port(clock);
    ASSERT_TRUE(port.Open("/dev/ttyUSB0"));
    std::int64_t start = clock.NowNanoseconds();
    ASSERT_TRUE(port.Write({4}));
    EXPECT_EQ(port.BytesWaiting(), 0u);
    // Frame on the wire 10 us, then the bridge's 2 ms latency: a short reply arrives as one packet.
    EXPECT_EQ(port.NextEventNanoseconds(), start + 10'000 + 2'000'000);
    // Stops 1 ns before the arrival at 2,010,000 ns, so the next step of 1 ns proves the exact
    // boundary.
    clock.Advance(2'009'999);
    EXPECT_EQ(port.BytesWaiting(), 0u);
    clock.Advance(1);
    EXPECT_EQ(port.Read(10), (Bytes{'Q', 'U', 'A', 'R', 'N', 'I', 'X'}));
    // With no reply under way there is no next event, which is reported as -1.
    EXPECT_EQ(port.NextEventNanoseconds(), -1);
}

TEST(EmulatedPort, APacedRecordTakesAtLeastItsWireTime) {
    VirtualClock clock;
    emulator::InstrumentConfig config;
    config.log = [](const std::string&) {};
    EmulatedPort port(clock, config);
    port.Open("emu");
    for (Bytes frame : {Bytes{21, 0}, Bytes{24, 8}, Bytes{9}}) port.Write(frame);
    // Lets the replies to the three setup frames arrive, so that the discard removes them and they
    // don't count in the total.
    clock.Advance(20'000'000);
    port.DiscardInput();
    std::int64_t start = clock.NowNanoseconds();
    std::size_t total = 0;
    for (Bytes frame : {Bytes{23, 205}, Bytes{34, 205}, Bytes{35, 205}, Bytes{36, 205}}) {
        port.DiscardInput();
        port.Write(frame);
        std::size_t expected = frame[0] == 23 ? 413 : 411;
        while (port.BytesWaiting() < expected) {
            std::int64_t next = port.NextEventNanoseconds();
            // With nothing on its way the next event would be -1, and the loop would never end;
            // the assertion stops it.
            ASSERT_GT(next, 0);
            clock.Advance(next - clock.NowNanoseconds());
        }
        total += port.Read(expected).size();
    }
    // 413 + 3 * 411 = 1646 bytes, which at 10 us each need at least 16.46 ms.
    EXPECT_EQ(total, 1646u);
    EXPECT_GE(clock.NowNanoseconds() - start, 16'460'000);
    EXPECT_EQ(port.Frames().back(), (Bytes{36, 205}));
    EXPECT_EQ(port.Writes().size(), 7u);
}

TEST(EmulatedPort, RollStreamFollowsTheClockAndInstantModeDeliversAtOnce) {
    VirtualClock clock;
    emulator::InstrumentConfig config;
    config.nominalUnit = true;
    EmulatedPort port(clock, config, emulator::WireTiming::instant());
    port.Open("emu");
    port.Write({42, 63});
    port.Write({30, 0});
    port.Write({61, 195, 80});  // 1 ms sample clock
    port.DiscardInput();
    port.Write({63, 0, 1});
    EXPECT_EQ(port.Read(1), (Bytes{63}));
    // Five whole sample periods of 1 ms have passed, giving 20 bytes; the extra half keeps the
    // check away from a sample edge.
    clock.Advance(5'500'000);
    EXPECT_EQ(port.BytesWaiting(), 4u * 5);
    EXPECT_GT(port.NextEventNanoseconds(), clock.NowNanoseconds());
    port.Close();
    clock.Advance(5'000'000);
    EXPECT_EQ(port.BytesWaiting(), 0u);
    EXPECT_FALSE(port.Write({6}));
}

TEST(EmulatedPort, DeadLinkAndUnplugShowAsPortErrors) {
    VirtualClock clock;
    emulator::InstrumentConfig config;
    config.faults.dieAfterBytes = 3;
    EmulatedPort port(clock, config, emulator::WireTiming::instant());
    port.Open("emu");
    port.Write({4});
    // The reply to this command has 7 bytes, and the link dies after the third.
    EXPECT_EQ(port.Read(10).size(), 3u);
    EXPECT_TRUE(port.HasError());

    EmulatedPort other(clock);
    other.AcceptOnly("/dev/ttyUSB1");
    EXPECT_FALSE(other.Open("/dev/ttyUSB0"));
    EXPECT_TRUE(other.Open("/dev/ttyUSB1"));
    other.Unplug();
    EXPECT_TRUE(other.HasError());
    other.Close();
    EXPECT_FALSE(other.Open("/dev/ttyUSB1"));
    other.Replug();
    EXPECT_TRUE(other.Open("/dev/ttyUSB1"));
    EXPECT_FALSE(other.HasError());
    // Refused attempts are recorded too: two opens failed and two succeeded.
    EXPECT_EQ(other.OpenedDevices().size(), 4u);
}

}  // namespace
}  // namespace quarnix::test
