#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>

#include "support/emulator_rig.h"
#include "support/recording_surface.h"
#include "util/scales.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using emulator::ProbeInput;
using emulator::SignalSource;

// What the user reads off a displayed sine: frequency from the rising crossings of its mean,
// amplitude from its rms over whole periods.
struct SineReading {
    double frequency = 0;
    double amplitude = 0;
};

class ScopeRunTest : public ::testing::Test {
protected:
    Program& start(emulator::InstrumentConfig config = {}) {
        m_rig = std::make_unique<test::EmulatorRig>(std::move(config));
        Program& prog = m_rig->startUp();
        EXPECT_NE(prog.ComPortNo, -1);
        return prog;
    }
    test::EmulatorRig& rig() { return *m_rig; }
    MainPanel& panel() { return m_rig->prog().MainPanel; }
    Program& prog() { return m_rig->prog(); }

    double volts(int channel, int row) {
        const double y = prog().TraceData(row, 2 * channel);
        return VoltsPerUnit(panel().AmpGain[channel].ListIndex(), prog().ProbeFactor[channel]) *
               (y - (100 - panel().GetGndPos(channel)));
    }
    SineReading readSine(int channel, int rows) {
        std::vector<double> v;
        for (int r = 1; r <= rows; ++r) v.push_back(volts(channel, r));
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
        std::vector<double> crossings;
        for (std::size_t i = 1; i < v.size(); ++i) {
            if (v[i - 1] < mean && v[i] >= mean)
                crossings.push_back(static_cast<double>(i - 1) + (mean - v[i - 1]) / (v[i] - v[i - 1]));
        }
        SineReading reading;
        if (crossings.size() < 2) return reading;
        const double span = crossings.back() - crossings.front();
        reading.frequency = static_cast<double>(crossings.size() - 1) / (span * prog().SecondsPerSample);
        double sum = 0;
        const int first = static_cast<int>(std::ceil(crossings.front())), last = static_cast<int>(crossings.back());
        for (int i = first; i <= last; ++i)
            sum += (v[static_cast<std::size_t>(i)] - mean) * (v[static_cast<std::size_t>(i)] - mean);
        reading.amplitude = std::sqrt(2 * sum / (last - first + 1));
        return reading;
    }

public:
    double meanVolts() {
        double sum = 0;
        for (int row = 10; row <= 700; ++row) sum += volts(1, row);
        return sum / 691;
    }

protected:
    int framesWithCode(std::uint8_t code) const {
        int n = 0;
        for (const Bytes& f : m_rig->port.Frames) n += f[0] == code ? 1 : 0;
        return n;
    }
    void runSingle(int averaging) {
        panel().RunSingle.Select();
        panel().AcqAvg.setListIndex(averaging);
        panel().RunScan.Press();
    }

    std::unique_ptr<test::EmulatorRig> m_rig;
};

TEST_F(ScopeRunTest, NoAvgSingleShotShowsTheSineInVoltsAtEveryKindOfTimeBase) {
    struct Case {
        int timeBase;
        double frequency;
    };
    // An equivalent-time base, a real-time base, and a slow base that draws every record at once.
    for (const Case& c : {Case{2, 200e3}, Case{8, 1e3}, Case{14, 5}}) {
        emulator::InstrumentConfig config;
        config.inputs[0] = ProbeInput{SignalSource::sine(c.frequency, 2.0), 1.0, true};
        start(config);
        panel().AmpGain[1].setListIndex(2);
        panel().TimeBase.setListIndex(c.timeBase);
        runSingle(0);
        EXPECT_EQ(panel().AcqCount.Caption(), "1");
        EXPECT_EQ(framesWithCode(9), 1) << "one record armed";
        const Bytes tuning{42, static_cast<std::uint8_t>(prog().LevelCompensation.GetOsctune())};
        EXPECT_NE(std::find(rig().port.Frames.begin(), rig().port.Frames.end(), tuning), rig().port.Frames.end())
            << "Run trims the clock";
        EXPECT_FALSE(panel().ScanRunning);
        EXPECT_TRUE(panel().RunScan.Enabled());
        const SineReading sine = readSine(1, 800);
        EXPECT_NEAR(sine.frequency, c.frequency, 0.02 * c.frequency) << "time base " << c.timeBase;
        EXPECT_NEAR(sine.amplitude, 1.0, 0.02) << "time base " << c.timeBase;
    }
}

