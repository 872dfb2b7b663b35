#pragma once

namespace quarnix {

// `quarnix capture ...`: a scripted capture without a display. Needs no Qt platform plugin: the
// program runs on a QCoreApplication with the serial, clock and event adapters, its windows
// unshown. The arguments are the program's own (argv[1] is "capture"); the exit status is 0 when
// everything asked for was written, 1 on an instrument or file failure, 2 on a usage error.
int RunCaptureCommand(int argc, char** argv);

}  // namespace quarnix
