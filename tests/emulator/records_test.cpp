/*
 * Checks the samples inside records: amplitude and frequency, where the trigger lands, delay,
 * pre-trigger rotation, spectrum records, readiness and the tally. A test feeds a known signal
 * through nominalBoth, sends the settings with setUpScope, overrides some of them, then acquires
 * and compares codes. The expected codes share one scale: 128 is zero volts and 231.8181 codes
 * span 4 V, so 1 V reads about 186.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model_client.h"

namespace quarnix::test {
namespace {

using emulator::ProbeInput;
using emulator::SignalSource;

// Seconds per sample for each time base. Tests derive signal frequencies from it, which fixes the
// period in samples whatever the base.
constexpr double kSampleSeconds[21] = {2e-8, 4e-8, 1e-7, 2e-7, 5e-7, 1e-6, 2e-6, 5e-6, 1e-5, 2e-5, 5e-5,
                                       1e-4, 2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 0.01, 0.02, 0.05, 0.1};

// A nominal unit without noise makes the codes predictable to within a few steps. Both inputs get
// the same source, so the channels can be held to the same expectations.
emulator::InstrumentConfig nominalBoth(SignalSource source, int minor = 7) {
    emulator::InstrumentConfig config;
    config.nominalUnit = true;
    config.noiseCodes = 0.0;
    config.firmwareMinor = minor;
    config.inputs = {ProbeInput{source, 1.0, true}, ProbeInput{source, 1.0, true}};
    return config;
}

// Gain row 2 (4 V full screen), nominal centring, trigger on CH1 rising at mid-screen, no noise reject.
void setUpScope(ModelClient& client, int index) {
    client.send({42, 63});  // the factory trim, as the program sends at Run
    for (std::uint8_t ch : {1, 2}) {
        client.send({52, ch, 2});
        client.send({66, ch, 1});
        client.setDac(ch, 1435);
    }
    client.setTimeBase(index);
    client.send({22, 0});
    client.send({41, static_cast<std::uint8_t>(index < 4 ? 5 : 3)});
    // 1 makes the record wait for a trigger. Tests that need a record without an edge send {21, 0}
    // after this function, so their override must come later.
    client.send({21, 1});
    client.send({51, 2, 0});
    client.send({25, 0});
}

// Takes its own copy, leaving the caller's samples alone. count must not exceed the size.
std::vector<int> dropLeading(std::vector<int> samples, int count) {
    samples.erase(samples.begin(), samples.begin() + count);
    return samples;
}

TEST(Records, OneKilohertzSineDecodesToOneKilohertzTwoVoltsPeakToPeak) {
    auto config = nominalBoth(SignalSource::sine(1000.0, 2.0));
    config.noiseCodes = 0.3;
    ModelClient client(config);
    setUpScope(client, 8);
    auto record = client.acquire();
    ASSERT_EQ(record.status, 1);
    auto ch1 = dropLeading(record.channel(1), programSampleShift(1, 8, 107));
    const double voltsPerUnit = 4.0 / 100.0;
    std::vector<double> volts;
    // Code 186 is 58 above zero, which gives 25.02 units and, at 0.04 V each, about 1 V.
    for (int code : ch1) volts.push_back((code - 128) * 100.0 / 231.8181 * voltsPerUnit);
    // Amplitude and phase from a direct projection on 1 kHz over whole periods (800 samples = 8 periods).
    double re = 0.0;
    double im = 0.0;
    // The drop at index 8 is 2 samples, so 818 of 820 remain and 800 can be read. Whole periods
    // keep the sums free of leakage from a cut-off cycle.
    for (int k = 0; k < 800; ++k) {
        double w = 2.0 * std::numbers::pi * 1000.0 * k * 1e-5;
        re += volts[k] * std::cos(w);
        im += volts[k] * std::sin(w);
    }
    // One factor of 2 turns the projection into an amplitude, the other turns the amplitude into
    // peak to peak.
    double vpp = 2.0 * 2.0 * std::hypot(re, im) / 800.0;
    EXPECT_NEAR(vpp, 2.0, 0.04);
    // Frequency from the first and last rising zero crossing.
    std::vector<double> crossings;
    for (std::size_t k = 1; k < volts.size(); ++k) {
        // Interpolates between the samples on either side: -0.01 V then 0.03 V puts the crossing
        // at k - 0.75.
        if (volts[k - 1] < 0.0 && volts[k] >= 0.0) crossings.push_back(k - volts[k] / (volts[k] - volts[k - 1]));
    }
    // Guards front(), back() and the division by the number of intervals below.
    ASSERT_GE(crossings.size(), 7u);
    double period = (crossings.back() - crossings.front()) / (crossings.size() - 1) * 1e-5;
    EXPECT_NEAR(1.0 / period, 1000.0, 20.0);
}

struct EdgeCase {
    int index;
    int minor;
};

class TriggerAtLeftEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(TriggerAtLeftEdge, AfterTheProgramsDropBothChannelsStartAtTheTriggerPoint) {
    auto [index, minor] = GetParam();
    double frequency = 1.0 / (50.0 * kSampleSeconds[index]);  // 50 samples a period: 7 codes a sample
    ModelClient client(nominalBoth(SignalSource::sine(frequency, 2.0), minor));
    setUpScope(client, index);
    auto record = client.acquire(10.0);
    ASSERT_EQ(record.status, 1);
    for (int ch : {1, 2}) {
        auto raw = record.channel(ch);
        std::size_t shift = static_cast<std::size_t>(programSampleShift(ch, index, 100 + minor));
        // The first kept sample is the first at or above the level; the last dropped one is below it.
        EXPECT_GE(raw[shift], 128) << "ch " << ch;
        // The smallest shift is 2, so the index before it is valid.
        EXPECT_LT(raw[shift - 1], 128) << "ch " << ch;
        EXPECT_NEAR(raw[shift + 12], 128 + 231.8181 / 4.0, 2.0) << "ch " << ch << ": a quarter period later";
    }
}

// Bases 0 to 2, where programSampleShift can add a skew for channel 1, run under both firmware
// versions; the others run under one.
INSTANTIATE_TEST_SUITE_P(TimeBasesAndFirmware, TriggerAtLeftEdge,
                         ::testing::Values(EdgeCase{0, 6}, EdgeCase{0, 7}, EdgeCase{1, 6}, EdgeCase{1, 7},
                                           EdgeCase{2, 6}, EdgeCase{2, 7}, EdgeCase{3, 6}, EdgeCase{4, 6},
                                           EdgeCase{5, 7}, EdgeCase{6, 6}, EdgeCase{8, 7}, EdgeCase{13, 6},
                                           EdgeCase{16, 7}));

TEST(Records, CoarseAndFineDelayAddUpToTheDelayInSamples) {
    // Delay values split as the program splits them per time base.
    struct DelayCase {
        int index;
        int coarseDiv;
        int fineMod;
        int fineMul;
        int value;
    };
    for (DelayCase c : {DelayCase{0, 25, 50, 1, 74}, DelayCase{1, 25, 25, 2, 37}, DelayCase{2, 5, 10, 5, 48},
                        DelayCase{3, 5, 5, 10, 37}, DelayCase{4, 1, 2, 25, 51}, DelayCase{9, 1, 1, 0, 120}}) {
        double ts = kSampleSeconds[c.index];
        // With 200 samples a period the sine moves at most about 1.8 codes per sample, so the
        // tolerance of 2.6 codes stays tight on the steep parts.
        double frequency = 1.0 / (200.0 * ts);
        ModelClient client(nominalBoth(SignalSource::sine(frequency, 2.0)));
        setUpScope(client, c.index);
        // A value of 74 at index 0 splits into coarse 74 / 25 = 2 and fine 74 % 50 = 24. At index
        // 9 the fine part is zero and coarse carries all 120.
        int coarse = c.value / c.coarseDiv;
        int fine = (c.value % c.fineMod) * c.fineMul;
        client.send({59, static_cast<std::uint8_t>(coarse / 256), static_cast<std::uint8_t>(coarse % 256)});
        client.send({26, static_cast<std::uint8_t>(fine)});
        auto record = client.acquire(100.0);
        ASSERT_EQ(record.status, 1);
        auto samples = dropLeading(record.channel(1), programSampleShift(1, c.index, 107));
        // The trigger is the rising zero crossing, so the delay is simply the sine's phase: 74
        // samples give about 170.
        double expected = 128.0 + 231.8181 / 4.0 * std::sin(2.0 * std::numbers::pi * c.value / 200.0);
        EXPECT_NEAR(samples[0], expected, 2.6) << "index " << c.index;
    }
}

TEST(Records, PreTriggerPositionPutsTheTriggerSampleAtRowPositionPlusThree) {
    for (int minor : {6, 7}) {
        ModelClient client(nominalBoth(SignalSource::sine(2000.0, 2.0), minor));
        setUpScope(client, 8);
        int points = 4 * client.instrument().blockLength();
        int position = 100;
        // Samples still to be taken after the trigger: 820 - 100 - 3 = 717, sent as 2, 205.
        // Firmware 1.6 has 880 points and gets 777.
        int post = points - position - 3;
        client.send({29, 1});
        client.send({62, static_cast<std::uint8_t>(post / 256), static_cast<std::uint8_t>(post % 256)});
        // Arm a few times at different instants so that the circular buffer wraps differently.
        for (int pass = 0; pass < 3; ++pass) {
            client.advanceSeconds(0.00037 * pass);
            auto record = client.acquire();
            ASSERT_EQ(record.status, 1);
            // An even word halves to a whole sample, so the rounding in programRotation does not
            // come into play.
            EXPECT_EQ(record.position % 2, 0);
            auto rows = programRotation(record.channel(1), record.position, position);
            EXPECT_GE(rows[103], 128) << "firmware 1." << minor;
            EXPECT_LT(rows[102], 128);
            // The period is 50 samples, so ten rows either way stay within a quarter period of the
            // crossing. Both comparisons together confirm a rising edge.
            EXPECT_LT(rows[92], rows[102]);
            EXPECT_GT(rows[113], rows[103]);
        }
    }
}

TEST(Records, SpectrumRecordHoldsEightBlockLengthsOfOneChannel) {
    auto config = nominalBoth(SignalSource::dc(0.0));
    // The channels sit at different levels, so a byte from channel 1 would show up as 128 instead
    // of 186.
    config.inputs[1].source = SignalSource::dc(1.0);
    ModelClient client(config);
    setUpScope(client, 8);
    client.send({21, 0});
    auto record = client.acquire(1.0, 2);
    ASSERT_EQ(record.status, 1);
    ASSERT_EQ(record.bytes.size(), 8u * 205);
    int expected = static_cast<int>(std::lround(128 + 231.8181 / 4.0));
    EXPECT_TRUE(std::all_of(record.bytes.begin(), record.bytes.end(), [&](int b) { return b == expected; }));
}

TEST(Records, ARecordIsReadyOnlyOnceItsSamplesHaveBeenTaken) {
    ModelClient client(nominalBoth(SignalSource::sine(1.0, 2.0)));
    setUpScope(client, 20);  // 1 s/div: 0.1 s a sample, 820 samples
    client.send({21, 0});
    client.send({9});
    // 820 samples of 0.1 s need 82 s: at 80 s the record is not ready, and 3 s more take it past
    // the end.
    client.advanceSeconds(80.0);
    EXPECT_EQ(client.send({23, 205}), (std::vector<std::uint8_t>{0}));
    client.advanceSeconds(3.0);
    EXPECT_EQ(client.send({23, 205}).at(0), 1);
}

TEST(Records, NormalTriggerWaitsForAnEdgeAndNoiseRejectNeedsHalfADivision) {
    // A 1.4 division square (0.28 V at 0.2 V/div) around the level triggers; one of 0.3 divisions
    // is a hum the noise reject ignores.
    for (auto [vpp, reject, triggers] :
         {std::tuple{0.28, true, true}, std::tuple{0.06, true, false}, std::tuple{0.06, false, true}}) {
        ModelClient client(nominalBoth(SignalSource::square(1000.0, vpp)));
        setUpScope(client, 8);
        client.send({25, static_cast<std::uint8_t>(reject ? 1 : 0)});
        auto record = client.acquire(0.5);
        // Without an edge acquire runs into its limit and leaves the status at 0. The third case
        // shows that 0.06 V does trigger once the reject is off, so the second fails because of
        // the reject alone.
        EXPECT_EQ(record.status == 1, triggers) << vpp << " reject " << reject;
    }
}

TEST(Records, TheTallyCountsARecordOnceItsLastBlockHasGoneWithItsSamplingTime) {
    ModelClient client(nominalBoth(SignalSource::sine(1000.0, 2.0)));
    setUpScope(client, 8);  // 10 us a sample, 820 samples
    client.send({21, 0});   // auto trigger: the record is ready once its samples are taken
    ASSERT_EQ(client.acquire().status, 1);
    const emulator::Tally after = client.instrument().tally();
    EXPECT_EQ(after.records, 1);
    EXPECT_NEAR(after.samplingNs * 1e-9, 820 * 1e-5, 0.5e-3);
    // With a single record counted, the shortest and longest times must both equal the total.
    EXPECT_EQ(after.shortestSamplingNs, after.samplingNs);
    EXPECT_EQ(after.longestSamplingNs, after.samplingNs);

    // The last block asked for again, and a record read only in part, deliver no further record.
    client.send({36, 205});
    client.send({9});
    client.advanceSeconds(0.1);
    ASSERT_EQ(client.send({23, 205}).at(0), 1);
    client.send({34, 205});
    // acquire arms again and fetches all four blocks, so this is the second complete record. The
    // one before it stopped at block 2 and adds nothing.
    ASSERT_EQ(client.acquire().status, 1);
    EXPECT_EQ(client.instrument().tally().records, 2);
}

}  // namespace
}  // namespace quarnix::test