// A DC source the test steps at every arm, so that each record differs; the mean volts shown
// are noted when the next record is armed, i.e. after each record was averaged in.
class SteppedDC {
public:
    SteppedDC(ScopeRunTest* test, test::EmulatorRig& rig, std::vector<double> levels)
        : m_rig(rig), m_levels(std::move(levels)) {
        rig.port.OnFrame = [this, test](const Bytes& frame) {
            if (frame[0] != 9) return;
            if (m_arms > 0) Shown.push_back(test->meanVolts());
            Counts.push_back(m_rig.prog().MainPanel.AcqCount.Caption());
            if (OverwriteCountLabel) m_rig.prog().MainPanel.AcqCount.setCaption("---");
            const double level = m_levels[std::min(m_arms, m_levels.size() - 1)];
            m_rig.port.instrument().attach(1, ProbeInput{SignalSource::dc(level), 1.0, true});
            ++m_arms;
            if (StopAtArm && m_arms == StopAtArm)
                m_rig.events.Post([this] { m_rig.prog().MainPanel.StopScan.Press(); });
        };
    }
    std::size_t Arms() const { return m_arms; }
    std::vector<double> Shown;
    std::vector<std::string> Counts;
    std::size_t StopAtArm = 0;
    // The label only shows the count; what else it says must not reach the average.
    bool OverwriteCountLabel = false;

private:
    test::EmulatorRig& m_rig;
    std::vector<double> m_levels;
    std::size_t m_arms = 0;
};

