/*
 * Reads the list indices, roll mode and probe factor off the program at each call and passes them
 * to the same-named overloads that take plain values.
 */
#include "display/panel_scales.h"

#include "program.h"
#include "util/scales.h"

namespace quarnix {

double VoltsPerUnit(const Program& prog, int channel) {
    return VoltsPerUnit(prog.MainPanel.AmpGain[channel].ListIndex(), prog.ProbeFactor[channel]);
}

double SecondsPerDiv(const Program& prog) {
    return SecondsPerDiv(prog.MainPanel.TimeBase.ListIndex(), prog.MainPanel.RollMode.Value());
}

double FFTHzPerDiv(const Program& prog) { return FFTHzPerDiv(prog.MainPanel.TimeBase.ListIndex()); }

}  // namespace quarnix
