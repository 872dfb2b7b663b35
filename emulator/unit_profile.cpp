#include "emulator/unit_profile.h"

#include "emulator/hash_noise.h"

namespace quarnix::emulator {
namespace {

constexpr double kCountsPerDacCode = 1023.0 / 3300.0;
constexpr double kMidScale = 512.0;
// DAC codes that centre a nominal unit in the three input cases (about 1650 / caseFactor).
constexpr double kNominalCentre[3] = {1435.0, 1626.0, 1650.0};

}  // namespace

UnitProfile UnitProfile::nominal() { return UnitProfile{}; }

UnitProfile UnitProfile::fromSeed(std::uint64_t seed) {
    UnitProfile unit;
    std::uint64_t draw = 0;
    // Uniform in [-limit, limit], a fresh value on every call.
    auto uniform = [&](double limit) { return (2.0 * uniformFromKey(mixBits(seed) + ++draw) - 1.0) * limit; };
    // Both channels share most of their gain error (same reference), so the average that the
    // compensation record keeps fits either channel to a fraction of a percent.
    double commonGain = uniform(0.025);
    for (int ch = 0; ch < 2; ++ch) {
        unit.gain[ch] = 1.0 + commonGain + uniform(0.005);
        unit.adcZeroError[ch] = uniform(4.0);
        for (int input = 0; input < 3; ++input) {
            double base = uniform(6.0);
            for (int row = 0; row < kGainRows; ++row) unit.dacZeroError[ch][input][row] = base + uniform(1.5);
        }
        for (int row = 0; row < kGainRows; ++row) unit.acOffset[ch][row] = uniform(6.0);
    }
    unit.clockError = uniform(0.005);
    unit.serialNumber = static_cast<std::uint16_t>(10000 + seed % 50000);
    return unit;
}

double UnitProfile::caseFactor(InputCase input) {
    switch (input) {
        case InputCase::ShortedX1:
            return 1150.0 / 1000.0;
        case InputCase::ShortedX10:
            return 10150.0 / 10000.0;
        default:
            return 1.0;
    }
}

double UnitProfile::centreCode(int channel, InputCase input, int row) const {
    int ch = channel - 1;
    int c = static_cast<int>(input);
    return kNominalCentre[c] / gain[ch] + dacZeroError[ch][c][row];
}

double UnitProfile::dcReading(int channel, InputCase input, int row, double dacCode, double bncVolts) const {
    int ch = channel - 1;
    double offsetPull = kCountsPerDacCode * caseFactor(input) * (centreCode(channel, input, row) - dacCode);
    double signal = 4.0 * kCodesPerScreen * bncVolts / kSpanVolts[row];
    return kMidScale + adcZeroError[ch] + gain[ch] * (rowGain(row) * offsetPull + signal);
}

double UnitProfile::acReading(int channel, int row, double bncVoltsWithoutMean) const {
    int ch = channel - 1;
    double signal = 4.0 * kCodesPerScreen * bncVoltsWithoutMean / kSpanVolts[row];
    return kMidScale + adcZeroError[ch] + acOffset[ch][row] + gain[ch] * signal;
}

}  // namespace quarnix::emulator
