/*
 * Draws the plot grid, for a time trace or a spectrum, at little cost per redraw. Two caches stand
 * in line: the surface is first asked for a recorded layer with the same key, and if it has none,
 * the line list is rebuilt only when the key differs from the last one and is then replayed into a
 * new layer. Anything that changes the look of the grid must therefore be part of the key.
 */
#include "display/graticule.h"

#include "display/plot_colors.h"

namespace quarnix {

void Graticule::Draw(Surface& surface, int columns, int LengthX, int LengthY) {
    show(surface, {columns, LengthX, LengthY, false});
}

void Graticule::DrawSpectrum(Surface& surface, int LengthX, int LengthY) {
    show(surface, {25, LengthX, LengthY, true});
}

void Graticule::show(Surface& surface, const Key& key) {
    // Lengths are twips (under 2^24), columns at most 25: the fields never collide.
    const std::uint64_t layer =
        (static_cast<std::uint64_t>(key.spectrum) << 62) | (static_cast<std::uint64_t>(key.columns) << 48) |
        (static_cast<std::uint64_t>(key.lengthX & 0xffffff) << 24) | static_cast<std::uint64_t>(key.lengthY & 0xffffff);
    // True means the surface has drawn the recorded layer itself, so the line list is not touched.
    if (surface.DrawLayer(layer)) return;
    build(key);
    surface.BeginLayer(layer);
    replay(surface);
    surface.EndLayer();
}

void Graticule::build(const Key& key) {
    // The list still fits this key, for instance when the surface has no layer for it but the size
    // has not changed.
    if (key == m_key) return;
    m_key = key;
    m_lines.clear();
    if (key.spectrum)
        buildSpectrum(key.lengthX, key.lengthY);
    else
        buildTime(key.columns, key.lengthX, key.lengthY);
}

// Grid positions carry an offset of one logical unit so that the first line is not on the edge.
void Graticule::buildTime(int columns, int LengthX, int LengthY) {
    const double s = static_cast<double>(LengthX) / columns;
    const double r = LengthY / 20.0;
    const int centre = columns / 2;
    auto vertical = [&](int j, Color color) {
        m_lines.push_back({j * s + 1, 1, j * s + 1, static_cast<double>(LengthY), color, PenStyle::Dot});
    };
    auto horizontal = [&](int j, Color color) {
        m_lines.push_back({1, j * r + 1, static_cast<double>(LengthX), j * r + 1, color, PenStyle::Dot});
    };
    for (int j = 0; j < centre; ++j) vertical(j, kGridColor);
    vertical(centre, kGridCentreColor);
    for (int j = centre + 1; j <= columns; ++j) vertical(j, kGridColor);
    // The step is added repeatedly, as the ticks always were, so the last one lies just below N.
    for (double f = 0; f <= columns; f += 0.2)
        m_lines.push_back({f * s + 1, 0.495 * LengthY, f * s + 1, 0.505 * LengthY, kGridCentreColor, PenStyle::Solid});
    for (int j = 0; j < 10; ++j) horizontal(j, kGridColor);
    horizontal(10, kGridCentreColor);
    for (int j = 11; j <= 20; ++j) horizontal(j, kGridColor);
    // Five ticks per row, each 1 % of the width long and centred on the middle of the plot.
    for (double g = 0; g <= 20; g += 0.2)
        m_lines.push_back({0.495 * LengthX, g * r + 1, 0.505 * LengthX, g * r + 1, kGridColor, PenStyle::Solid});
}

void Graticule::buildSpectrum(int LengthX, int LengthY) {
    const double s = LengthX / 25.0;
    const double r = LengthY / 20.0;
    // 25 divisions need 26 lines. The spectrum grid has no centre colour and no ticks.
    for (int j = 0; j <= 25; ++j)
        m_lines.push_back({j * s + 1, 1, j * s + 1, static_cast<double>(LengthY), kGridColor, PenStyle::Dot});
    for (int j = 0; j <= 20; ++j)
        m_lines.push_back({1, j * r + 1, static_cast<double>(LengthX), j * r + 1, kGridColor, PenStyle::Dot});
}

void Graticule::replay(Surface& surface) const {
    // Forces the first SetPen: style starts as Dot, so a dotted first line would otherwise be
    // drawn with whatever pen was left. After that the pen changes with the style alone, four
    // times for a time grid and once for a spectrum.
    bool first = true;
    PenStyle style = PenStyle::Dot;
    for (const GridLine& line : m_lines) {
        if (first || line.style != style) {
            surface.SetPen(1, line.style);
            style = line.style;
            first = false;
        }
        surface.Line(line.x1, line.y1, line.x2, line.y2, line.color);
    }
}

}  // namespace quarnix
