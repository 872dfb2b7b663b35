// The program and the emulated unit agree: a unit with its own gain, offset and clock errors,
// compensated by the factory record the program loads at start-up, shows volts and time right.
// Expected values are the source voltages and frequencies the test applies, never the program's
// own arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "display/panel_scales.h"
#include "emulator/instrument.h"
#include "program.h"
#include "support/program_rig.h"
#include "util/number_format.h"

namespace quarnix {
namespace {

using emulator::ProbeInput;
using emulator::SignalSource;

// Gains 1.029 on both channels and a clock 0.5 % fast: far enough from nominal that an
// uncompensated program would be visibly wrong.
constexpr std::uint64_t kSeed = 38;

// Full-screen span in volts at the input for gain rows 0..6 with a 1:1 probe.
constexpr double kSpan[7] = {20, 10, 4, 2, 1, 0.4, 0.2};

class EmulatorAgreement : public ::testing::Test {
protected:
    Program& start(const std::array<ProbeInput, 2>& inputs) {
        emulator::InstrumentConfig config;
        config.seed = kSeed;
        config.inputs = inputs;
        m_rig = std::make_unique<test::ProgramRig>(std::move(config));
        Program& prog = m_rig->startUp();
        EXPECT_NE(prog.ComPortNo, -1);
        EXPECT_TRUE(prog.LevelCompensation.CompensationValid);
        return prog;
    }
    Program& prog() { return m_rig->prog(); }
    MainPanel& panel() { return prog().MainPanel; }
    emulator::Instrument& unit() { return m_rig->emulatedPort()->instrument(); }

    void attach(int channel, SignalSource source, double probe) {
        unit().attach(channel, ProbeInput{std::move(source), probe, true});
    }
    // The probe list first: choosing it rebuilds the gain list.
    void setChannel(int channel, int probeIndex, int gainRow) {
        panel().Attenuation[channel].setListIndex(probeIndex);
        panel().AmpGain[channel].setListIndex(gainRow);
    }
    void singleShot() {
        panel().RunSingle.Select();
        panel().AcqAvg.setListIndex(0);
        panel().RunScan.Press();
        ASSERT_FALSE(panel().ScanRunning);
        ASSERT_EQ(panel().AcqCount.Caption(), "1");
    }
    // What the user reads: display units to volts with the channel's scale and zero marker.
    double volts(int channel, int row) {
        return VoltsPerUnit(prog(), channel) *
               (prog().TraceData(row, 2 * channel) - (100 - panel().GetGndPos(channel)));
    }
    double meanVolts(int channel) {
        double sum = 0;
        for (int row = 1; row <= 800; ++row) sum += volts(channel, row);
        return sum / 800;
    }
    // Frequency of a displayed periodic wave from the rising crossings of its mean.
    double frequency(int channel) {
        std::vector<double> v;
        for (int row = 1; row <= 800; ++row) v.push_back(volts(channel, row));
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
        std::vector<double> crossings;
        for (std::size_t i = 1; i < v.size(); ++i) {
            if (v[i - 1] < mean && v[i] >= mean)
                crossings.push_back(static_cast<double>(i - 1) + (mean - v[i - 1]) / (v[i] - v[i - 1]));
        }
        if (crossings.size() < 2) return 0;
        const double samples = crossings.back() - crossings.front();
        return static_cast<double>(crossings.size() - 1) / (samples * prog().SecondsPerSample);
    }

