/*
 * Checks how a capture session becomes a list of named entries: version and metadata first, then
 * one block of floats per channel for each appended chunk. It also covers how a sample rate is
 * rounded to whole hertz and written as text.
 */
#include "files/sigrok_session.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quarnix {
namespace {

TEST(SigrokSession, NamesTheRateAndChannelsAndStoresEachRecordAsAChunkOfFloats) {
    SigrokSession session({"CH1", "CH2"});
    ASSERT_TRUE(session.SetSampleRate(100000.0000001));
    session.AppendChunk({{0.5, -1.25}, {2, 0}});
    session.AppendChunk({{3, 4}, {5, 6}});
    const auto entries = session.Entries();
    // Two fixed entries plus two chunks of two channels each make six; within a chunk, the
    // channels come in order.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].name, "version");
    EXPECT_EQ(entries[0].data, "2");
    EXPECT_EQ(entries[1].name, "metadata");
    EXPECT_EQ(entries[1].data,
              "[global]\nsigrok version=0.5.2\n\n[device 1]\nsamplerate=100 kHz\ntotal analog=2\nanalog1=CH1\n"
              "analog2=CH2\n");
    EXPECT_EQ(entries[2].name, "analog-1-1-1");
    EXPECT_EQ(entries[3].name, "analog-1-2-1");
    EXPECT_EQ(entries[5].name, "analog-1-2-2");
    // Little-endian IEEE single precision: -1.25 is 0xBFA00000.
    ASSERT_EQ(entries[2].data.size(), 8u);
    // The explicit length is needed because the literal starts with a zero byte.
    EXPECT_EQ(entries[2].data.substr(4), std::string("\x00\x00\xA0\xBF", 4));
}

TEST(SigrokSession, RatesAreWholeHertzInTheLargestEvenUnit) {
    EXPECT_EQ(SigrokSession::RateText(1'000'000), "1 MHz");
    EXPECT_EQ(SigrokSession::RateText(40'000), "40 kHz");
    EXPECT_EQ(SigrokSession::RateText(2'500), "2500 Hz");
    EXPECT_EQ(SigrokSession::RateText(10), "10 Hz");
    SigrokSession session({"CH1"});
    // 10.0 / 3600 is about 0.003 Hz, which would round to zero.
    EXPECT_FALSE(session.SetSampleRate(10.0 / 3600)) << "below 1 Hz the format has no rate";
    EXPECT_TRUE(session.SetSampleRate(996.6));
    EXPECT_EQ(session.SampleRate(), 997u) << "the nearest whole rate";
}

}  // namespace
}  // namespace quarnix
