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
    std::string controlPath;
    // Deliveries on the clock to the microsecond instead of the scheduler's wake-up (a busy wait).
    bool precise = false;
    // Plays the instrument's side of this wire recording instead of emulating one.
    std::string replayPath;
    // Replies as soon as the host has written what precedes them, not at their recorded times.
    bool replayFast = false;
    bool help = false;
};

struct OptionsResult {
    std::optional<EmulatorOptions> options;
    std::string error;  // one line, when options is empty
};

OptionsResult parseOptions(const std::vector<std::string>& arguments);
// Applies one option that takes a value ("--ch1", "sine:1k:2"); an error text when it does not fit.
// The control channel changes what is attached through it, so both take the same grammar.
std::string applyOption(const std::string& name, const std::string& value, EmulatorOptions& options);
const char* usageText();

}  // namespace quarnix::emulator
