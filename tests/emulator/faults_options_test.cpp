/*
 * Checks the faults the instrument model can put on its link, and the parsing of the options that
 * configure it. The fault tests build a ModelClient from withFaults, send frames and judge the
 * fault by the bytes that come back; some then change the fault on the running instrument, so
 * their steps depend on the state left by earlier sends. The option tests need no instrument: they
 * pass argument lists to parseOptions and look at either the options or the error it returns.
 */
#include <gtest/gtest.h>

#include "emulator/options.h"
#include "model_client.h"

namespace quarnix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

emulator::InstrumentConfig withFaults(emulator::FaultConfig faults) {
    emulator::InstrumentConfig config;
    config.faults = faults;
    // Takes the model's log lines and discards them.
    config.log = [](const std::string&) {};
    return config;
}

TEST(Faults, LinkDiesAfterExactlyNBytes) {
    emulator::FaultConfig faults;
    faults.dieAfterBytes = 10;
    ModelClient client(withFaults(faults));
    // This reply uses 7 of the 10 bytes, so the link is still up. The next command's reply is cut
    // after the remaining 3, and from then on nothing comes back.
    EXPECT_EQ(client.send({4}).size(), 7u);
    EXPECT_FALSE(client.instrument().linkDead());
    EXPECT_EQ(client.send({10}).size(), 3u);
    EXPECT_TRUE(client.instrument().linkDead());
    EXPECT_TRUE(client.send({5}).empty());
}

TEST(Faults, RepliesStopAfterNCommands) {
    emulator::FaultConfig faults;
    faults.muteAfterCommands = 2;
    ModelClient client(withFaults(faults));
    // The limit counts commands, not bytes: a two-byte and a one-byte reply use it up, and the
    // third command is the first to go unanswered.
    EXPECT_EQ(client.send({5}), (Bytes{1, 7}));
    EXPECT_EQ(client.send({1}), (Bytes{1}));
    EXPECT_TRUE(client.send({5}).empty());
    EXPECT_TRUE(client.send({4}).empty());
}

TEST(Faults, GarbageAddsAndDropLosesBytesAtTheAskedRate) {
    emulator::FaultConfig garbage;
    garbage.garbagePerMille = 100;
    ModelClient noisy(withFaults(garbage));
    std::size_t received = 0;
    for (int i = 0; i < 20; ++i) received += noisy.send({10}).size();
    // Each undisturbed reply is 257 bytes, so 20 make 5140. At 100 per mille a tenth more is
    // expected, 5654 bytes; the tolerance of 3 % of 5140, about 154, allows for the random draw.
    EXPECT_NEAR(received, 20 * 257 * 1.1, 20 * 257 * 0.03);

    emulator::FaultConfig drop;
    // At 1000 per mille every byte is lost, so the result is exact and needs no tolerance.
    drop.dropPerMille = 1000;
    ModelClient lossy(withFaults(drop));
    EXPECT_TRUE(lossy.send({4}).empty());
}

TEST(Faults, AnInjectedFaultHitsTheChosenByteAndTheLineCanTurnNoisyWhileRunning) {
    ModelClient client(withFaults({}));
    const Bytes version = client.send({5});
    ASSERT_EQ(version.size(), 2u);
    // The second byte of the next reply is lost and two others take its place.
    client.instrument().injectAfterMoreBytes(1, 1, {0xAA, 0xBB});
    // The first argument lets one byte pass, the second loses one, and the list goes out in its
    // place.
    EXPECT_EQ(client.send({5}), (Bytes{version[0], 0xAA, 0xBB}));
    // Two lost in a row, across replies.
    client.instrument().injectAfterMoreBytes(1, 2, {});
    // The first byte passes and the second is lost. One loss is still owed, and it takes the
    // single reply byte of the next command. After that the fault is spent and replies are whole
    // again.
    EXPECT_EQ(client.send({5}), (Bytes{version[0]}));
    EXPECT_TRUE(client.send({1}).empty());
    EXPECT_EQ(client.send({5}), version);

    // The arguments are garbage, then drop. The new rates hold until the next call, so setting
    // both to 0 restores clean replies.
    client.instrument().setOutputPerMille(0, 1000);
    EXPECT_TRUE(client.send({5}).empty());
    client.instrument().setOutputPerMille(0, 0);
    EXPECT_EQ(client.send({5}), version);
}

TEST(Faults, AFlakyCableLosesHostBytesOnTheirWayIn) {
    emulator::FaultConfig flaky;
    flaky.hostDropPerMille = 100;
    ModelClient client(withFaults(flaky));
    // One-byte commands: each lost one goes unanswered; the rest are executed as sent.
    int answered = 0;
    for (int i = 0; i < 1000; ++i) answered += client.send({1}).size() == 1 ? 1 : 0;
    // With 100 per mille lost, 900 of 1000 answers are expected. The standard deviation is about
    // 9.5, so 30 is a little over three of them.
    EXPECT_NEAR(answered, 900, 30);
    const std::int64_t executed = client.instrument().commandsExecuted();
    // Loss on the way in means the command never ran, unlike a dropped reply, where it ran
    // unheard. Hence the two counts must agree exactly.
    EXPECT_EQ(executed, answered);
    // Mended (and broken for good) while the unit runs.
    client.instrument().setHostDropPerMille(0);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(client.send({1}), (Bytes{1}));
    client.instrument().setHostDropPerMille(1000);
    EXPECT_TRUE(client.send({5}).empty());
    // Only the 50 commands sent while the rate was 0 add to the count; the last one was lost
    // before it could run.
    EXPECT_EQ(client.instrument().commandsExecuted(), executed + 50);
}

