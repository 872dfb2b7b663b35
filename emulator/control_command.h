#pragma once

#include <string>

namespace quarnix::emulator {

// One line of the emulator's control channel.
//   unplug | replug | set ch1|ch2 SOURCE | set probe1|probe2 1|10
// A "set" names the command-line option that takes the same value ("--ch1", "--probe2").
struct ControlCommand {
    enum class Kind { Empty, Unplug, Replug, Set, Invalid };
    Kind kind = Kind::Empty;
    std::string option;
    std::string value;
    std::string error;  // for Invalid
};

ControlCommand parseControlLine(const std::string& line);

}  // namespace quarnix::emulator