TEST_F(ScopeRunTest, Avg5SingleShotReplacesThenAveragesWithFallingWeights) {
    start();
    panel().AmpGain[1].setListIndex(2);
    const std::vector<double> levels{0.4, -0.2, 0.6, 0.1, -0.5};
    SteppedDC dc(this, rig(), levels);
    runSingle(2);
    ASSERT_EQ(dc.Arms(), 5u);
    EXPECT_EQ(panel().AcqCount.Caption(), "5");
    dc.Shown.push_back(meanVolts());
    // Record 1 shown alone, record 2 replaces it (AcqCount 1), then 1/2, 2/3 : 1/3, 3/4 : 1/4.
    const double a2 = -0.2, a3 = (a2 + 0.6) / 2, a4 = a3 * 2 / 3 + 0.1 / 3, a5 = a4 * 3 / 4 - 0.5 / 4;
    const std::vector<double> expected{0.4, a2, a3, a4, a5};
    ASSERT_EQ(dc.Shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(dc.Shown[i], expected[i], 0.012) << "record " << i + 1;
}

TEST_F(ScopeRunTest, TheAveragingCountIsTheLoopsNotTheLabels) {
    start();
    panel().AmpGain[1].setListIndex(2);
    SteppedDC dc(this, rig(), {0.4, -0.2, 0.6});
    dc.OverwriteCountLabel = true;
    runSingle(2);
    ASSERT_EQ(dc.Arms(), 5u);
    dc.Shown.push_back(meanVolts());
    EXPECT_EQ(panel().AcqCount.Caption(), "5");
    EXPECT_EQ(panel().ScopeAcquisition.AcquisitionCount(), 5);
    // 0.6 from the third record on: 1/2, 2/3 : 1/3, 3/4 : 1/4 of it.
    const double a3 = (-0.2 + 0.6) / 2, a4 = a3 * 2 / 3 + 0.6 / 3, a5 = a4 * 3 / 4 + 0.6 / 4;
    ASSERT_EQ(dc.Shown.size(), 5u);
    EXPECT_NEAR(dc.Shown[2], a3, 0.012);
    EXPECT_NEAR(dc.Shown[3], a4, 0.012);
    EXPECT_NEAR(dc.Shown[4], a5, 0.012);
}

TEST_F(ScopeRunTest, ContinuousAvg10SettlesToWeightOneTenth) {
    start();
    panel().AmpGain[1].setListIndex(2);
    std::vector<double> levels;
    for (int k = 0; k < 16; ++k) levels.push_back(0.1 * ((k * 7) % 13 - 6));
    SteppedDC dc(this, rig(), levels);
    dc.StopAtArm = 15;
    panel().RunCont.Select();
    panel().AcqAvg.setListIndex(3);
    panel().RunScan.Press();
    EXPECT_FALSE(panel().ScanRunning);
    EXPECT_TRUE(panel().RunScan.Enabled());
    EXPECT_EQ(panel().AcqCount.Caption(), "10");
    // The record armed 15th is dropped by Stop; 14 were averaged.
    double a = 0;
    for (int k = 0; k < 14; ++k) {
        const double n = std::min(k, 10);
        a = n > 0 ? a * (n - 1) / n + levels[static_cast<std::size_t>(k)] / n : levels[static_cast<std::size_t>(k)];
        if (k == 0) continue;
        EXPECT_NEAR(dc.Shown[static_cast<std::size_t>(k)], a, 0.012) << "record " << k + 1;
    }
    EXPECT_EQ(dc.Counts[12], "10");
    EXPECT_NEAR(meanVolts(), a, 0.012);
}

TEST_F(ScopeRunTest, MovingAFrontEndControlDuringARunStopsSendsOnlyItClearsAndReArms) {
    start();
    std::size_t arms = 0, moveAt = 0;
    std::vector<double> clearedAtReArm;
    std::string countAtReArm;
    test::InstrumentPort& port = rig().port;
    port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] != 9) return;
        ++arms;
        if (arms == 3) {
            rig().events.Post([&] {
                moveAt = port.Frames.size();
                panel().Offset[1].StepSmall(1);
            });
        }
        if (moveAt > 0 && clearedAtReArm.empty()) {
            for (int row : {1, 400, 800}) clearedAtReArm.push_back(prog().TraceData(row, 2));
            countAtReArm = panel().AcqCount.Caption();
        }
        if (arms == 5) rig().events.Post([&] { panel().StopScan.Press(); });
    };
    panel().RunCont.Select();
    panel().AcqAvg.setListIndex(2);
    panel().RunScan.Press();
    ASSERT_GT(moveAt, 0u);
    // From the move to the re-arm: stop, the new offset DAC word, the arm; nothing else.
    std::vector<Bytes> sent(port.Frames.begin() + static_cast<std::ptrdiff_t>(moveAt), port.Frames.end());
    // The record in flight may still be polled for and read around the move.
    std::erase_if(sent, [](const Bytes& f) { return f[0] == 23 || (f[0] >= 34 && f[0] <= 36); });
    auto rearm = std::find(sent.begin(), sent.end(), Bytes{9});
    ASSERT_NE(rearm, sent.end());
    sent.erase(rearm + 1, sent.end());
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], Bytes{6});
    EXPECT_EQ(sent[1][0], 54);
    EXPECT_EQ(sent[1][1] / 16, 1) << "channel 1's DAC";
    EXPECT_EQ(clearedAtReArm, (std::vector<double>{-1000, -1000, -1000}));
    EXPECT_EQ(countAtReArm, "0");
}

// Frames with values the test does not fix (offset DAC words, trigger level) compare by code alone.
std::vector<Bytes> withWildcards(std::vector<Bytes> frames) {
    for (Bytes& f : frames) {
        if (f[0] == 54 || f[0] == 51) f.resize(1);
    }
    return frames;
}

