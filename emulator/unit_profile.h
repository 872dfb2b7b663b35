#pragma once

#include <array>
#include <cstdint>

namespace quarnix::emulator {

// What is connected to an input while the DC reading is taken; it sets how strongly the offset
// DAC pulls the amplifier input (a shorted 1:1 probe, a shorted 1:10 probe, nothing).
enum class InputCase { ShortedX1 = 0, ShortedX10 = 1, Open = 2 };

inline constexpr int kGainRows = 7;
// Full-screen span in volts at the BNC for gain rows 0..6.
inline constexpr std::array<double, kGainRows> kSpanVolts{20.0, 10.0, 4.0, 2.0, 1.0, 0.4, 0.2};
// 100 display units of the screen are this many 8-bit codes.
inline constexpr double kCodesPerScreen = 231.8181;

// The analog personality of one unit: its gain, offset and clock errors, and the physics of the
// front end that turn a DAC code and a BNC voltage into a 10-bit reading.
//
// Reading (DC) = 512 + zero + g * rowGain * k * a * (centre - dac) + g * 4 * 231.8181 * v / span
// where k = 1023 / 3300 counts per DAC code (the DAC runs at about 1 mV per code), a = 1.15, 1.015 or 1
// for the three input cases (1650 over the nominal centre codes 1435, 1626, 1650), rowGain = 20 / span,
// and centre = (1435, 1626 or 1650) / g + the unit's DAC zero error. A 2000-code step at row 0 with a shorted
// 1:1 probe therefore moves the reading by 713 * g counts.
struct UnitProfile {
    std::array<double, 2> gain{1.0, 1.0};
    std::array<std::array<std::array<double, kGainRows>, 3>, 2> dacZeroError{};  // DAC codes [ch][case][row]
    std::array<double, 2> adcZeroError{};                                        // 10-bit counts
    std::array<std::array<double, kGainRows>, 2> acOffset{};                     // 10-bit counts [ch][row]
    double clockError = 0.0;                                                     // relative
    std::uint16_t serialNumber = 12345;

    static UnitProfile nominal();
    static UnitProfile fromSeed(std::uint64_t seed);

    static double caseFactor(InputCase input);
    static double rowGain(int row) { return 20.0 / kSpanVolts[row]; }

    // DAC code (fractional) that brings the DC reading to 512 without signal.
    double centreCode(int channel, InputCase input, int row) const;
    // Noiseless 10-bit reading, continuous.
    double dcReading(int channel, InputCase input, int row, double dacCode, double bncVolts) const;
    double acReading(int channel, int row, double bncVoltsWithoutMean) const;
};

}  // namespace quarnix::emulator
