#include "link/command_link.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;

class CommandLinkTest : public ::testing::Test {
protected:
    CommandLinkTest() {
        port.Open("/dev/ttyUSB0");
        // The peer acks every frame with 0x5A.
        port.SetResponder([](const Bytes&) { return Bytes{0x5A}; });
    }
    test::ProgramRig rig;
    test::ScriptedPort& port = *rig.scriptedPort();
    Program& prog = rig.prog();
    CommandLink& link = prog.Link;
};

TEST_F(CommandLinkTest, FrameLengthFollowsTheCodeRange) {
    struct Case {
        int code;
        std::size_t length;
    };
    const Case cases[] = {{1, 1}, {20, 1}, {21, 2}, {50, 2}, {51, 3}, {100, 3}, {101, 4}, {150, 4}, {151, 5}, {255, 5}};
    for (const Case& c : cases) {
        link.SendCommand(c.code, 11, 22, 33, 44, true);
        const Bytes expected = Bytes{static_cast<std::uint8_t>(c.code), 11, 22, 33, 44};
        EXPECT_EQ(port.Frames().back().bytes, Bytes(expected.begin(), expected.begin() + c.length)) << c.code;
    }
}

TEST_F(CommandLinkTest, ShortFramesCarryAtMostTwoParameters) {
    link.SendCommandShort(7, 1, 2);
    link.SendCommandShort(38, 1, 2);
    link.SendCommandShort(151, 1, 2);
    ASSERT_EQ(port.Frames().size(), 3u);
    EXPECT_EQ(port.Frames()[0].bytes, (Bytes{7}));
    EXPECT_EQ(port.Frames()[1].bytes, (Bytes{38, 1}));
    EXPECT_EQ(port.Frames()[2].bytes, (Bytes{151, 1, 2}));
}