TEST_F(ScopeRunTest, FirstPassSendsEverySettingInItsOrderThenArms) {
    start();
    runSingle(0);
    const std::vector<Bytes>& frames = rig().port.Frames;
    auto from = std::find_if(frames.begin(), frames.end(), [](const Bytes& f) { return f[0] == 42; });
    ASSERT_NE(from, frames.end());
    auto to = std::find(from, frames.end(), Bytes{9});
    ASSERT_NE(to, frames.end());
    // Post-trigger count: RecordPoints - 0 - 3.
    const int count = prog().RecordPoints - 3;
    const Bytes position{62, static_cast<std::uint8_t>(count / 256), static_cast<std::uint8_t>(count % 256)};
    const std::vector<Bytes> expected{
        // Pre-trigger off, the post-trigger count, the 100 kSamples/s clock (0, 500).
        {6},
        {29, 0},
        position,
        {30, 0},
        {61, 1, 244},
        // The time base, with slope and edge mode sent again for it.
        {24, 8},
        {6},
        {22, 0},
        {41, 3},
        // Gain, coupling (1 = DC) and offset DAC of CH1, then CH2.
        {6},
        {52, 1, 0},
        {6},
        {66, 1, 1},
        {6},
        {54},
        {6},
        {52, 2, 0},
        {6},
        {66, 2, 1},
        {6},
        {54},
        // Slope and edge mode, source Auto, level, noise reject on, holdoff (nothing to send), delay 0.
        {6},
        {22, 0},
        {41, 3},
        {6},
        {21, 0},
        {6},
        {51},
        {6},
        {25, 1},
        {6},
        {6},
        {59, 0, 0},
        {26, 0},
        // The generator at 2000 Hz, 50 %, then the arm.
        {38, 3},
        {64, 231, 50},
        {65, 115, 153},
        {9}};
    EXPECT_EQ(withWildcards({from + 1, to + 1}), expected);
}

TEST_F(ScopeRunTest, PreTriggerAndTimeBaseChangedDuringARunResendWhatTheyAffect) {
    start();
    const int count = prog().RecordPoints - 100 - 3;
    const Bytes position{62, static_cast<std::uint8_t>(count / 256), static_cast<std::uint8_t>(count % 256)};
    struct Step {
        std::function<void()> action;
        std::vector<Bytes> frames;
    };
    const std::vector<Step> steps{
        // Pre-trigger on (trigger position 100): the mode and the sample clock again, the trigger
        // level again, and the delay scroll bar's new value.
        {[&] { panel().PreTriggerMode.setValue(1); },
         {{6}, {29, 1}, position, {30, 0}, {61, 1, 244}, {6}, {51}, {6}, {59, 0, 100}, {26, 0}, {9}}},
        // 0.2 ms/div: the new clock period, the time base with slope and edge mode, the delay.
        {[&] { panel().TimeBase.setListIndex(9); },
         {{6}, {61, 3, 232}, {24, 9}, {6}, {22, 0}, {41, 3}, {6}, {59, 0, 100}, {26, 0}, {9}}}};
    std::size_t arms = 0;
    std::vector<std::size_t> marks;
    test::InstrumentPort& port = rig().port;
    port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] != 9) return;
        ++arms;
        if (arms % 2 == 0 && arms / 2 <= steps.size()) {
            rig().events.Post([&, step = arms / 2 - 1] {
                marks.push_back(port.Frames.size());
                steps[step].action();
            });
        }
        if (arms == 2 * steps.size() + 2) rig().events.Post([&] { panel().StopScan.Press(); });
    };
    panel().RunCont.Select();
    panel().RunScan.Press();
    ASSERT_EQ(marks.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::vector<Bytes> sent(port.Frames.begin() + static_cast<std::ptrdiff_t>(marks[i]), port.Frames.end());
        // The record in flight may still be polled for and read around the change.
        std::erase_if(sent, [](const Bytes& f) { return f[0] == 23 || (f[0] >= 34 && f[0] <= 36); });
        auto rearm = std::find(sent.begin(), sent.end(), Bytes{9});
        ASSERT_NE(rearm, sent.end());
        sent.erase(rearm + 1, sent.end());
        EXPECT_EQ(withWildcards(sent), steps[i].frames) << "step " << i;
    }
}

