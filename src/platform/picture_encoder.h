#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/surface.h"

namespace quarnix {

// A filled rectangle drawn above a surface (a cursor line), in the surface's logical units.
struct PictureMark {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    Color color;
};

// A number on an axis: at is 0..1 along the plot's edge (left to right, top to bottom).
struct FigureTick {
    double at = 0;
    std::string text;
    friend bool operator==(const FigureTick&, const FigureTick&) = default;
};

// An axis beside the plot; no ticks: no axis there.
struct FigureAxis {
    std::string title;
    Color color;
    std::vector<FigureTick> ticks;
};

// A line of the colour key, or a level marked on the plot's left edge (at: 0 top .. 1 bottom).
struct FigureLabel {
    std::string text;
    Color color;
    double at = 0;
};

// Export Picture's figure: the plot drawn afresh at the figure's size with numbered axes around it,
// a colour key above, the offsets and the trigger level named at the plot's edge, and the strip of
// settings under it. Sizes are in the figure's own pixels; everything else in the figure scales
// with pixelRatio, as on a screen of that ratio.
struct Figure {
    int width = 1600;
    double pixelRatio = 2;
    // The plot's area, in logical pixels of the figure (width / pixelRatio wide in all).
    int plotLeft = 80;
    int plotTop = 44;
    int plotWidth = 640;
    int plotHeight = 480;
    FigureAxis left;
    FigureAxis right;
    FigureAxis bottom;
    std::vector<FigureLabel> key;
    std::vector<FigureLabel> levels;
    // Cursor lines, in the logical units of the plot's surface.
    std::vector<PictureMark> marks;
    std::vector<std::string> strip;
};

// Turns a figure into a picture file.
class PictureEncoder {
public:
    virtual ~PictureEncoder() = default;

    // A surface for the figure's plot: its plot area in the figure's pixels, in logical units of
    // logicalWidth x logicalHeight (twips); nothing when this encoder draws none.
    virtual std::unique_ptr<Surface> CreateSurface(const Figure& figure, double logicalWidth, double logicalHeight) = 0;
    // The figure around the plot drawn on that surface, as the bytes of a PNG file; nothing when
    // this surface cannot be pictured.
    virtual std::optional<std::string> EncodeFigure(Surface& plot, const Figure& figure) = 0;
};

}  // namespace quarnix
