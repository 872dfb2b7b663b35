#pragma once

namespace quarnix {

class Program;

// Fills in what a diagnostic report says of the toolkit and this installation (where its udev
// rule would be).
void SetReportContext(Program& prog);

// `quarnix --diagnose [FILE]`: looks for the instrument as start-up does, without a display, and
// writes the diagnostic report to FILE (safely, as every export) or to standard output. 0 when
// written, 1 when the file could not be.
int RunDiagnoseCommand(int argc, char** argv);

}  // namespace quarnix
