// The emulated unit's signals as a user measures them, record after record: edges of a square come
// out a few samples long however the plateaus' noise falls, a triangle's period and duty hold
// still, and a clipped input is marked over range on the plot and in every measurement window
// (in scope and roll mode) until its records are in range again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/plot_colors.h"
#include "emulator/signal_source.h"
#include "program.h"
#include "support/emulator_rig.h"
#include "support/recording_surface.h"
#include "util/number_format.h"

namespace quarnix {
namespace {

using emulator::ProbeInput;
using emulator::SignalSource;
using Op = test::RecordingSurface::Op;

constexpr int kArmScope = 9;
constexpr int kArmSpectrum = 37;
constexpr int kOneVoltPerDiv = 0;
constexpr int kPointTwoVoltPerDiv = 2;
constexpr int kTenthMsPerDiv = 8;  // 10 us a sample
constexpr double kSecondsPerSample = 10e-6;
constexpr int kDMMAmplitude = 4;
constexpr int kDMMTHD = 16;
constexpr int kDMMMax = 0;
constexpr int kRecords = 10;

// The number of a time text in seconds ("8.000 us", "1.990 ms"); -1 for "???".
double secondsOf(const std::string& text) {
    if (text == "???" || text.empty()) return -1;
    const double number = ParseNumber(text);
    if (text.find(" us") != std::string::npos) return number * 1e-6;
    if (text.find(" ms") != std::string::npos) return number * 1e-3;
    return number;
}

struct Signal {
    const char* name;
    const char* source;
    int gain;
    double noiseCodes;
};

// What the user sees after one record.
struct Seen {
    std::string rise, fall, period, duty, amplitude;
    bool measurementsNote = false;
    bool dmmNote = false;
    bool spectrumNote = false;
    std::string dmmValue;
    std::string thd;
    bool plotMarkTop = false;
    bool plotMarkBottom = false;
};

class SignalTableTest : public ::testing::Test {
protected:
    Program& start(const Signal& signal) {
        emulator::InstrumentConfig config;
        config.inputs[0] = ProbeInput{*SignalSource::parse(signal.source), 1.0, true};
        config.noiseCodes = signal.noiseCodes;
        m_rig = std::make_unique<test::EmulatorRig>(std::move(config));
        Program& prog = m_rig->startUp();
        MainPanel& panel = prog.MainPanel;
        panel.Plot_Display.AttachSurface(&surface);
        panel.AmpGain[1].setListIndex(signal.gain);
        panel.TimeBase.setListIndex(kTenthMsPerDiv);
        panel.MenuMeasurements->Click();
        panel.MenuDMMDisplay->Click();
        prog.DMM_Display.DMM_Update_Rate.setListIndex(kDMMMax);
        prog.DMM_Display.DMM_Measurement.setListIndex(kDMMAmplitude);
        prog.DMM_Display.DMM_Timer.Fire();
        return prog;
    }

    // Runs continuously for `records` records after the first two and returns what was on show
    // after each; `atRecord` acts at a record's start (0-based).
    std::vector<Seen> run(int records, int armCode = kArmScope, std::function<void(int)> atRecord = {}) {
        Program& prog = m_rig->prog();
        MainPanel& panel = prog.MainPanel;
        std::vector<Seen> seen;
        int arms = 0;
        m_rig->port.OnFrame = [&](const std::vector<std::uint8_t>& frame) {
            if (frame[0] != armCode) return;
            // The redraw between two arms shows the record before; the first two warm up.
            if (++arms > 2) seen.push_back(look());
            surface.Reset();
            if (atRecord && arms > 2) atRecord(arms - 3);
            if (arms == records + 2) m_rig->events.Post([&] { panel.StopScan.Press(); });
        };
        panel.RunCont.Select();
        panel.RunScan.Press();
        m_rig->port.OnFrame = nullptr;
        EXPECT_FALSE(panel.ScanRunning);
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(records));
        return seen;
    }