TEST(Options, DefaultsAndEveryOption) {
    auto defaults = emulator::parseOptions({});
    // The reference below points into this result, so the check has to stop the test before an
    // empty one is dereferenced.
    ASSERT_TRUE(defaults.options);
    const auto& d = *defaults.options;
    EXPECT_EQ(d.instrument.firmwareMinor, 7);
    EXPECT_EQ(d.instrument.seed, 1u);
    EXPECT_EQ(d.timing.latencyNs, 2'000'000);
    EXPECT_EQ(d.timing.byteNs, 10'000);
    EXPECT_EQ(d.instrument.inputs[0].source.terms()[0].frequency, 1000.0);
    EXPECT_EQ(d.instrument.inputs[1].source.calTermCount(), 1);

    // Values may follow as the next argument or after an equals sign, and repeated --fault entries
    // add up instead of replacing each other. --uncalibrated takes no value.
    auto all = emulator::parseOptions({"--firmware",
                                       "1.6",
                                       "--ch1",
                                       "square:2.5k:1:0.5:25+noise:0.01",
                                       "--ch2",
                                       "open",
                                       "--probe1",
                                       "10",
                                       "--probe-comp",
                                       "1.2",
                                       "--seed",
                                       "42",
                                       "--eeprom",
                                       "/tmp/e.bin",
                                       "--uncalibrated",
                                       "--noise",
                                       "0",
                                       "--latency-ms",
                                       "16",
                                       "--fault",
                                       "die-after-bytes=100",
                                       "--fault=drop-per-mille=5",
                                       "--fault",
                                       "drop-host-per-mille=7",
                                       "--link",
                                       "/tmp/qx"});
    ASSERT_TRUE(all.options) << all.error;
    const auto& o = *all.options;
    EXPECT_EQ(o.instrument.firmwareMinor, 6);
    // The plus sign joins two terms, square and noise. In the square, 2.5k reads as 2500 and the
    // last field is a duty in percent, 25 giving 0.25.
    ASSERT_EQ(o.instrument.inputs[0].source.terms().size(), 2u);
    EXPECT_EQ(o.instrument.inputs[0].source.terms()[0].frequency, 2500.0);
    EXPECT_EQ(o.instrument.inputs[0].source.terms()[0].duty, 0.25);
    EXPECT_EQ(o.instrument.inputs[0].probeFactor, 10.0);
    EXPECT_EQ(o.instrument.probeCompensation, 1.2);
    EXPECT_EQ(o.instrument.seed, 42u);
    EXPECT_TRUE(o.instrument.uncalibrated);
    EXPECT_EQ(o.timing.latencyNs, 16'000'000);
    EXPECT_EQ(o.instrument.faults.dieAfterBytes, 100);
    EXPECT_EQ(o.instrument.faults.dropPerMille, 5);
    EXPECT_EQ(o.instrument.faults.hostDropPerMille, 7);
    EXPECT_TRUE(o.instrument.inputs[1].source.isOpen());
    EXPECT_EQ(o.linkPath, "/tmp/qx");
    EXPECT_EQ(emulator::parseOptions({"--no-pacing"}).options->timing.byteNs, 0);
    EXPECT_FALSE(o.precise);
    EXPECT_TRUE(emulator::parseOptions({"--precise"}).options->precise);
}

TEST(Options, BadArgumentsGiveOneLineErrors) {
    // Only the first list spells out its type: the element type is deduced from it, and the other
    // braces convert to it.
    for (std::vector<std::string> args : {std::vector<std::string>{"--bogus"},
                                          {"--ch1", "sine:1k"},
                                          {"--ch1", "saw:1k:1"},
                                          {"--probe1", "5"},
                                          {"--firmware", "17"},
                                          {"--fault", "explode=1"},
                                          {"--seed"},
                                          {"--ch2", "square:1k:1:0:100"},
                                          {"--ch2", "open+dc:1"},
                                          {"--ch1", "open:1"},
                                          {"--fault", "drop-host-per-mille=1001"},
                                          {"stray"}}) {
        auto result = emulator::parseOptions(args);
        EXPECT_FALSE(result.options) << args[0];
        EXPECT_FALSE(result.error.empty());
        // The message has to fit on one line, with no line break even at its end.
        EXPECT_EQ(result.error.find('\n'), std::string::npos);
    }
}

}  // namespace
}  // namespace quarnix::test
