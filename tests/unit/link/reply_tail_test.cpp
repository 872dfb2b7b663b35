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
    for (int i = 0; i < 4 * ReplyTail::kProbeEvery; ++i) probes += tail.expectedEnd(0, kBlockReply) ? 0 : 1;
    EXPECT_EQ(probes, 4);
}

}  // namespace
}  // namespace quarnix
