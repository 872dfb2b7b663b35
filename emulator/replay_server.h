#pragma once

#include <string>

#include "emulator/wire_replay.h"

namespace quarnix::emulator {

// Serves a wire recording's instrument side on a pseudo-terminal (quarnix-emulator --replay):
// prints "quarnix-emulator: serving on PATH", answers the host as recorded, says on standard error
// where the host first departed from the recording and when the recording has been played out.
// Runs until `stopRequested` becomes non-zero.
int serveReplay(WireReplay& replay, const std::string& linkPath, const volatile int& stopRequested);

}  // namespace quarnix::emulator
