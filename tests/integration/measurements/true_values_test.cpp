// The emulated unit's signals measured as a user reads them, held against the values that follow
// from each signal's definition, with the tolerance a careful instrument meets: an ideal edge
// within 2 samples, a period within 0.5 %, and no value ("---") where there is no signal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/signal_source.h"
#include "program.h"
#include "support/emulator_rig.h"
#include "support/recording_surface.h"
#include "util/number_format.h"

namespace quarnix {
namespace {

using emulator::ProbeInput;
using emulator::SignalSource;

constexpr int kArmScope = 9;
// Gain rows (1:1 probe): 1 V/div, 0.5 V/div, 50 mV/div.
constexpr int kOneVolt = 0;
constexpr int kHalfVolt = 1;
constexpr int kFiftyMillivolts = 4;
constexpr int k100kSamples = 8;  // 0.1 ms/div
constexpr int k2kSamples = 13;   // 5 ms/div
constexpr double kSample = 10e-6;
constexpr int kRecords = 6;
constexpr double kNone = -1;  // no expectation

// The number of a read-out with its prefix ("8.000 us" -> 8e-6, "~40.00 kHz" -> 40e3).
double valueOf(std::string text) {
    if (!text.empty() && text[0] == '~') text.erase(0, 1);
    const double number = ParseNumber(text);
    const std::size_t space = text.find(' ');
    if (space == std::string::npos || space + 1 >= text.size()) return number;
    switch (text[space + 1]) {
        case 'k':
            return number * 1e3;
        case 'm':
            return number * 1e-3;
        case 'u':
            return number * 1e-6;
        default:
            return number;
    }
}

struct Readouts {
    std::string low, high, mean, rise, fall, period, frequency, duty, posWidth, negWidth;
    std::vector<std::string> timing() const { return {rise, fall, period, frequency, duty, posWidth, negWidth}; }
};

// A signal, how it is shown, and what its definition says the read-outs are.
struct Case {
    const char* source;
    int gain;
    int timeBase;
    double rise, riseTolerance;
    double period;  // 0.5 % tolerance
    double duty, dutyTolerance;
    bool noSignal = false;
    bool coarse = false;
};

class TrueValuesTest : public ::testing::Test {
protected:
    Program& start(const char* source, int gain, int timeBase) {
        emulator::InstrumentConfig config;
        config.inputs[0] = ProbeInput{*SignalSource::parse(source), 1.0, true};
        m_rig = std::make_unique<test::EmulatorRig>(std::move(config));
        Program& prog = m_rig->startUp();
        MainPanel& panel = prog.MainPanel;
        panel.Plot_Display.AttachSurface(&m_surface);
        panel.AmpGain[1].setListIndex(gain);
        panel.TimeBase.setListIndex(timeBase);
        panel.MenuMeasurements->Click();
        return prog;
    }

    // The read-outs after each of `records` records of a continuous run.
    std::vector<Readouts> run(int records) {
        MainPanel& panel = m_rig->prog().MainPanel;
        std::vector<Readouts> seen;
        int arms = 0;
        m_rig->port.OnFrame = [&](const std::vector<std::uint8_t>& frame) {
            if (frame[0] != kArmScope) return;
            if (++arms > 2) seen.push_back(look());
            m_surface.Reset();
            if (arms == records + 2) m_rig->events.Post([&] { panel.StopScan.Press(); });
        };
        panel.RunCont.Select();
        panel.RunScan.Press();
        m_rig->port.OnFrame = nullptr;
        EXPECT_FALSE(panel.ScanRunning);
        return seen;
    }

    Readouts look() const {
        const Measurements& m = m_rig->prog().Measurements;
        return Readouts{m.LowCH[1].Text(),      m.HighCH[1].Text(),    m.DCMeanCH[1].Text(),    m.RiseTimeCH[1].Text(),
                        m.FallTimeCH[1].Text(), m.PeriodCH[1].Text(),  m.FrequencyCH[1].Text(), m.DutyCycleCH[1].Text(),
                        m.PosWidthCH[1].Text(), m.NegWidthCH[1].Text()};
    }

