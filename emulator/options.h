#pragma once

#include <optional>
#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "emulator/wire_pacer.h"

namespace quarnix::emulator {

// Command line of quarnix-emulator.
struct EmulatorOptions {
    InstrumentConfig instrument;
    WireTiming timing;
    std::string linkPath;
    bool help = false;
};

struct OptionsResult {
    std::optional<EmulatorOptions> options;
    std::string error;  // one line, when options is empty
};

OptionsResult parseOptions(const std::vector<std::string>& arguments);
const char* usageText();

}  // namespace quarnix::emulator
