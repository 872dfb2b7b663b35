/*
 * Splits a control line into its first word and the rest, checks the rest by that word's own
 * rules, and reports a malformed line as Invalid with a message.
 */
#include "emulator/control_command.h"

#include <sstream>

namespace quarnix::emulator {

ControlCommand parseControlLine(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    ControlCommand command;
    // A blank line stays Empty, which is not an error.
    if (!(words >> verb)) return command;
    std::string rest;
    // Skipping the whitespace first leaves rest empty for "unplug" followed only by spaces, so
    // that still passes.
    std::getline(words >> std::ws, rest);
    if (verb == "unplug" || verb == "replug") {
        if (!rest.empty()) return {ControlCommand::Kind::Invalid, "", "", verb + " takes nothing after it"};
        command.kind = verb == "unplug" ? ControlCommand::Kind::Unplug : ControlCommand::Kind::Replug;
        return command;
    }
    if (verb == "line") {
        std::istringstream rates(rest);
        int garbage = -1;
        int drop = -1;
        std::string extra;
        if (!(rates >> garbage >> drop) || (rates >> extra) || garbage < 0 || garbage > 1000 || drop < 0 || drop > 1000)
            return {ControlCommand::Kind::Invalid, "", "", "line needs two rates per mille, 0..1000"};
        command.kind = ControlCommand::Kind::Line;
        command.garbagePerMille = garbage;
        command.dropPerMille = drop;
        return command;
    }
    if (verb != "set") return {ControlCommand::Kind::Invalid, "", "", "unknown command '" + verb + "'"};
    std::istringstream setWords(rest);
    std::string what;
    std::string value;
    setWords >> what >> value;
    std::string extra;
    if (value.empty() || (setWords >> extra))
        return {ControlCommand::Kind::Invalid, "", "", "set needs a target and one value"};
    if (what != "ch1" && what != "ch2" && what != "probe1" && what != "probe2")
        return {ControlCommand::Kind::Invalid, "", "", "cannot set '" + what + "'"};
    // "set probe2 10" gives "--probe2" and "10"; the value itself is not checked here.
    return {ControlCommand::Kind::Set, "--" + what, value, ""};
}

}  // namespace quarnix::emulator
