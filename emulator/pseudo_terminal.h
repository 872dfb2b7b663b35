#pragma once

#include <string>

namespace quarnix::emulator {

// A pseudo-terminal set up as the bridge's port: raw, 1 Mbaud, both sides non-blocking. The slave
// side stays open in the server, so a client can close and reopen the device as often as it
// likes. False with `error` set when that fails (the descriptors opened are closed again).
struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    std::string path;
};
bool openPseudoTerminal(PseudoTerminal& terminal, std::string& error);
void closePseudoTerminal(PseudoTerminal& terminal);

}  // namespace quarnix::emulator
