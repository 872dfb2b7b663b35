#include "platform/qt/pixel_raster.h"

#include <cstdlib>

namespace quarnix {

namespace {

QPoint toPixel(QPointF point) { return QPoint(PixelFloor(point.x()), PixelFloor(point.y())); }

bool inside(QPointF p, QPointF lo, QPointF hi) {
    return p.x() >= lo.x() && p.x() <= hi.x() && p.y() >= lo.y() && p.y() <= hi.y();
}

// Cuts the segment a-b to the rectangle [lo, hi] (Liang-Barsky); false when nothing is left. Points
// far outside (an empty sample) would otherwise cost a walk over millions of pixels.
bool clip(QPointF& a, QPointF& b, QPointF lo, QPointF hi) {
    // Nearly every segment of a trace lies inside: no divisions for those.
    if (inside(a, lo, hi) && inside(b, lo, hi)) return true;
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - lo.x(), hi.x() - a.x(), a.y() - lo.y(), hi.y() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

// Bresenham from `from` to `to`, both included: visit(x, y) for each pixel of the line.
template <typename Visit>
void walkLine(QPoint from, QPoint to, Visit&& visit) {
    int x = from.x();
    int y = from.y();
    const int dx = std::abs(to.x() - x);
    const int dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1;
    const int sy = y < to.y() ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        visit(x, y);
        if (x == to.x() && y == to.y()) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

}  // namespace

bool PixelRaster::begin(QRgb color) {
    if (m_image.isNull()) return false;
    m_row = reinterpret_cast<QRgb*>(m_image.bits());
    m_stride = m_image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb));
    m_width = m_image.width();
    m_height = m_image.height();
    m_color = color;
    return true;
}

void PixelRaster::polyline(const QPointF* points, int count, int width, QRgb color) {
    if (count <= 0 || !begin(color)) return;
    width = std::max(1, width);
    const QPointF lo(-width, -width);
    const QPointF hi(m_width + width, m_height + width);
    for (int i = 1; i < count; ++i) {
        QPointF a = points[i - 1];
        QPointF b = points[i];
        if (!clip(a, b, lo, hi)) continue;
        segment(toPixel(a), toPixel(b), width, i == 1);
    }
    if (count == 1) square(toPixel(points[0]), width);
}

void PixelRaster::segment(QPoint from, QPoint to, int width, bool startCap) {
    if (width == 1 && insideImage(from) && insideImage(to)) {
        // With both ends in the picture every pixel between is too: no bounds to check (a
        // spectrum's peaks are hundreds of pixels a segment).
        walkLine(from, to, [this](int x, int y) { put(static_cast<std::ptrdiff_t>(y) * m_stride + x); });
        return;
    }
    // Along the major axis, a span of the pen's width across it; squares at the ends close the
    // gaps where thick segments meet at an angle. A joint is capped once, by the segment that ends
    // there.
    const bool steep = std::abs(to.y() - from.y()) > std::abs(to.x() - from.x());
    walkLine(from, to, [&](int x, int y) { span(x, y, width, !steep); });
    if (width > 1) {
        if (startCap) square(from, width);
        square(to, width);
    }
}

void PixelRaster::span(int x, int y, int width, bool vertical) {
    const int first = -(width - 1) / 2;
    for (int k = first; k < first + width; ++k) {
        if (vertical)
            setPixel(x, y + k);
        else
            setPixel(x + k, y);
    }
}

void PixelRaster::square(QPoint centre, int width) {
    const int first = -(width - 1) / 2;
    for (int j = first; j < first + width; ++j)
        for (int i = first; i < first + width; ++i) setPixel(centre.x() + i, centre.y() + j);
}

void PixelRaster::stamp(const std::vector<QPoint>& offsets, const QPointF* centres, int count, QRgb color) {
    if (!begin(color)) return;
    for (int i = 0; i < count; ++i) {
        const QPoint centre = toPixel(centres[i]);
        for (const QPoint& offset : offsets) setPixel(centre.x() + offset.x(), centre.y() + offset.y());
    }
}

}  // namespace quarnix
