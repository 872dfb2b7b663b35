#pragma once

#include <cstdint>
#include <vector>

#include "platform/color.h"
#include "platform/surface.h"

namespace quarnix {

// The plot's grid: N x 20 dotted divisions with ticks on both centre lines (time and X/Y
// displays), or 25 x 20 plain divisions (spectrum). The lines are computed once per geometry;
// a surface that keeps layers draws them once and then only sets their pixels again.
class Graticule {
public:
    void Draw(Surface& surface, int columns, int LengthX, int LengthY);
    void DrawSpectrum(Surface& surface, int LengthX, int LengthY);

private:
    struct GridLine {
        double x1, y1, x2, y2;
        Color color;
        PenStyle style;
    };
    struct Key {
        int columns = -1;
        int lengthX = -1;
        int lengthY = -1;
        bool spectrum = false;
        friend bool operator==(const Key&, const Key&) = default;
    };

    void show(Surface& surface, const Key& key);
    void build(const Key& key);
    void buildTime(int columns, int LengthX, int LengthY);
    void buildSpectrum(int LengthX, int LengthY);
    void replay(Surface& surface) const;

    Key m_key;
    std::vector<GridLine> m_lines;
};

}  // namespace quarnix
