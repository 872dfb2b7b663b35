#include "emulator/compensation_record.h"

#include <algorithm>
#include <cmath>

namespace quarnix::emulator {
namespace {

void putWord(EepromBytes& bytes, int word, double value) {
    auto v = static_cast<int>(std::clamp(std::nearbyint(value), 0.0, 65535.0));
    bytes[2 * word] = static_cast<std::uint8_t>(v / 256);
    bytes[2 * word + 1] = static_cast<std::uint8_t>(v % 256);
}

}  // namespace

EepromBytes factoryRecord(const UnitProfile& unit) {
    EepromBytes bytes{};
    constexpr std::array<InputCase, 3> kCases{InputCase::ShortedX1, InputCase::ShortedX10, InputCase::Open};
    for (int ch = 1; ch <= 2; ++ch) {
        int column = 7 * (ch - 1);
        for (int row = 0; row < kGainRows; ++row) {
            for (int c = 0; c < 3; ++c) {
                double code = std::clamp(std::nearbyint(unit.centreCode(ch, kCases[c], row)), 0.0, 4095.0);
                double reading = unit.dcReading(ch, kCases[c], row, code, 0.0);
                putWord(bytes, 14 * row + column + 2 * c, code);
                putWord(bytes, 14 * row + column + 2 * c + 1, std::clamp(reading, 0.0, 1023.0));
            }
            putWord(bytes, 14 * row + column + 6, std::clamp(unit.acReading(ch, row, 0.0), 0.0, 1023.0));
        }
    }
    putWord(bytes, 98, (unit.gain[0] + unit.gain[1]) / 2.0 * 20000.0);
    putWord(bytes, 99, 20);
    // A factory date and serial number that differ from unit to unit.
    putWord(bytes, 100, 2016 + unit.serialNumber % 8);
    putWord(bytes, 101, 1 + unit.serialNumber % 12);
    putWord(bytes, 102, 1 + unit.serialNumber % 28);
    putWord(bytes, 103, 9);
    putWord(bytes, 104, 5);
    putWord(bytes, 105, unit.serialNumber);
    putWord(bytes, 106, 5);
    putWord(bytes, 107, 5);
    putWord(bytes, 108, 5);
    putWord(bytes, 109, 2);
    putWord(bytes, 110, 50000);
    putWord(bytes, 127, 12345);
    return bytes;
}

EepromBytes erasedRecord() {
    EepromBytes bytes;
    bytes.fill(255);
    return bytes;
}

}  // namespace quarnix::emulator