TEST_F(ScopeRunTest, FastBasesDrawARecordWhenTheNextIsCompleteSlowBasesAtOnce) {
    struct Case {
        int timeBase;
        bool drawnAtOnce;
    };
    // 0.1 ms/div samples every 10 us; 10 ms/div every 1 ms, the first base drawn at once.
    for (const Case& c : {Case{8, false}, Case{14, true}}) {
        start();
        test::RecordingSurface surface;
        panel().Plot_Display.AttachSurface(&surface);
        panel().TimeBase.setListIndex(c.timeBase);
        auto frames = [&] { return surface.Filter(test::RecordingSurface::Op::Commit).size(); };
        // Redraws from an arm to the record's first block request (the record is then complete),
        // and from there to the next arm (the record has been processed).
        std::vector<std::size_t> atArm, atBlock;
        rig().port.OnFrame = [&](const Bytes& frame) {
            if (frame[0] == 9) atArm.push_back(frames());
            if (frame[0] == 34) atBlock.push_back(frames());
            if (atArm.size() == 5 && frame[0] == 9) rig().events.Post([&] { panel().StopScan.Press(); });
        };
        panel().RunCont.Select();
        panel().RunScan.Press();
        ASSERT_GE(atBlock.size(), 4u);
        EXPECT_EQ(atBlock[0], atArm[0]) << "nothing drawn before the first record";
        EXPECT_EQ(atArm[1] - atBlock[0], 1u) << "the first record after a clear is drawn at once";
        for (std::size_t k = 1; k < 4; ++k) {
            EXPECT_EQ(atBlock[k] - atArm[k], 1u) << "the previous record, base " << c.timeBase << " record " << k + 1;
            EXPECT_EQ(atArm[k + 1] - atBlock[k], c.drawnAtOnce ? 1u : 0u)
                << "base " << c.timeBase << " record " << k + 1;
        }
        panel().Plot_Display.AttachSurface(nullptr);
    }
}

// At a fast base a record is drawn while the next one is on its way; one whose successor waits
// for a trigger that does not come must not wait with it.
TEST_F(ScopeRunTest, AFastBasesRecordIsShownWhileTheNextWaitsForItsTrigger) {
    start();
    test::RecordingSurface surface;
    panel().Plot_Display.AttachSurface(&surface);
    panel().TimeBase.setListIndex(4);
    panel().TriggerCH1.Select();
    auto frames = [&] { return surface.Filter(test::RecordingSurface::Op::Commit).size(); };
    int arms = 0, pollsWaiting = 0;
    std::size_t atLastArm = 0;
    rig().port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] == 9 && ++arms == 3) {
            // The second record is in; CH1 goes flat, so the third is never triggered.
            atLastArm = frames();
            rig().port.instrument().attach(1, ProbeInput{SignalSource::dc(0.0), 1.0, true});
        }
        if (frame[0] == 23 && arms == 3 && ++pollsWaiting == 20) rig().events.Post([&] { panel().StopScan.Press(); });
    };
    panel().RunCont.Select();
    panel().RunScan.Press();
    ASSERT_EQ(arms, 3);
    EXPECT_EQ(pollsWaiting, 20);
    EXPECT_EQ(frames() - atLastArm, 1u) << "the second record, drawn once while the third waits";
    panel().Plot_Display.AttachSurface(nullptr);
}

TEST_F(ScopeRunTest, FirmwareV16AtTheFastestBaseDrops78And75Samples) {
    emulator::InstrumentConfig config;
    config.firmwareMinor = 6;
    start(config);
    ASSERT_EQ(prog().FirmwareVersion, 106);
    panel().TimeBase.setListIndex(0);
    runSingle(0);
    ASSERT_EQ(panel().SampleShift[2], 78);
    ASSERT_EQ(panel().SampleShift[4], 75);
    const double f = 100 / 231.8181 / prog().GainCorrection;
    const FrontEnd& fe = panel().FrontEnd;
    for (int ch = 1; ch <= 2; ++ch) {
        const int shift = ch == 1 ? 78 : 75;
        const double zero = prog().ADCZeroTable(ch, panel().AmpGain[ch].ListIndex(), fe.CouplingIndex[ch]);
        for (int k = 1; k <= prog().ValidPoints - shift; k += 37) {
            EXPECT_NEAR(prog().TraceData(k, 2 * ch), (prog().RawRecord(k + shift, 2 * ch) - zero) * f + 50, 1e-9)
                << "channel " << ch << " row " << k;
        }
    }
}