TEST_F(CommandLinkTest, EveryFrameEmptiesTheBufferFirstAndIsPaced) {
    port.Feed({1, 2, 3});
    EXPECT_EQ(link.SendCommand(6), 0x5A);
    EXPECT_EQ(link.SendCommand(9), 0x5A);
    EXPECT_EQ(link.SendCommand(52, 1, 3), 0x5A);
    // The stale bytes went before the first frame; the ack of no-reply frames before the next.
    ASSERT_EQ(port.Discards().size(), 3u);
    EXPECT_EQ(port.Discards()[0], 3u);
    const auto& frames = port.Frames();
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_GE(frames[i].atNs - frames[i - 1].atNs, 100'000);
}

TEST_F(CommandLinkTest, PacingCountsFromThePreviousFrame) {
    // Back to back, even without a reply to wait for: still the full interval apart.
    link.SendCommand(6, 0, 0, 0, 0, false);
    link.SendCommand(6, 0, 0, 0, 0, false);
    // Long after the last frame nothing is left to wait: the frame goes out at once.
    rig.clock.Advance(5'000'000);
    const std::int64_t before = rig.clock.NowNanoseconds();
    link.SendCommand(6, 0, 0, 0, 0, false);
    const auto& frames = port.Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_GE(frames[1].atNs - frames[0].atNs, 100'000);
    EXPECT_EQ(frames[2].atNs, before);
}

TEST_F(CommandLinkTest, WithoutResponseReturnsTrueAndLeavesTheReply) {
    EXPECT_EQ(link.SendCommand(6, 0, 0, 0, 0, false), -1);
    EXPECT_EQ(port.BytesWaiting(), 1u);
    link.SendCommand(6);
    EXPECT_EQ(port.Discards().back(), 1u);
}

TEST_F(CommandLinkTest, ClosedPortSendsNothing) {
    port.Close();
    EXPECT_EQ(link.SendCommand(6), 0);
    EXPECT_TRUE(port.Frames().empty());
    EXPECT_FALSE(link.LinkLost());
}

TEST_F(CommandLinkTest, ReadWordAndByte) {
    port.Feed({0x03, 0x20, 0xFE});
    EXPECT_EQ(link.ReadWord(), 800);
    EXPECT_EQ(link.ReadByte(), 0xFE);
}

TEST_F(CommandLinkTest, DacCodePacking) {
    // The offset DAC word: 4096 + code for CH1, 36864 + code for CH2, high byte first.
    const int code = 2048;
    link.SendCommand(54, (36864 + code) / 256, (36864 + code) % 256);
    link.SendCommand(54, (4096 + code) / 256, (4096 + code) % 256);
    EXPECT_EQ(port.Frames()[0].bytes, (Bytes{54, 152, 0}));
    EXPECT_EQ(port.Frames()[1].bytes, (Bytes{54, 24, 0}));
}

TEST_F(CommandLinkTest, SfrReadAndWrite) {
    port.SetResponder([](const Bytes& frame) { return frame[0] == 69 ? Bytes{0x12, 0x34} : Bytes{0}; });
    EXPECT_EQ(link.SFR_Read(0x0102), 0x1234);
    link.SFR_Write(0xABCD, 0x0102);
    EXPECT_EQ(port.Frames()[0].bytes, (Bytes{69, 0x01, 0x02}));
    EXPECT_EQ(port.Frames()[1].bytes, (Bytes{151, 0xAB, 0xCD, 0x01, 0x02}));
}

TEST_F(CommandLinkTest, ReadStringReadsExactlyAndDropsTheRest) {
    prog.MainPanel.ScanRunning = true;
    port.Feed({1, 2, 3, 4, 5});
    EXPECT_EQ(link.ReadString(3), (Bytes{1, 2, 3}));
    EXPECT_EQ(port.BytesWaiting(), 0u);
}

TEST_F(CommandLinkTest, ReadStringCancelledByStop) {
    prog.MainPanel.ScanRunning = true;
    port.Feed({9, 9});
    rig.events.PostAfter(500, [&] { prog.MainPanel.ScanRunning = false; });
    EXPECT_EQ(link.ReadString(440, [&] { return !prog.MainPanel.ScanRunning; }), Bytes(440, 0));
    EXPECT_EQ(port.BytesWaiting(), 0u);
    EXPECT_FALSE(link.LinkLost());
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(CommandLinkTest, WaitsBlockInTheEventQueueInsteadOfSpinning) {
    rig.events.PostAfter(300, [&] { port.Feed({0x03, 0x20}); });
    EXPECT_EQ(link.ReadWord(), 800);
    // 300 ms in slices of at most 20 ms, not thousands of polls.
    EXPECT_GE(rig.events.Waits(), 15);
    EXPECT_LE(rig.events.Waits(), 40);
}

TEST_F(CommandLinkTest, BlockWaitSleepsThroughPacketsInsteadOfWakingForEach) {
    // 2480 bytes as the bridge hands them over: 40 packets of 62 bytes, one every 620 us.
    constexpr int kPackets = 40;
    const std::int64_t start = rig.clock.NowNanoseconds();
    int fed = 0;
    std::function<void()> deliver = [&] {
        for (; fed < kPackets && start + (fed + 1) * 620'000 <= rig.clock.NowNanoseconds(); ++fed) {
            port.Feed(Bytes(62, 1));
        }
        if (fed < kPackets) rig.events.PostAfter(0.62, deliver);
    };
    rig.events.PostAfter(0.62, deliver);
    prog.MainPanel.ScanRunning = true;
    EXPECT_EQ(link.ReadString(62 * kPackets), Bytes(62 * kPackets, 1));
    // 24.8 ms on the wire, slept in turns of at most 4 ms: the queue is served at the first turn,
    // then only once 8 ms have passed (eight passes when every turn served it).
    EXPECT_LE(rig.events.Waits() + rig.events.Yields(), 5);
    EXPECT_FALSE(link.LinkLost());
}

TEST_F(CommandLinkTest, ABlockAfterItsReplyByteIsWaitedForInOneGoEvenWhenItEndsInAPartPacket) {
    // Reply byte and a 410-byte block: six full packets, one every 620 us, then the last 39 bytes
    // when the bridge's 2 ms latency timer runs out.
    constexpr int kFull = 6;
    const Bytes reply = [] {
        Bytes bytes(411, 7);
        bytes[0] = 0x5A;
        return bytes;
    }();
    port.SetResponder([](const Bytes&) { return Bytes{}; });
    const std::int64_t start = rig.clock.NowNanoseconds();
    std::size_t fed = 0;
    std::function<void()> deliver = [&] {
        const std::int64_t now = rig.clock.NowNanoseconds() - start;
        for (; fed < kFull && static_cast<std::int64_t>(fed + 1) * 620'000 <= now; ++fed)
            port.Feed(Bytes(reply.begin() + static_cast<std::ptrdiff_t>(62 * fed),
                            reply.begin() + static_cast<std::ptrdiff_t>(62 * (fed + 1))));
        if (fed == kFull && now >= kFull * 620'000 + 2'000'000) {
            port.Feed(Bytes(reply.begin() + 62 * kFull, reply.end()));
            ++fed;
        }
        if (fed <= kFull) rig.events.PostAfter(0.1, deliver);
    };
    rig.events.PostAfter(0.1, deliver);
    link.SendCommand(34, 205, 0, 0, 0, false);
    const int waitsBefore = rig.events.Waits() + rig.events.Yields();
    EXPECT_EQ(link.ReadReplyWithBlock(410), 0x5A);
    EXPECT_EQ(link.ReadString(410), Bytes(410, 7)) << "the block is left for ReadString";
    EXPECT_LE(rig.events.Waits() + rig.events.Yields() - waitsBefore, 8) << "no pass for every packet";
    EXPECT_FALSE(link.LinkLost());
}

TEST_F(CommandLinkTest, AWaitOvertakenByANestedExchangeGivesUpWithoutALostLink) {
    // The reply to the outer frame never comes; a handler inside its wait (a window that stops the
    // scan and uses the link) sends a frame of its own and gets its answer.
    port.SetResponder([](const Bytes& frame) { return frame[0] == 10 ? Bytes{} : Bytes{0x5A}; });
    int nestedReply = -1;
    rig.events.PostAfter(1, [&] {
        prog.MainPanel.ScanRunning = false;
        nestedReply = link.SendCommand(6);
    });
    prog.MainPanel.ScanRunning = true;
    const auto start = rig.clock.NowNanoseconds();
    EXPECT_EQ(link.SendCommand(10), 0);
    EXPECT_EQ(nestedReply, 0x5A);
    EXPECT_LT(rig.clock.NowNanoseconds() - start, 100'000'000) << "no wait for the two-second time-out";
    EXPECT_FALSE(link.LinkLost());
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(link.SendCommand(9), 0x5A) << "the link carries on";
}

TEST_F(CommandLinkTest, StopInstrumentWaitsForTheLineToGoQuietThenEmptiesIt) {
    // The rest of an interrupted record block trickles in after the stop's ack.
    rig.events.PostAfter(5, [&] { port.Feed({1, 2, 3}); });
    rig.events.PostAfter(15, [&] { port.Feed({4}); });
    const auto start = rig.clock.NowNanoseconds();
    link.StopInstrument();
    EXPECT_EQ(port.Frames().back().bytes, (Bytes{6}));
    EXPECT_GE(rig.clock.NowNanoseconds() - start, 35'000'000) << "quiet for 20 ms after the last byte";
    EXPECT_LT(rig.clock.NowNanoseconds() - start, 100'000'000);
    EXPECT_EQ(port.BytesWaiting(), 0u);
    EXPECT_EQ(link.SendCommand(9), 0x5A) << "the next reply is the next command's";
}

class LostLinkTest : public CommandLinkTest {
protected:
    void expectLostOnce() {
        EXPECT_TRUE(link.LinkLost());
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(prog.ComPortNo, -1);
        EXPECT_FALSE(prog.MainPanel.RunScan.Enabled());
        EXPECT_FALSE(prog.MainPanel.ScanRunning);
        // Said in the main window's banner; no box waits for a click.
        EXPECT_TRUE(rig.dialogs.History().empty());
        EXPECT_EQ(prog.MainPanel.ConnectionMessage.Caption(), ConnectionStatus::kDisconnectedText);
    }
    void SetUp() override { prog.ComPortNo = 3; }
};

TEST_F(LostLinkTest, SilentPeerEndsTheReplyWaitAfterTwoSeconds) {
    port.SetResponder([](const Bytes&) { return Bytes{}; });
    const auto start = rig.clock.NowNanoseconds();
    EXPECT_EQ(link.SendCommand(10), 0);
    const auto waited = rig.clock.NowNanoseconds() - start;
    EXPECT_GE(waited, 2'000'000'000);
    EXPECT_LT(waited, 2'200'000'000);
    expectLostOnce();
    // Later calls return at once without a second message.
    EXPECT_EQ(link.SendCommand(6), 0);
    EXPECT_EQ(link.ReadWord(), 0);
    EXPECT_EQ(link.ReadString(4), Bytes(4, 0));
}

TEST_F(LostLinkTest, TrickleOfBytesKeepsTheWaitAlive) {
    // 300 bytes at one byte a second: each gap is under the time-out, so the data is read.
    for (int i = 1; i <= 5; ++i) rig.events.PostAfter(1500.0 * i, [&] { port.Feed({7}); });
    prog.MainPanel.ScanRunning = true;
    EXPECT_EQ(link.ReadString(5), Bytes(5, 7));
    EXPECT_FALSE(link.LinkLost());
    link.ReadByte();
    expectLostOnce();
}

TEST_F(LostLinkTest, PortErrorStopsTheScanAtOnce) {
    prog.MainPanel.ScanRunning = true;
    rig.events.PostAfter(50, [&] { port.Fail(); });
    const auto start = rig.clock.NowNanoseconds();
    EXPECT_EQ(link.ReadString(440), Bytes(440, 0));
    EXPECT_LT(rig.clock.NowNanoseconds() - start, 200'000'000);
    expectLostOnce();
}

TEST_F(LostLinkTest, FailedWriteIsALostLink) {
    port.Fail();
    EXPECT_EQ(link.SendCommand(6), 0);
    expectLostOnce();
}

}  // namespace
}  // namespace quarnix
