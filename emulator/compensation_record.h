#pragma once

#include "emulator/eeprom.h"
#include "emulator/unit_profile.h"

namespace quarnix::emulator {

// The record a unit leaves the factory with: for every channel, gain row and input case the DAC code
// that centres its own front end and the reading found there, its average gain, and the fixed fields.
EepromBytes factoryRecord(const UnitProfile& unit);
// A memory that was never written: every byte 255, no record marker.
EepromBytes erasedRecord();

}  // namespace quarnix::emulator