TEST_F(ScopeRunTest, PreTriggerPosition100PutsTheTriggerSampleInRow103) {
    // A square wave: the trigger sample is the first one after the rising edge, beyond doubt.
    emulator::InstrumentConfig config;
    config.inputs[0] = ProbeInput{SignalSource::square(1000, 2.0), 1.0, true};
    start(config);
    panel().AmpGain[1].setListIndex(2);
    panel().TriggerCH1.Select();
    panel().PreTriggerMode.setValue(1);
    ASSERT_EQ(panel().Delay.Value(), 100);
    runSingle(0);
    // The rising edge through the trigger level (the centre); rows are counted before the
    // channel's leading samples were dropped.
    int crossing = 0;
    for (int row = 90; row <= 115 && crossing == 0; ++row) {
        if (volts(1, row) >= 0 && volts(1, row - 1) < 0) crossing = row;
    }
    EXPECT_EQ(crossing + panel().SampleShift[2], 103);
}

TEST_F(ScopeRunTest, SpectrumOfBothChannelsAlternatesAndTakesTwoRecordsForOneShot) {
    start();
    panel().DoFFT.setValue(1);
    ASSERT_TRUE(panel().ShowChan[1].Checked() && panel().ShowChan[2].Checked());
    runSingle(0);
    std::vector<Bytes> arms;
    for (const Bytes& f : rig().port.Frames) {
        if (f[0] == 37 || f[0] == 9) arms.push_back(f);
    }
    EXPECT_EQ(arms, (std::vector<Bytes>{{37, 1}, {37, 2}}));
    // 1 kHz on CH1 and the 2 kHz CAL square on CH2 at 100 kSamples/s: bins 10.24 and 20.48.
    auto peakRow = [&](int column) {
        int best = 2;
        for (int row = 2; row <= 512; ++row) {
            if (prog().TraceData(row, column) > prog().TraceData(best, column)) best = row;
        }
        return best;
    };
    EXPECT_EQ(peakRow(2), 10);
    EXPECT_EQ(peakRow(4), 20);
    EXPECT_DOUBLE_EQ(prog().TraceData(10, 2), 100);
}

TEST_F(ScopeRunTest, StopWhileARecordIsOnTheWireEndsTheRunAndKeepsTheShownRecord) {
    start();
    std::vector<double> before;
    int polls = 0;
    rig().port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] != 23 || ++polls != 3) return;
        for (int row = 1; row <= 800; ++row) before.push_back(prog().TraceData(row, 2));
        // Pressed as the poll goes out; it runs where the loop next serves the window, while the
        // record's blocks are on their way.
        rig().events.Post([&] { panel().StopScan.Press(); });
    };
    panel().RunCont.Select();
    panel().RunScan.Press();
    EXPECT_FALSE(panel().ScanRunning);
    EXPECT_TRUE(panel().RunScan.Enabled());
    EXPECT_FALSE(panel().StopScan.Enabled());
    ASSERT_EQ(before.size(), 800u);
    for (int row = 1; row <= 800; ++row) ASSERT_EQ(prog().TraceData(row, 2), before[row - 1]) << row;
    EXPECT_FALSE(prog().Link.LinkLost());
    EXPECT_EQ(rig().port.Frames.back(), Bytes{6}) << "the instrument is stopped last";
}

TEST_F(ScopeRunTest, StopWhileTheRecordIsBeingSampledIsTheLastCommand) {
    start();
    // At 0.1 ms/div a record takes 8.2 ms to sample; Stop comes in the middle of that.
    rig().port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] == 9) rig().events.PostAfter(4, [&] { panel().StopScan.Press(); });
    };
    panel().RunCont.Select();
    panel().RunScan.Press();
    EXPECT_FALSE(panel().ScanRunning);
    EXPECT_TRUE(panel().RunScan.Enabled());
    EXPECT_EQ(rig().port.Frames.back(), Bytes{6}) << "no poll after the stop";
    EXPECT_EQ(panel().AcqCount.Caption(), "0");
}

