// The level compensation procedure run against the model exactly as the program will run it:
// single readings with command 7, the gain from a 2000-code DAC step, the binary search at gain
// row 0 and the stepwise search at rows 1..6, for a shorted 1:1 probe, a shorted 1:10 probe, an
// open input and AC coupling. The model must give it something real to find: the unit's own gain,
// DAC codes that centre it, readings that pass the tolerance check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "model_client.h"

namespace quarnix::test {
namespace {

using emulator::InputCase;
using emulator::ProbeInput;
using emulator::SignalSource;

constexpr int kTarget = 512;
constexpr int kAverages = 20;
constexpr double kCountsPerDacCode = 1023.0 / 3300.0;

// The procedure's instrument operations, with its settle times.
class Procedure {
public:
    explicit Procedure(emulator::InstrumentConfig config) : m_client(std::move(config)) {}

    ModelClient& client() { return m_client; }
    void attach(double probe, bool connected) {
        for (int ch = 1; ch <= 2; ++ch)
            m_client.instrument().attach(ch, ProbeInput{SignalSource::dc(0), probe, connected});
    }
    void setCouplingBoth(int p) {
        for (std::uint8_t ch : {1, 2}) m_client.send({66, ch, static_cast<std::uint8_t>(p)});
        m_client.advanceSeconds(1.0);
    }
    void setGainBoth(int row) {
        for (std::uint8_t ch : {1, 2}) m_client.send({52, ch, static_cast<std::uint8_t>(row)});
        m_client.advanceSeconds(0.5);
    }
    void setDacBoth(int code, double settleSeconds) {
        m_client.setDac(1, code);
        m_client.setDac(2, code);
        m_client.advanceSeconds(settleSeconds);
    }
    // Sum of the left-justified words over the readings, / count / 64, to the nearest (halves to even).
    int readAdc(int channel) {
        long sum = 0;
        for (int i = 0; i < kAverages; ++i) {
            auto reply = m_client.send({7});
            EXPECT_EQ(reply.size(), 5u);
            sum += 256 * reply.at(2 * channel - 1) + reply.at(2 * channel);
        }
        return static_cast<int>(std::nearbyint(static_cast<double>(sum) / kAverages / 64));
    }
    int findDacBinary(int channel) {
        int lo = 0, hi = 4096;
        while (hi > lo + 1) {
            const int mid = (lo + hi) / 2;
            setDacBoth(mid, 0.5);
            if (readAdc(channel) > kTarget)
                lo = mid;
            else
                hi = mid;
        }
        hi = std::min(hi, 4095);
        setDacBoth(lo, 0.05);
        const int rLo = readAdc(channel);
        setDacBoth(hi, 0.05);
        const int rHi = readAdc(channel);
        const int result = std::abs(rLo - kTarget) < std::abs(rHi - kTarget) ? lo : hi;
        setDacBoth(result, 0.05);
        return result;
    }
    int stepDacToTarget(int channel, int start) {
        int code = start;
        setDacBoth(code, 0.5);
        int r = readAdc(channel);
        if (r == kTarget) return code;
        const int step = r > kTarget ? 1 : -1;
        int prev = r;
        do {
            prev = r;
            code += step;
            setDacBoth(code, 0.05);
            r = readAdc(channel);
        } while ((r - kTarget) * (prev - kTarget) > 0 && code > 0 && code < 4095);
        if (std::abs(r - kTarget) > std::abs(prev - kTarget)) code -= step;
        setDacBoth(code, 0.05);
        return code;
    }

private:
    ModelClient m_client;
};

emulator::InstrumentConfig seededUnit(std::uint64_t seed) {
    emulator::InstrumentConfig config;
    config.seed = seed;
    config.log = [](const std::string&) {};
    return config;
}

TEST(CompensationProcedure, TheDacStepMeasuresEachChannelsOwnGain) {
    for (std::uint64_t seed : {30u, 38u}) {
        Procedure proc(seededUnit(seed));
        proc.attach(1, true);
        proc.setCouplingBoth(1);
        proc.setGainBoth(0);
        const auto& unit = proc.client().instrument().unit();
        for (int ch = 1; ch <= 2; ++ch) {
            proc.setDacBoth(419, 3.0);
            const int r1 = proc.readAdc(ch);
            proc.setDacBoth(2419, 3.0);
            const int r2 = proc.readAdc(ch);
            // Both readings on scale, their difference 713 counts times the channel's gain.
            EXPECT_GT(r1, 700);
            EXPECT_LT(r2, 300);
            const double gain = (r1 - r2) / (2000.0 / 3300 * 1023 * (150.0 / 1000 + 1));
            EXPECT_NEAR(gain, unit.gain[ch - 1], 0.002) << "seed " << seed << " CH" << ch;
            EXPECT_GT(std::abs(gain - 1), 0.015) << "a unit whose gain error matters";
        }
    }
}

TEST(CompensationProcedure, SearchesFindTheCodesThatCentreEveryRowAndCaseAndPassTheCheck) {
    Procedure proc(seededUnit(38));
    const auto& unit = proc.client().instrument().unit();
    const double gain = (unit.gain[0] + unit.gain[1]) / 2;
    struct Case {
        InputCase input;
        double probe;
        bool connected;
        double nominal;    // the program's nominal row for a gain correction of 1
        double tolerance;  // the check's DAC and ADC tolerance for the case
    };
    const Case cases[] = {{InputCase::ShortedX1, 1, true, 3300 / 2.0 * 1000 / 1150, 0.05},
                          {InputCase::ShortedX10, 10, true, 3300 / 2.0 * 10000 / 10150, 0.05},
                          {InputCase::Open, 1, false, 3300 / 2.0, 0.20}};
    proc.setCouplingBoth(1);
    for (const Case& c : cases) {
        proc.attach(c.probe, c.connected);
        for (int ch = 1; ch <= 2; ++ch) {
            int code = 0;
            for (int row = 0; row < 7; ++row) {
                proc.setGainBoth(row);
                code = row == 0 ? proc.findDacBinary(ch) : proc.stepDacToTarget(ch, code);
                const int reading = proc.readAdc(ch);
                const std::string where = "case " + std::to_string(static_cast<int>(c.input)) + " CH" +
                                          std::to_string(ch) + " row " + std::to_string(row);
                // Where the unit really reads 512: its centre code, moved by its converter zero error.
                const double countsPerCode = unit.gain[ch - 1] * emulator::UnitProfile::rowGain(row) *
                                             kCountsPerDacCode * emulator::UnitProfile::caseFactor(c.input);
                const double centre = unit.centreCode(ch, c.input, row) + unit.adcZeroError[ch - 1] / countsPerCode;
                // Half a code, and a count of averaged noise and rounding in the reading.
                EXPECT_NEAR(code, centre, 0.5 + 1.0 / countsPerCode) << where;
                // The reading reached is within half a code's step of the target.
                EXPECT_NEAR(reading, kTarget, countsPerCode / 2 + 1.5) << where;
                // And the results pass the program's tolerance check.
                EXPECT_NEAR(code / (c.nominal / gain), 1, c.tolerance) << where;
                EXPECT_NEAR(reading / 512.0, 1, c.tolerance) << where;
            }
        }
    }
    // AC coupling: the reading is the unit's AC zero, whatever the DAC holds.
    proc.setCouplingBoth(0);
    for (int row = 0; row < 7; ++row) {
        proc.setGainBoth(row);
        for (int ch = 1; ch <= 2; ++ch) {
            const double expected = 512 + unit.adcZeroError[ch - 1] + unit.acOffset[ch - 1][row];
            const int reading = proc.readAdc(ch);
            EXPECT_NEAR(reading, expected, 1.0) << "AC CH" << ch << " row " << row;
            EXPECT_NEAR(reading / 512.0, 1, 0.05);
            proc.setDacBoth(300, 0.05);
            EXPECT_NEAR(proc.readAdc(ch), reading, 1.0) << "AC ignores the DAC";
            proc.setDacBoth(1650, 0.05);
        }
    }
}

}  // namespace
}  // namespace quarnix::test
