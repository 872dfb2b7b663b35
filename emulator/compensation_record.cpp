/*
 * Builds two images of the unit's 256-byte memory, a factory record and a blank one. The factory
 * image consists of 16-bit words: a compensation table computed for the unit, then from word 98
 * gain, date, serial number and clock factor.
 */
#include "emulator/compensation_record.h"

#include <algorithm>
#include <cmath>

#include "emulator/factory_compensation.h"

namespace quarnix::emulator {
namespace {

// Rounds and clamps, so an out-of-range value saturates instead of wrapping. The high byte comes
// first: 12345 is stored as 48, 57.
void putWord(EepromBytes& bytes, int word, double value) {
    auto v = static_cast<int>(std::clamp(std::nearbyint(value), 0.0, 65535.0));
    bytes[2 * word] = static_cast<std::uint8_t>(v / 256);
    bytes[2 * word + 1] = static_cast<std::uint8_t>(v % 256);
}

}  // namespace

EepromBytes factoryRecord(const UnitProfile& unit) {
    EepromBytes bytes{};
    const FactoryCompensation found = FactoryCompensation::of(unit);
    for (int ch = 1; ch <= 2; ++ch) {
        // Each row takes 14 words, seven per channel: three DAC and reading pairs, then the AC
        // reading. Row 2, channel 2, c = 1 puts its DAC code in word 37.
        int column = 7 * (ch - 1);
        for (int row = 0; row < kGainRows; ++row) {
            for (int c = 0; c < 3; ++c) {
                putWord(bytes, 14 * row + column + 2 * c, found.dac[ch - 1][c][row]);
                putWord(bytes, 14 * row + column + 2 * c + 1, found.adc[ch - 1][c][row]);
            }
            putWord(bytes, 14 * row + column + 6, found.ac[ch - 1][row]);
        }
    }
    putWord(bytes, 98, (found.gain[0] + found.gain[1]) / 2.0 * 20000.0);
    putWord(bytes, 99, 20);
    // A factory date and serial number that differ from unit to unit.
    putWord(bytes, 100, 2016 + unit.serialNumber % 8);
    putWord(bytes, 101, 1 + unit.serialNumber % 12);
    // Stays within 1 to 28, days that every month has.
    putWord(bytes, 102, 1 + unit.serialNumber % 28);
    putWord(bytes, 103, 9);
    putWord(bytes, 104, 5);
    putWord(bytes, 105, unit.serialNumber);
    putWord(bytes, 106, 5);
    putWord(bytes, 107, 5);
    putWord(bytes, 108, 5);
    putWord(bytes, 109, 2);
    putWord(bytes, 110, FactoryCompensation::clockFactor(unit) * 50000.0);
    putWord(bytes, 127, 12345);
    return bytes;
}

EepromBytes erasedRecord() {
    EepromBytes bytes;
    bytes.fill(255);
    return bytes;
}

}  // namespace quarnix::emulator