    test::RecordingSurface m_surface;
    std::unique_ptr<test::EmulatorRig> m_rig;
};

// An ideal step is under a sample: 10 % to 90 % of it 0.8 of a sample, give or take 2.
constexpr double kStepRise = 0.8 * kSample;
constexpr double kStepTolerance = 2 * kSample;
// 10 % to 90 % of a sine: asin(0.8) either side of the zero crossing.
const double kSineRise = 2 * std::asin(0.8) / (2 * 3.14159265358979);

const Case kCases[] = {
    {"square:1k:2", kHalfVolt, k100kSamples, kStepRise, kStepTolerance, 1e-3, 50, 1},
    {"square:1k:2+noise:0.15", kOneVolt, k100kSamples, kStepRise, kStepTolerance, 1e-3, 50, 2},
    {"square:1k:2+noise:0.15", kHalfVolt, k100kSamples, kStepRise, kStepTolerance, 1e-3, 50, 2},
    {"square:1k:2+noise:0.4", kOneVolt, k100kSamples, kStepRise, kStepTolerance, 1e-3, 50, 4},
    {"square:1k:2+noise:0.4", kHalfVolt, k100kSamples, kStepRise, kStepTolerance, 1e-3, 50, 4},
    {"square:1k:2:0:10", kHalfVolt, k100kSamples, kStepRise, kStepTolerance, 1e-3, 10, 1},
    {"square:1k:2:0:90", kHalfVolt, k100kSamples, kStepRise, kStepTolerance, 1e-3, 90, 1},
    // 10 % to 90 % of a 1 ms ramp.
    {"triangle:500:2", kHalfVolt, k100kSamples, 0.8e-3, 0.03 * 0.8e-3, 2e-3, 50, 2},
    // Four codes at 1 V/div, the same sine with 77 codes at 50 mV/div, one near full scale.
    {"sine:1k:0.3", kOneVolt, k100kSamples, kSineRise * 1e-3, 0.1 * kSineRise * 1e-3, 1e-3, 50, 5},
    {"sine:1k:0.3", kFiftyMillivolts, k100kSamples, kSineRise * 1e-3, 0.03 * kSineRise * 1e-3, 1e-3, 50, 2},
    {"sine:1k:9.5", kHalfVolt, k100kSamples, kSineRise * 1e-3, 0.03 * kSineRise * 1e-3, 1e-3, 50, 2},
    // Clipped at both limits: its edges are the clipping's, only its timing is the sine's.
    {"sine:1k:40", kOneVolt, k100kSamples, kNone, 0, 1e-3, 50, 2},
    {"dc:0", kOneVolt, k100kSamples, kNone, 0, kNone, kNone, 0, true},
    {"dc:1", kHalfVolt, k100kSamples, kNone, 0, kNone, kNone, 0, true},
    {"noise:0.5", kOneVolt, k100kSamples, kNone, 0, kNone, kNone, 0, true},
    // Fewer than 5 samples a period at 100 kS/s: marked. At 3.3 samples a period the transitions
    // are still all seen; at 2.5 and 2.2 some swing only part of the way and the value is wrong.
    {"sine:30k:2", kHalfVolt, k100kSamples, kNone, 0, 1 / 30e3, kNone, 0, false, true},
    {"sine:40k:2", kHalfVolt, k100kSamples, kNone, 0, kNone, kNone, 0, false, true},
    {"sine:45k:2", kHalfVolt, k100kSamples, kNone, 0, kNone, kNone, 0, false, true},
    {"square:30k:2", kHalfVolt, k100kSamples, kNone, 0, 1 / 30e3, kNone, 0, false, true},
};

TEST_F(TrueValuesTest, EveryReadoutMeetsTheSignalsDefinition) {
    for (const Case& c : kCases) {
        start(c.source, c.gain, c.timeBase);
        const std::vector<Readouts> seen = run(kRecords);
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(kRecords)) << c.source;
        for (std::size_t r = 0; r < seen.size(); ++r) {
            const Readouts& s = seen[r];
            const std::string where =
                std::string(c.source) + " gain " + std::to_string(c.gain) + " record " + std::to_string(r);
            if (c.noSignal) {
                for (const std::string& text : s.timing()) EXPECT_EQ(text, "---") << where;
                continue;
            }
            for (const std::string& text : {s.period, s.frequency})
                EXPECT_EQ(text[0] == '~', c.coarse) << where << ": " << text;
            if (c.rise != kNone) {
                EXPECT_NEAR(valueOf(s.rise), c.rise, c.riseTolerance) << where << ": " << s.rise;
                EXPECT_NEAR(valueOf(s.fall), c.rise, c.riseTolerance) << where << ": " << s.fall;
            }
            // Every value of a window comes from the same samples.
            EXPECT_LE(valueOf(s.low), valueOf(s.mean)) << where << ": " << s.low << " " << s.mean;
            EXPECT_LE(valueOf(s.mean), valueOf(s.high)) << where << ": " << s.mean << " " << s.high;
            if (c.period == kNone) continue;
            EXPECT_NEAR(valueOf(s.period), c.period, 0.005 * c.period) << where << ": " << s.period;
            EXPECT_NEAR(valueOf(s.frequency), 1 / c.period, 0.005 / c.period) << where << ": " << s.frequency;
            if (c.duty != kNone) {
                EXPECT_NEAR(valueOf(s.duty), c.duty, c.dutyTolerance) << where << ": " << s.duty;
                EXPECT_NEAR(valueOf(s.posWidth) + valueOf(s.negWidth), c.period, 0.005 * c.period) << where;
            }
        }
    }
}

// Everything a user reads in roll mode before the window has filled, and once it is cleared:
// only the samples received count, so no value, read-out or exported row comes from the empty
// rows (-1000 display units, -210 V at this gain).
TEST_F(TrueValuesTest, ARollWindowNotYetFilledMeasuresAndExportsOnlyItsSamples) {
    Program& prog = start("square:50:2", kHalfVolt, k100kSamples);
    MainPanel& panel = prog.MainPanel;
    panel.MenuDMMDisplay->Click();
    DMM_Display& dmm = prog.DMM_Display;
    dmm.DMM_Update_Rate.setListIndex(0);
    dmm.DMM_Measurement.setListIndex(0);  // Low
    panel.RollMode.Select();
    panel.TimeBase.setListIndex(0);  // 1000 samples a second: 200 to fill the window
    std::size_t streams = 0;
    m_rig->port.OnFrame = [&](const std::vector<std::uint8_t>& frame) {
        if (frame[0] == 63 && streams++ == 0) m_rig->events.PostAfter(100, [&] { panel.StopScan.Press(); });
    };
    panel.RunScan.Press();
    m_rig->port.OnFrame = nullptr;
    ASSERT_GT(prog.RollSamplesHeld, 40);
    ASSERT_LT(prog.RollSamplesHeld, 150) << "partly filled";
    dmm.DMM_Timer.Fire();
    prog.Measurements.UpdateValues.Press();

    const Readouts s = look();
    // A 2 Vpp square at 50 Hz: 20 samples a period.
    EXPECT_NEAR(valueOf(s.low), -1, 0.1) << s.low;
    EXPECT_NEAR(valueOf(s.high), 1, 0.1) << s.high;
    EXPECT_NEAR(valueOf(s.mean), 0, 0.2) << s.mean;
    EXPECT_NEAR(valueOf(s.period), 20e-3, 0.005 * 20e-3) << s.period;
    EXPECT_LT(valueOf(s.rise), 3e-3) << "one sample is 1 ms: " << s.rise;
    EXPECT_EQ(dmm.DMM_Value.Text(), s.low);

    const auto dir = std::filesystem::temp_directory_path() / ("quarnix-roll-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "roll.csv").string();
    m_rig->dialogs.ExpectSaveFile(FileChoice{file});
    panel.MenuExportData->Invoke();
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // the header
    int rows = 0;
    while (std::getline(in, line)) {
        ++rows;
        const double ch1 = std::stod(line.substr(line.find(',') + 1));
        EXPECT_LT(std::abs(ch1), 1.2) << line;
    }
    EXPECT_EQ(rows, prog.RollSamplesHeld);
    std::filesystem::remove_all(dir);

    // Cleared: nothing to measure at all.
    panel.ClearData.Press();
    prog.Measurements.UpdateValues.Press();
    dmm.DMM_Timer.Fire();
    for (int row = 0; row < kMeasurementRows; ++row) EXPECT_EQ(prog.Measurements.ResultBox(row, 1).Text(), "---");
    EXPECT_EQ(dmm.DMM_Value.Text(), "---");
}

}  // namespace
}  // namespace quarnix
