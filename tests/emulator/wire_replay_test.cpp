#include "emulator/wire_replay.h"

#include <gtest/gtest.h>

namespace quarnix::emulator {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kMs = 1'000'000;

// A probe and one exchange: the host writes 04, reads the identity 30 ms later in two pieces,
// writes 05 01 and reads one byte 2 ms later.
constexpr char kRecording[] =
    "# quarnix wire recording, format 1\n"
    "# device /dev/pts/3\n"
    "100 o /dev/pts/3\n"
    "110 d\n"
    "120 > 04\n"
    "30120 < 51 55\n"
    "30150 < 41\n"
    "31000 > 05 01\n"
    "33000 < 07\n"
    "34000 c\n";

WireReplay loaded(bool fast = false) {
    WireReplay replay;
    std::string error;
    EXPECT_TRUE(replay.load(kRecording, error)) << error;
    replay.setFast(fast);
    return replay;
}

TEST(WireReplay, AnswersAfterTheHostsBytesAsLongAfterAsRecordedLessTheLead) {
    WireReplay replay = loaded();
    EXPECT_FALSE(replay.nextDueNs()) << "nothing before the host speaks";
    replay.receive({0x04}, 1000 * kMs);
    // Read 30 ms after the write: sent half that earlier; the second read 30 us after the first.
    ASSERT_EQ(replay.nextDueNs(), 1000 * kMs + 15 * kMs);
    EXPECT_TRUE(replay.takeDue(1010 * kMs).empty());
    EXPECT_EQ(replay.takeDue(1015 * kMs), (Bytes{0x51, 0x55}));
    EXPECT_EQ(replay.nextDueNs(), 1000 * kMs + 30'030'000 - 15'015'000);
    EXPECT_EQ(replay.takeDue(1030 * kMs), Bytes{0x41});
    EXPECT_FALSE(replay.nextDueNs()) << "waits for the host again";
    replay.receive({0x05}, 1031 * kMs);
    replay.receive({0x01}, 1031 * kMs);
    EXPECT_FALSE(replay.takeDue(1031 * kMs).size());
    EXPECT_EQ(replay.takeDue(1032 * kMs), Bytes{0x07}) << "read 2 ms after the write: sent after 1 ms";
    EXPECT_TRUE(replay.finished());
    EXPECT_FALSE(replay.mismatch());
}

TEST(WireReplay, FastAnswersAtOnceAndAnEarlyHostGetsTheRepliesFirst) {
    WireReplay fast = loaded(true);
    fast.receive({0x04}, 5 * kMs);
    EXPECT_EQ(fast.takeDue(5 * kMs), (Bytes{0x51, 0x55, 0x41}));

    // A host that writes its next frame before the recorded replies were due still gets them,
    // ahead of what follows.
    WireReplay early = loaded();
    early.receive({0x04}, 0);
    early.receive({0x05, 0x01}, 1 * kMs);
    EXPECT_EQ(early.takeDue(1 * kMs), (Bytes{0x51, 0x55, 0x41}));
    EXPECT_EQ(early.takeDue(2 * kMs), Bytes{0x07});
    EXPECT_FALSE(early.mismatch());
}

TEST(WireReplay, TellsWhereTheHostFirstDepartsAndGoesOn) {
    WireReplay replay = loaded(true);
    replay.receive({0x04}, 0);
    replay.takeDue(0);
    replay.receive({0x05, 0x09, 0x33}, kMs);
    ASSERT_TRUE(replay.mismatch());
    EXPECT_EQ(replay.mismatch()->offset, 2u);
    EXPECT_EQ(replay.mismatch()->expected, 0x01);
    EXPECT_EQ(replay.mismatch()->got, 0x09);
    EXPECT_EQ(replay.mismatch()->line, 8u);
    EXPECT_EQ(replay.takeDue(kMs), Bytes{0x07}) << "the host keeps its answers";
    EXPECT_EQ(replay.surplusBytes(), 1u);
}

TEST(WireReplay, RefusesWhatIsNoRecording) {
    for (const char* text : {"", "# only notes\n", "12 > zz\n", "twelve > 04\n", "12 <\n"}) {
        WireReplay replay;
        std::string error;
        EXPECT_FALSE(replay.load(text, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace quarnix::emulator
