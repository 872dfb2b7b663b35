#pragma once

#include <string>

#include "platform/picture_encoder.h"

namespace quarnix {

class Program;

// The widths Export Picture offers (pixels), the first the default; the file dialog's filters name them.
constexpr int kFigureWidths[] = {1600, 2400, 3200};

// What the figure shows around the plot, from the main window's settings: volts on the left (CH1)
// and right (CH2), time, frequency or CH1's volts (X/Y) along the bottom, a colour key, each shown
// channel's zero and the trigger level. The plot area keeps a 4:3 shape whatever the window's.
Figure BuildFigure(const Program& prog, int width);

// An axis number with one engineering prefix for the whole axis: AxisNumber(0.0005, 0.001, "s")
// is "0.5 ms". scaleOf is the axis' largest magnitude.
std::string AxisNumber(double value, double scaleOf, const std::string& unit);

}  // namespace quarnix