    Seen look() const {
        Program& prog = m_rig->prog();
        const Measurements& m = prog.Measurements;
        Seen s;
        s.rise = m.RiseTimeCH[1].Text();
        s.fall = m.FallTimeCH[1].Text();
        s.period = m.PeriodCH[1].Text();
        s.duty = m.DutyCycleCH[1].Text();
        s.amplitude = m.AmplitudeCH[1].Text();
        s.measurementsNote = m.OverRangeCH[1].Visible();
        s.dmmNote = prog.DMM_Display.DMM_OverRange.Visible();
        s.dmmValue = prog.DMM_Display.DMM_Value.Text();
        s.spectrumNote = prog.FFT_Measurements.OverRange.Visible();
        s.thd = prog.FFT_Measurements.THD.Text();
        // A mark is a fan of CH1-coloured lines from a tip on the plot's top or bottom edge.
        const double lengthY = surface.Height() - 10;
        for (const auto& call : surface.Filter(Op::Line, kCH1Color)) {
            if (call.points[0].x != call.points[1].x && call.points[0].y == 1) s.plotMarkTop = true;
            if (call.points[0].x != call.points[1].x && call.points[0].y == lengthY - 1) s.plotMarkBottom = true;
        }
        return s;
    }

    test::RecordingSurface surface;
    std::unique_ptr<test::EmulatorRig> m_rig;
};

const Signal kCleanSquare{"clean square", "square:1k:1", kPointTwoVoltPerDiv, 0.0};
// The demo's square: one volt is a dozen codes at 1 V/div, so a code of noise is 8 % of it.
const Signal kNoisySquare{"noisy square", "square:1k:1", kOneVoltPerDiv, 0.3};
const Signal kNoisierSquare{"noisier square", "square:1k:1", kOneVoltPerDiv, 0.6};
const Signal kTriangle{"triangle", "triangle:500:1", kOneVoltPerDiv, 0.3};
const Signal kClippedSine{"clipped sine", "sine:1k:40", kOneVoltPerDiv, 0.3};
const Signal kCleanSine{"clean sine", "sine:1k:2", kOneVoltPerDiv, 0.3};

TEST_F(SignalTableTest, FastEdgesOfASquareTakeAFewSamplesInEveryRecord) {
    for (const Signal& signal : {kCleanSquare, kNoisySquare, kNoisierSquare}) {
        start(signal);
        const std::vector<Seen> seen = run(kRecords);
        for (std::size_t r = 0; r < seen.size(); ++r) {
            const double rise = secondsOf(seen[r].rise), fall = secondsOf(seen[r].fall);
            // The emulated edge is a step: under one sample, plus a sample or two of quantisation.
            EXPECT_GT(rise, 0) << signal.name << " record " << r;
            EXPECT_GT(fall, 0) << signal.name << " record " << r;
            EXPECT_LE(rise, 3 * kSecondsPerSample) << signal.name << " record " << r << ": " << seen[r].rise;
            EXPECT_LE(fall, 3 * kSecondsPerSample) << signal.name << " record " << r << ": " << seen[r].fall;
            EXPECT_NEAR(secondsOf(seen[r].period), 1e-3, 2e-5) << signal.name << " record " << r;
        }
    }
}

TEST_F(SignalTableTest, ATrianglesPeriodAndDutyHoldStillAcrossRecords) {
    start(kTriangle);
    const std::vector<Seen> seen = run(kRecords);
    for (std::size_t r = 0; r < seen.size(); ++r) {
        // Noise and a dozen codes of height shift each mid crossing by a few samples of the 200: half
        // a code of error in the mid level moves both crossings of a period 4 % of it apart, and
        // the noise of 0.3 codes moves each crossing by up to 1.25 % more.
        EXPECT_NEAR(secondsOf(seen[r].period), 2e-3, 8e-5) << "record " << r << ": " << seen[r].period;
        EXPECT_NEAR(ParseNumber(seen[r].duty), 50, 6.5) << "record " << r << ": " << seen[r].duty;
    }
}

TEST_F(SignalTableTest, OnlyAClippedInputIsMarkedOverRangeAndItsValuesStay) {
    for (const Signal& signal : {kCleanSquare, kNoisySquare, kTriangle, kCleanSine, kClippedSine}) {
        const bool clipped = std::string(signal.name) == kClippedSine.name;
        start(signal);
        const std::vector<Seen> seen = run(kRecords);
        for (std::size_t r = 0; r < seen.size(); ++r) {
            const Seen& s = seen[r];
            EXPECT_EQ(s.measurementsNote, clipped) << signal.name << " record " << r;
            EXPECT_EQ(s.dmmNote, clipped) << signal.name << " record " << r;
            // Clipped at both converter limits.
            EXPECT_EQ(s.plotMarkTop, clipped) << signal.name << " record " << r;
            EXPECT_EQ(s.plotMarkBottom, clipped) << signal.name << " record " << r;
            EXPECT_NE(s.amplitude, "") << signal.name;
            EXPECT_EQ(s.dmmValue, s.amplitude) << signal.name << " record " << r;
        }
    }
}

TEST_F(SignalTableTest, TheMarksClearByThemselvesWithTheFirstRecordInRange) {
    Program& prog = start(kClippedSine);
    const std::vector<Seen> seen = run(12, kArmScope, [&](int record) {
        if (record == 5) m_rig->port.instrument().attach(1, ProbeInput{SignalSource::sine(1000, 2), 1.0, true});
    });
    for (int r = 0; r <= 5; ++r) EXPECT_TRUE(seen[r].measurementsNote && seen[r].dmmNote && seen[r].plotMarkTop) << r;
    // Records already sampled before the switch may still be clipped; from the next drawn one on, none.
    for (int r = 8; r < 12; ++r) {
        EXPECT_FALSE(seen[r].measurementsNote || seen[r].dmmNote || seen[r].plotMarkTop || seen[r].plotMarkBottom) << r;
        EXPECT_NEAR(ParseNumber(seen[r].amplitude), 2, 0.3) << seen[r].amplitude;
    }
    EXPECT_FALSE(prog.ChannelOverRange[1].Any());
}

TEST_F(SignalTableTest, TheSpectrumOfAClippedInputIsMarkedInTheSpectrumWindowAndTheDMM) {
    for (const Signal& signal : {kCleanSine, kClippedSine}) {
        const bool clipped = std::string(signal.name) == kClippedSine.name;
        Program& prog = start(signal);
        prog.MainPanel.MenuSpectrumAnalysis->Click();
        ASSERT_TRUE(prog.FFT_Measurements.Visible());
        prog.DMM_Display.DMM_Measurement.setListIndex(kDMMTHD);
        prog.MainPanel.DoFFT.setValue(1);
        const std::vector<Seen> seen = run(kRecords, kArmSpectrum);
        for (std::size_t r = 0; r < seen.size(); ++r) {
            EXPECT_EQ(seen[r].spectrumNote, clipped) << signal.name << " record " << r;
            EXPECT_EQ(seen[r].dmmNote, clipped) << signal.name << " record " << r;
            EXPECT_EQ(seen[r].dmmValue, seen[r].thd) << signal.name << " record " << r;
        }
    }
}

TEST_F(SignalTableTest, InRollModeTheWindowsMarkAClippedInputAsThePlotDoes) {
    Program& prog = start(kClippedSine);
    MainPanel& panel = prog.MainPanel;
    panel.RollMode.Select();
    panel.TimeBase.setListIndex(0);  // 1000 samples a second
    std::size_t streams = 0;
    m_rig->port.OnFrame = [&](const std::vector<std::uint8_t>& frame) {
        if (frame[0] == 63 && streams++ == 0) m_rig->events.PostAfter(300, [&] { panel.StopScan.Press(); });
    };
    panel.RunScan.Press();
    ASSERT_GT(panel.RollAcquisition.SampleCounter, 200);
    prog.Measurements.UpdateValues.Press();
    panel.UpdatePlot();
    const Seen s = look();
    EXPECT_TRUE(s.plotMarkTop);
    EXPECT_TRUE(s.plotMarkBottom);
    EXPECT_TRUE(s.measurementsNote);
    EXPECT_TRUE(s.dmmNote);
    EXPECT_NE(s.amplitude, "");
}

}  // namespace
}  // namespace quarnix