// At 50 us per sample a record takes 44 ms to sample. The wait is slept, but the window is still
// served within 16 ms, and only once the arm's reply is in: a Stop frame before it would empty
// the buffer of that reply and leave the loop waiting for a byte that never comes.
TEST_F(ScopeRunTest, StopDuringALongSamplingWaitIsServedSoonAfterTheArmsReply) {
    start();
    rig().clock.SetFineSleeps(true);
    panel().TimeBase.setListIndex(10);
    std::optional<std::int64_t> armedAt, stoppedAt;
    rig().port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] == 9 && !armedAt) {
            armedAt = rig().clock.NowNanoseconds();
            rig().events.PostAfter(3, [&] { panel().StopScan.Press(); });
        }
        if (frame[0] == 6 && armedAt && !stoppedAt) stoppedAt = rig().clock.NowNanoseconds();
    };
    panel().RunCont.Select();
    panel().RunScan.Press();
    ASSERT_TRUE(armedAt && stoppedAt);
    const double samplingMs = prog().RecordPoints * prog().SecondsPerSample * 1e3;
    const double stopMs = static_cast<double>(*stoppedAt - *armedAt) / 1e6;
    EXPECT_LT(stopMs, 17.5) << "sampling " << samplingMs << " ms";
    EXPECT_LT(stopMs, samplingMs);
    EXPECT_FALSE(panel().ScanRunning);
    EXPECT_FALSE(prog().Link.LinkLost());
    EXPECT_EQ(rig().port.Frames.back(), Bytes{6}) << "no poll after the stop";
}

// A record block ends in a part packet, which the bridge holds back for its latency timer. Once
// that hold-back is learned, a block is slept through to its end: no wait on the port (here, in
// the event queue) for the part after the whole packets, and no event-loop pass of its own.
TEST_F(ScopeRunTest, RecordBlocksAreSleptThroughToTheirEndOnceTheBridgesHoldBackIsKnown) {
    start();
    rig().clock.SetFineSleeps(true);
    panel().TimeBase.setListIndex(4);
    int arms = 0;
    int waitsAtFifth = 0, waitsAtLast = 0, passesAtFifth = 0, passesAtLast = 0;
    constexpr int kMeasured = 8;
    rig().port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] != 9) return;
        ++arms;
        if (arms == 5) {
            waitsAtFifth = rig().events.Waits();
            passesAtFifth = rig().events.Waits() + rig().events.Yields();
        }
        if (arms == 5 + kMeasured) {
            waitsAtLast = rig().events.Waits();
            passesAtLast = rig().events.Waits() + rig().events.Yields();
            rig().events.Post([&] { panel().StopScan.Press(); });
        }
    };
    panel().RunCont.Select();
    panel().RunScan.Press();
    const double perRecord = static_cast<double>(waitsAtLast - waitsAtFifth) / kMeasured;
    // Six when every block waits for its part packet.
    EXPECT_LE(perRecord, 4) << "waits a record";
    // The blocks after the first serve the queue only when it went unserved for 8 ms (about eight
    // passes a record when each one served it).
    EXPECT_LE(static_cast<double>(passesAtLast - passesAtFifth) / kMeasured, 7) << "passes a record";
    EXPECT_FALSE(prog().Link.LinkLost());
}

TEST_F(ScopeRunTest, StopWhileASettingsChangeClearsTheTracesLeavesTheInstrumentStopped) {
    start();
    bool moved = false;
    std::size_t movedAt = 0;
    test::InstrumentPort& port = rig().port;
    std::size_t arms = 0;
    port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] != 9) return;
        // A bound for a loop that misses its Stop.
        if (++arms == 20) rig().events.Post([&] { panel().StopScan.Press(); });
        if (movedAt > 0) return;
        rig().events.Post([&] {
            movedAt = port.Frames.size();
            moved = true;
            panel().Offset[1].StepSmall(1);
        });
    };
    // The clear switches persistence off for its redraw and yields; Stop comes in that yield.
    panel().Persistence.Click = [&] {
        if (!moved) return;
        moved = false;
        rig().events.Post([&] { panel().StopScan.Press(); });
    };
    panel().Persistence.setValue(1);
    panel().RunCont.Select();
    panel().RunScan.Press();
    ASSERT_GT(movedAt, 0u);
    ASSERT_LT(arms, 20u);
    EXPECT_FALSE(panel().ScanRunning);
    EXPECT_EQ(port.Frames.back(), Bytes{6});
    EXPECT_EQ(std::find(port.Frames.begin() + static_cast<std::ptrdiff_t>(movedAt), port.Frames.end(), Bytes{9}),
              port.Frames.end())
        << "not armed again after Stop";
}

