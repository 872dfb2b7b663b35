#pragma once

#include "analysis/over_range.h"
#include "platform/color.h"
#include "platform/surface.h"

namespace quarnix {

// Marks a channel whose record reached the converter's limits: a small solid triangle in the
// channel's colour at the top and/or bottom edge of the plot, pointing at the limit the trace clips
// at. The marks sit at the right-hand end, CH1 outermost, clear of the level markers on the left.
void DrawOverRangeMarks(Surface& surface, int channel, const OverRange& limits, Color color, int LengthX, int LengthY);

}  // namespace quarnix
