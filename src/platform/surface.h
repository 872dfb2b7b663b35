#pragma once

#include <cstdint>
#include <vector>

#include "platform/color.h"

namespace quarnix {

enum class PenStyle { Solid, Dot, DashDotDot };

struct PointF {
    double x = 0;
    double y = 0;
};

// A retained drawing surface in logical units (twips, 1/1440 inch), origin top-left, y down.
// Drawing accumulates until Clear; Commit makes what was drawn the retained image shown on screen.
class Surface {
public:
    virtual ~Surface() = default;

    // Size in logical units.
    virtual double Width() const = 0;
    virtual double Height() const = 0;

    virtual void Clear(Color background) = 0;
    // Pen width in device pixels.
    virtual void SetPen(int widthPixels, PenStyle style) = 0;
    // A point of the pen's width.
    virtual void Point(double x, double y, Color color) = 0;
    virtual void Line(double x1, double y1, double x2, double y2, Color color) = 0;
    // Joins consecutive points; the fast path for traces.
    virtual void Polyline(const std::vector<PointF>& points, Color color) = 0;
    // Outline of radius r (logical units) with the current pen width.
    virtual void Circle(double x, double y, double radius, Color color) = 0;
    // Many small circles of one radius and colour (trace dots).
    virtual void Dots(const std::vector<PointF>& centres, double radius, Color color) = 0;
    virtual void Commit() = 0;

    // A kept layer for drawing that is the same frame after frame (the graticule). What is drawn
    // between BeginLayer and EndLayer lands on the surface as usual and is kept under the key;
    // DrawLayer puts the kept pixels over the current picture again. A surface that keeps no layers
    // (the default) answers false, and the caller draws afresh. A surface forgets its layers when its
    // pixel geometry changes, so a key need only name what was drawn in logical units.
    virtual bool DrawLayer(std::uint64_t key) {
        (void)key;
        return false;
    }
    virtual void BeginLayer(std::uint64_t key) { (void)key; }
    virtual void EndLayer() {}
};

}  // namespace quarnix
