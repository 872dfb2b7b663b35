#include "link/reply_tail.h"

#include <gtest/gtest.h>

namespace quarnix {
namespace {

constexpr std::int64_t kMs = 1'000'000;
// A record block's reply: its byte and 410 bytes, six whole packets (3.72 ms) and a part.
constexpr std::size_t kBlockReply = 411;
constexpr std::int64_t kWholePackets = 3'720'000;

TEST(ReplyTailTest, NothingIsExpectedBeforeAHoldBackIsSeenNorForAReplyOfWholePackets) {
    ReplyTail tail;
    EXPECT_FALSE(tail.expectedEnd(0, kBlockReply));
    tail.observe(0, kBlockReply, kWholePackets + 2 * kMs);
    EXPECT_FALSE(tail.expectedEnd(0, 62 * 7)) << "whole packets are handed over as they fill";
    tail.observe(0, 62 * 7, 100 * kMs);
    EXPECT_EQ(tail.expectedEnd(10 * kMs, kBlockReply), 10 * kMs + kWholePackets + 2 * kMs);
}

TEST(ReplyTailTest, TheShortestRecentHoldBackCountsAndOldOnesAgeOut) {
    ReplyTail tail;
    for (const std::int64_t holdBack : {2'500'000, 2'100'000, 2'300'000})
        tail.observe(0, kBlockReply, kWholePackets + holdBack);
    EXPECT_EQ(tail.expectedEnd(0, kBlockReply), kWholePackets + 2'100'000);
    // A part packet that came early (the tail sooner than the model) counts as no hold-back.
    for (std::size_t i = 0; i < ReplyTail::kKept; ++i) tail.observe(0, kBlockReply, kWholePackets + 2'400'000);
    EXPECT_EQ(tail.expectedEnd(0, kBlockReply), kWholePackets + 2'400'000);
    tail.observe(0, kBlockReply, kWholePackets - 100'000);
    EXPECT_EQ(tail.expectedEnd(0, kBlockReply), kWholePackets);
    tail.forget();
    EXPECT_FALSE(tail.expectedEnd(0, kBlockReply)) << "another device";
}

TEST(ReplyTailTest, EverySixteenthReplyIsAProbeWaitedForOnThePort) {
    ReplyTail tail;
    tail.observe(0, kBlockReply, kWholePackets + 2 * kMs);
    int probes = 0;
    for (int i = 0; i < 4 * ReplyTail::kProbeEvery; ++i) {
        const std::int64_t frame = i * 10 * kMs;
        const bool probe = !tail.expectedEnd(frame, kBlockReply);
        probes += probe ? 1 : 0;
        // Asked again for the same reply (a poll's reply byte, then its block), the answer holds.
        EXPECT_EQ(!tail.expectedEnd(frame, kBlockReply), probe) << "reply " << i;
    }
    EXPECT_EQ(probes, 4);
}

TEST(ReplyTailTest, EachLengthOfReplyIsLearnedOnItsOwn) {
    // A poll's reply (its byte, the position word and a block) starts later than a block's.
    constexpr std::size_t kPollReply = kBlockReply + 2;
    ReplyTail tail;
    tail.observe(0, kBlockReply, kWholePackets + 2 * kMs);
    EXPECT_FALSE(tail.expectedEnd(kMs, kPollReply));
    tail.observe(0, kPollReply, kWholePackets + 2 * kMs + 150'000);
    EXPECT_EQ(tail.expectedEnd(kMs, kPollReply), kMs + kWholePackets + 2 * kMs + 150'000);
    EXPECT_EQ(tail.expectedEnd(2 * kMs, kBlockReply), 2 * kMs + kWholePackets + 2 * kMs);
    // A record asks for a poll's reply and three blocks' in turn: each length is probed.
    int pollProbes = 0, blockProbes = 0;
    for (int record = 0; record < 4 * ReplyTail::kProbeEvery; ++record) {
        const std::int64_t at = (record + 1) * 100 * kMs;
        pollProbes += tail.expectedEnd(at, kPollReply) ? 0 : 1;
        for (int block = 1; block <= 3; ++block)
            blockProbes += tail.expectedEnd(at + block * 10 * kMs, kBlockReply) ? 0 : 1;
    }
    EXPECT_EQ(pollProbes, 4);
    EXPECT_EQ(blockProbes, 12);
}

}  // namespace
}  // namespace quarnix
