/*
 * Checks the command protocol at byte level: reply lengths and leading bytes, how the stream is
 * cut into frames, record size per firmware version, and when a record can be fetched. Each test
 * builds its own ModelClient from quietConfig, so no instrument state passes between tests. Within
 * a test the order of frames matters, because settings and arming persist from one frame to the
 * next.
 */
#include <gtest/gtest.h>

#include <string>

#include "model_client.h"

namespace quarnix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The lambda keeps the raw pointer, so the vector must outlive the instrument that logs into it.
// With null the lines are dropped.
emulator::InstrumentConfig quietConfig(std::vector<std::string>* log = nullptr) {
    emulator::InstrumentConfig config;
    if (log)
        config.log = [log](const std::string& line) { log->push_back(line); };
    else
        config.log = [](const std::string&) {};
    return config;
}

struct Exchange {
    Bytes frame;
    std::size_t replyLength;
    Bytes replyStart;  // expected leading bytes of the reply
};

TEST(Protocol, EveryCommandAnswersWithItsExactReply) {
    // The rows run in order on one instrument. The poll with 23 must come before 9 arms it, and 69
    // reads back the two bytes that 151 stored at the same address.
    const std::vector<Exchange> table = {
        {{4}, 7, {'Q', 'U', 'A', 'R', 'N', 'I', 'X'}},
        {{5}, 2, {1, 7}},
        {{1}, 1, {1}},
        {{6}, 1, {6}},
        {{7}, 5, {7}},
        {{10}, 257, {10}},
        {{21, 1}, 1, {21}},
        {{22, 0}, 1, {22}},
        {{23, 205}, 1, {0}},  // nothing armed: not ready
        {{24, 8}, 1, {24}},
        {{25, 1}, 1, {25}},
        {{26, 0}, 1, {26}},
        {{29, 0}, 1, {29}},
        {{30, 0}, 1, {30}},
        {{34, 205}, 411, {34}},
        {{35, 205}, 411, {35}},
        {{36, 205}, 411, {36}},
        {{38, 3}, 1, {38}},
        {{41, 3}, 1, {41}},
        {{42, 63}, 1, {42}},
        {{51, 2, 0}, 1, {51}},
        {{52, 1, 3}, 1, {52}},
        {{54, 24, 0}, 1, {54}},
        {{59, 0, 0}, 1, {59}},
        {{61, 1, 244}, 1, {61}},
        {{62, 3, 53}, 1, {62}},
        {{64, 231, 50}, 1, {64}},
        {{65, 115, 153}, 1, {65}},
        {{66, 2, 0}, 1, {66}},
        {{67, 200, 7}, 1, {67}},
        {{151, 0, 9, 0x12, 0x34}, 1, {151}},
        {{69, 0, 9}, 2, {0x12, 0x34}},
        {{6}, 1, {6}},
        {{9}, 1, {9}},
        {{37, 1}, 1, {37}},
        {{6}, 1, {6}},
    };
    ModelClient client(quietConfig());
    for (const auto& exchange : table) {
        auto reply = client.send(exchange.frame);
        // The length is asserted first because the comparison below reads as many reply bytes as
        // replyStart holds.
        ASSERT_EQ(reply.size(), exchange.replyLength) << "command " << int(exchange.frame[0]);
        EXPECT_TRUE(std::equal(exchange.replyStart.begin(), exchange.replyStart.end(), reply.begin()))
            << "command " << int(exchange.frame[0]);
    }
    // These values come from rows of the table: {54, 24, 0} gives (24 - 16) * 256 = 2048, {51, 2,
    // 0} gives 512 and {64, 231, 50} gives 231 * 256 + 50 = 59186.
    EXPECT_EQ(client.instrument().frontEnd().gainRow(1), 3);
    EXPECT_EQ(client.instrument().frontEnd().dacCode(1), 2048);
    EXPECT_FALSE(client.instrument().frontEnd().dcCoupled(2));
    EXPECT_EQ(client.instrument().eeprom()[200], 7);
    EXPECT_EQ(client.instrument().acquisition().settings().level, 512);
    EXPECT_EQ(client.instrument().frontEnd().generator().period, 59186);
}

TEST(Protocol, FramesAreCutByTheirCodeRangeEvenWhenSplitOrUnknown) {
    std::vector<std::string> log;
    ModelClient client(quietConfig(&log));
    auto& instrument = client.instrument();
    // Unknown codes of every frame length are swallowed whole and reported; the stream stays in step.
    for (Bytes frame : {Bytes{2}, Bytes{44, 5}, Bytes{99, 5, 5}, Bytes{120, 5, 5, 5}, Bytes{200, 5, 5, 5, 5}}) {
        // The filler byte 5 is itself a command that answers, so a frame cut too short would show
        // up as an unexpected reply.
        EXPECT_TRUE(client.send(frame).empty());
    }
    EXPECT_EQ(log.size(), 5u);
    EXPECT_NE(log[0].find("2"), std::string::npos);
    EXPECT_EQ(client.send({5}), (Bytes{1, 7}));
    // A frame that arrives in pieces runs once it is complete.
    instrument.receive({52, 2}, client.nowNs());
    EXPECT_TRUE(client.collect().empty());
    // Here 6 is the missing third byte of the 52 frame, not the stop command, so the reply is 52
    // and the gain row becomes 6.
    instrument.receive({6}, client.nowNs());
    EXPECT_EQ(client.collect(), (Bytes{52}));
    EXPECT_EQ(instrument.frontEnd().gainRow(2), 6);
}

TEST(Protocol, FirmwareVersionChoosesTheRecordGeometry) {
    for (auto [minor, block] : {std::pair{6, 220}, std::pair{7, 205}}) {
        auto config = quietConfig();
        config.firmwareMinor = minor;
        ModelClient client(config);
        EXPECT_EQ(client.send({5}), (Bytes{1, static_cast<std::uint8_t>(minor)}));
        client.send({21, 0});
        client.setTimeBase(8);
        auto record = client.acquire();
        ASSERT_EQ(record.status, 1);
        // Four blocks of two bytes per block length: 1640 bytes for 205 and 1760 for 220.
        EXPECT_EQ(record.bytes.size(), 8u * block);
        EXPECT_EQ(client.send({34, static_cast<std::uint8_t>(block)}).size(), 2u * block + 1);
    }
}

TEST(Protocol, StopEndsArmingAndARecordIsFetchedOnce) {
    ModelClient client(quietConfig());
    client.send({21, 0});
    client.setTimeBase(8);
    client.send({9});
    // At 10 us a sample, 820 samples take 8.2 ms, so the record would be ready by now if the stop
    // did not cancel it.
    client.advanceSeconds(0.05);
    client.send({6});
    EXPECT_EQ(client.send({23, 205}), (Bytes{0}));
    EXPECT_EQ(client.acquire().status, 1);
    EXPECT_EQ(client.send({23, 205}), (Bytes{0}));
}

}  // namespace
}  // namespace quarnix::test
