#pragma once

#include "emulator/eeprom.h"
#include "emulator/unit_profile.h"

namespace quarnix::emulator {

// The record a unit leaves the factory with: what the level compensation finds on it (the DAC codes
// where it reads 512, the readings there, the AC readings, the average gain), the clock correction
// factor of its own clock error, its date and serial number and the fixed fields.
EepromBytes factoryRecord(const UnitProfile& unit);
// A memory that was never written: every byte 255, no record marker.
EepromBytes erasedRecord();

}  // namespace quarnix::emulator
