#include "display/over_range_marks.h"

namespace quarnix {

namespace {

// Sizes as fractions of the plot: about 12 pixels wide and 10 high on the usual plot.
constexpr double kHalfWidth = 0.011;
constexpr double kHeight = 0.02;
constexpr double kChannelSpacing = 0.035;
// The triangle is filled with lines from its tip, closer than a pixel apart.
constexpr int kFanLines = 12;

void drawTriangle(Surface& surface, double x, double tipY, double baseY, double halfWidth, Color color) {
    for (int k = 0; k <= kFanLines; ++k) {
        const double baseX = x - halfWidth + 2 * halfWidth * k / kFanLines;
        surface.Line(x, tipY, baseX, baseY, color);
    }
    surface.Line(x - halfWidth, baseY, x + halfWidth, baseY, color);
}

}  // namespace

void DrawOverRangeMarks(Surface& surface, int channel, const OverRange& limits, Color color, int LengthX, int LengthY) {
    if (!limits.Any()) return;
    const double x = LengthX * (1 - kChannelSpacing * channel);
    const double halfWidth = kHalfWidth * LengthX;
    const double height = kHeight * LengthY;
    surface.SetPen(2, PenStyle::Solid);
    if (limits.High) drawTriangle(surface, x, 1, 1 + height, halfWidth, color);
    if (limits.Low) drawTriangle(surface, x, LengthY - 1, LengthY - 1 - height, halfWidth, color);
}

}  // namespace quarnix
