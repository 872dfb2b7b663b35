#pragma once

#include <array>

#include "emulator/unit_profile.h"

namespace quarnix::emulator {

// What the guided level compensation finds on a unit when it runs on a bench without noise: the
// gain of each channel from the 2000-code DAC step, for every channel, input case and gain row the
// DAC code the searches end on and the reading there, and the AC readings. The factory ran exactly
// that procedure, so its record and a fresh compensation of the same unit agree.
struct FactoryCompensation {
    static constexpr int kTarget = 512;

    std::array<double, 2> gain{};                                    // per channel
    std::array<std::array<std::array<int, kGainRows>, 3>, 2> dac{};  // [ch][case][row]
    std::array<std::array<std::array<int, kGainRows>, 3>, 2> adc{};  // [ch][case][row]
    std::array<std::array<int, kGainRows>, 2> ac{};                  // [ch][row]

    static FactoryCompensation of(const UnitProfile& unit);
    // The clock correction factor a frequency reference gives for the unit.
    static double clockFactor(const UnitProfile& unit) { return 1.0 + unit.clockError; }
};

}  // namespace quarnix::emulator
