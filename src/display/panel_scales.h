#pragma once

#include "util/scales.h"

namespace quarnix {

class Program;

// The nominal scales as the main panel is set: the channel's (1 or 2) AmpGain list index and
// ProbeFactor, the TimeBase list index and the RollMode option.
double VoltsPerUnit(const Program& prog, int channel);
double SecondsPerDiv(const Program& prog);
double FFTHzPerDiv(const Program& prog);

}  // namespace quarnix