    std::unique_ptr<test::ProgramRig> m_rig;
};

TEST_F(EmulatorAgreement, TheFactoryRecordCompensatesAUnitWithItsOwnErrors) {
    start({ProbeInput{SignalSource::dc(0), 1, true}, ProbeInput{SignalSource::dc(0), 1, true}});
    const emulator::UnitProfile& profile = unit().unit();
    // The unit is off by about 3 %, and the program took that from the record (as the 2000-code
    // step measures it, to a count in 713).
    EXPECT_GT(profile.gain[0], 1.02);
    const double average = (profile.gain[0] + profile.gain[1]) / 2;
    EXPECT_NEAR(prog().GainCorrection, average, average / 713);
    // And its clock correction factor, so time reads right without the user entering anything.
    EXPECT_NEAR(ParseNumber(prog().LevelCompensation.TimebaseFactor.Text()), 1 + profile.clockError, 1e-5);
}

TEST_F(EmulatorAgreement, DcSourcesReadBackInVoltsAtEveryProbeGainAndChannel) {
    start({ProbeInput{SignalSource::dc(0), 1, true}, ProbeInput{SignalSource::dc(0), 1, true}});
    for (int probeIndex : {0, 1}) {
        const double probe = probeIndex == 0 ? 1 : 10;
        for (int row : {0, 2, 4, 6}) {
            const double screen = kSpan[row] * probe;
            // Up to four of the ten divisions either side of the centre.
            for (double fraction : {-0.4, 0.1, 0.35}) {
                const double source = fraction * screen;
                for (int ch = 1; ch <= 2; ++ch) {
                    attach(ch, SignalSource::dc(ch == 1 ? source : -source), probe);
                    setChannel(ch, probeIndex, row);
                }
                singleShot();
                for (int ch = 1; ch <= 2; ++ch) {
                    const double expected = ch == 1 ? source : -source;
                    // 1 % of the reading (a channel's gain differs from the stored average by up
                    // to half of that) and a quarter of a converter code.
                    EXPECT_NEAR(meanVolts(ch), expected, 0.01 * std::abs(expected) + screen * 0.25 / 231.8181)
                        << "probe 1:" << probe << " row " << row << " CH" << ch;
                }
            }
        }
    }
}

TEST_F(EmulatorAgreement, TheOffsetSliderMovesTheTraceWithItsZeroMarker) {
    const double source = 0.5;
    start({ProbeInput{SignalSource::dc(source), 1, true}, ProbeInput{SignalSource::dc(0), 10, true}});
    setChannel(1, 0, 2);  // 0.4 V/div
    setChannel(2, 1, 3);  // 2 V/div with the 1:10 probe
    for (int offset : {4000, 10000, 16000, 24000, 29000}) {
        panel().Offset[1].setValue(offset);
        panel().Offset[2].setValue(offset);
        singleShot();
        // The zero marker sits where the slider puts it: 100 - position, in display units.
        const double zero = 100 - offset * 100.0 / 32000;
        const double units1 = source / VoltsPerUnit(prog(), 1);
        double trace1 = 0, trace2 = 0;
        for (int row = 1; row <= 800; ++row) {
            trace1 += prog().TraceData(row, 2) / 800;
            trace2 += prog().TraceData(row, 4) / 800;
        }
        // Within a DAC code and the channel's own part of the gain error (half a percent). A
        // gain correction applied to the DAC step as well as to the display would miss by 3 %.
        const double travel = std::abs(zero - 50);
        EXPECT_NEAR(trace1, zero + units1, 0.008 * travel + 0.3) << "offset " << offset;
        EXPECT_NEAR(trace2, zero, 0.008 * travel + 0.3) << "offset " << offset;
        EXPECT_NEAR(meanVolts(1), source, 0.02 * source) << "offset " << offset;
    }
}

TEST_F(EmulatorAgreement, AcCouplingRemovesTheDcPartOfTheInput) {
    const SignalSource wave = SignalSource::sine(1000, 1.0, 1.2);
    start({ProbeInput{wave, 1, true}, ProbeInput{wave, 10, true}});
    setChannel(1, 0, 2);
    setChannel(2, 1, 4);
    singleShot();
    EXPECT_NEAR(meanVolts(1), 1.2, 0.03);
    EXPECT_NEAR(meanVolts(2), 1.2, 0.03);
    const double dcFrequency = frequency(1);
    for (int ch = 1; ch <= 2; ++ch) panel().Coupling[ch].setListIndex(1);
    singleShot();
    for (int ch = 1; ch <= 2; ++ch) {
        EXPECT_NEAR(meanVolts(ch), 0, 0.03) << "CH" << ch;
        double lowest = 1e9, highest = -1e9;
        for (int row = 1; row <= 800; ++row) {
            lowest = std::min(lowest, volts(ch, row));
            highest = std::max(highest, volts(ch, row));
        }
        // The 1 Vpp sine stays (noise widens the extremes by a code or two).
        EXPECT_NEAR(highest - lowest, 1.0, 0.06) << "CH" << ch;
    }
    EXPECT_NEAR(frequency(1), dcFrequency, 0.002 * dcFrequency);
}

TEST_F(EmulatorAgreement, TimePerDivisionIsRightOnceTheClockFactorIsEntered) {
    struct Case {
        int timeBase;
        double frequency;
    };
    // An equivalent-time base, the internal 2 MS/s, and two sample-clock bases.
    const Case cases[] = {{2, 250e3}, {4, 50e3}, {8, 5e3}, {12, 250}};
    start({ProbeInput{SignalSource::sine(1000, 2), 1, true}, ProbeInput{SignalSource::dc(0), 1, true}});
    const double clockFactor = 1 + unit().unit().clockError;
    ASSERT_GT(std::abs(clockFactor - 1), 0.004) << "a unit whose clock error matters";
    setChannel(1, 0, 2);
    for (const Case& c : cases) {
        attach(1, SignalSource::sine(c.frequency, 2), 1);
        prog().LevelCompensation.TimebaseFactor.setText("1");
        panel().TimeBase.setListIndex(c.timeBase);
        singleShot();
        const double uncompensated = frequency(1);
        EXPECT_NEAR(uncompensated / c.frequency, 1 / clockFactor, 0.001) << "time base " << c.timeBase;

        prog().LevelCompensation.TimebaseFactor.setText(std::to_string(clockFactor));
        panel().TimeBase.setListIndex(-1);
        panel().TimeBase.setListIndex(c.timeBase);
        singleShot();
        EXPECT_NEAR(frequency(1), c.frequency, 0.0005 * c.frequency) << "time base " << c.timeBase;
    }
}

}  // namespace
}  // namespace quarnix
