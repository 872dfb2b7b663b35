#pragma once

#include <string>

namespace quarnix::emulator {

// One line of the emulator's control channel.
//   unplug | replug | set ch1|ch2 SOURCE | set probe1|probe2 1|10
//   | line GARBAGE_PER_MILLE DROP_PER_MILLE
// A "set" names the command-line option that takes the same value ("--ch1", "--probe2"); a
// "line" makes what the instrument sends noisy from now on (0 0: sound again).
struct ControlCommand {
    enum class Kind { Empty, Unplug, Replug, Set, Line, Invalid };
    Kind kind = Kind::Empty;
    std::string option;
    std::string value;
    std::string error;        // for Invalid
    int garbagePerMille = 0;  // for Line
    int dropPerMille = 0;
};

ControlCommand parseControlLine(const std::string& line);

}  // namespace quarnix::emulator
