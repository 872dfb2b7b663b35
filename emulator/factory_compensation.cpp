#include "emulator/factory_compensation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quarnix::emulator {
namespace {

constexpr int kMaxCode = 4095;
constexpr int kGainCodeLow = 419;
constexpr int kGainCodeHigh = 2419;
// The reading change of the 2000-code step on a unit without gain error (row 0, shorted 1:1 probe).
constexpr double kExpectedGainStep = 2000.0 / 3300 * 1023 * (150.0 / 1000 + 1);

int sign(int value) { return (value > 0) - (value < 0); }

// A reading on the noiseless bench: every conversion gives the same whole count.
class Bench {
public:
    Bench(const UnitProfile& unit, int channel, InputCase input) : m_unit(unit), m_channel(channel), m_input(input) {}

    int read(int row, int code) const {
        const double r = m_unit.dcReading(m_channel, m_input, row, code, 0.0);
        return static_cast<int>(std::clamp(std::nearbyint(r), 0.0, 1023.0));
    }

    // Bisection on [0, 4096): raising the code lowers the reading; the nearer end wins, a tie the upper.
    int findBinary(int row) const {
        int lo = 0;
        int hi = kMaxCode + 1;
        while (hi > lo + 1) {
            const int mid = (lo + hi) / 2;
            (read(row, mid) > FactoryCompensation::kTarget ? lo : hi) = mid;
        }
        hi = std::min(hi, kMaxCode);
        return distance(row, lo) < distance(row, hi) ? lo : hi;
    }

    // One code at a time from `start` until the reading reaches or crosses the target; a step that
    // made it worse is taken back.
    int step(int row, int start) const {
        int code = start;
        int r = read(row, code);
        if (r == FactoryCompensation::kTarget) return code;
        const int direction = r > FactoryCompensation::kTarget ? 1 : -1;
        int prev = r;
        do {
            prev = r;
            code += direction;
            r = read(row, code);
        } while (sign(r - FactoryCompensation::kTarget) * sign(prev - FactoryCompensation::kTarget) > 0 && code > 0 &&
                 code < kMaxCode);
        if (std::abs(r - FactoryCompensation::kTarget) > std::abs(prev - FactoryCompensation::kTarget))
            code -= direction;
        return code;
    }

private:
    int distance(int row, int code) const { return std::abs(read(row, code) - FactoryCompensation::kTarget); }

    const UnitProfile& m_unit;
    int m_channel;
    InputCase m_input;
};

}  // namespace

FactoryCompensation FactoryCompensation::of(const UnitProfile& unit) {
    FactoryCompensation result;
    constexpr std::array<InputCase, 3> kCases{InputCase::ShortedX1, InputCase::ShortedX10, InputCase::Open};
    for (int ch = 1; ch <= 2; ++ch) {
        const Bench shorted(unit, ch, InputCase::ShortedX1);
        result.gain[ch - 1] = (shorted.read(0, kGainCodeLow) - shorted.read(0, kGainCodeHigh)) / kExpectedGainStep;
        for (int c = 0; c < 3; ++c) {
            const Bench bench(unit, ch, kCases[c]);
            int code = 0;
            for (int row = 0; row < kGainRows; ++row) {
                code = row == 0 ? bench.findBinary(row) : bench.step(row, code);
                result.dac[ch - 1][c][row] = code;
                result.adc[ch - 1][c][row] = bench.read(row, code);
            }
        }
        for (int row = 0; row < kGainRows; ++row)
            result.ac[ch - 1][row] =
                static_cast<int>(std::clamp(std::nearbyint(unit.acReading(ch, row, 0.0)), 0.0, 1023.0));
    }
    return result;
}

}  // namespace quarnix::emulator