TEST_F(ScopeRunTest, LinkDyingDuringARunEndsItShowsTheBannerAndFreesTheWindow) {
    emulator::InstrumentConfig config;
    // Start-up takes about 300 bytes, a record about 1650: the link dies inside the third record.
    config.faults.dieAfterBytes = 300 + 2 * 1650 + 800;
    start(config);
    panel().RunCont.Select();
    panel().RunScan.Press();
    EXPECT_FALSE(panel().ScanRunning);
    EXPECT_TRUE(rig().dialogs.History().empty());
    EXPECT_TRUE(panel().ConnectionBanner.Visible());
    EXPECT_EQ(prog().ComPortNo, -1);
    EXPECT_FALSE(panel().RunScan.Enabled());
    // The run starts again on reconnection; Stop calls that off.
    EXPECT_TRUE(panel().Connection.ResumePending());
    panel().StopScan.Press();
    EXPECT_FALSE(panel().Connection.ResumePending());
    EXPECT_FALSE(panel().StopScan.Enabled());
    EXPECT_TRUE(panel().ScopeMode.Enabled());
    // The last complete record stays on screen: no row of zero codes was averaged in.
    int emptyish = 0;
    for (int row = 1; row <= 800; ++row) emptyish += prog().TraceData(row, 2) < 0 ? 1 : 0;
    EXPECT_EQ(emptyish, 0);
    EXPECT_EQ(framesWithCode(9), 3) << "the link died inside the third record";
}

TEST_F(ScopeRunTest, XYModePairsTheChannelsAndLocksTheTimeControls) {
    start();
    panel().DoFFT.setValue(1);
    panel().ModeXY.setValue(1);
    runSingle(0);
    EXPECT_FALSE(panel().DoFFT.Checked());
    EXPECT_FALSE(panel().DoFFT.Enabled());
    EXPECT_FALSE(panel().Cursors.Enabled());
    EXPECT_FALSE(panel().ShowChan[1].Enabled());
    EXPECT_EQ(framesWithCode(37), 0) << "X/Y takes two-channel records";
    for (int k = 1; k <= prog().ValidPoints; k += 41) {
        EXPECT_EQ(prog().TraceData(k, 1), prog().ScaledRecord(k, 2)) << k;
        EXPECT_EQ(prog().TraceData(k, 2), prog().ScaledRecord(k, 4)) << k;
    }
}

// The poll goes out when the record's sampling time is over, not on the next whole millisecond.
TEST_F(ScopeRunTest, TheFirstPollFollowsTheArmByTheSamplingTime) {
    start();
    rig().clock.SetFineSleeps(true);
    panel().TimeBase.setListIndex(8);
    std::optional<std::int64_t> armedAt, polledAt;
    rig().port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] == 9 && !armedAt) armedAt = rig().clock.NowNanoseconds();
        if (frame[0] == 23 && armedAt && !polledAt) polledAt = rig().clock.NowNanoseconds();
    };
    runSingle(0);
    ASSERT_TRUE(armedAt && polledAt);
    const double samplingMs = prog().RecordPoints * prog().SecondsPerSample * 1e3;
    const double afterArmMs = static_cast<double>(*polledAt - *armedAt) / 1e6;
    EXPECT_GE(afterArmMs, samplingMs);
    EXPECT_LT(afterArmMs, samplingMs + 0.2) << "sampling " << samplingMs << " ms";
}

}  // namespace
}  // namespace quarnix
