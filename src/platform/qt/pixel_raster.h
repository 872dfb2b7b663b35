#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <cstdint>
#include <vector>

namespace quarnix {

// floor() of a device coordinate, inline: on the baseline x86-64 target std::floor is a library
// call, and a frame takes a few for each of its thousands of segments. NaN and values far outside
// any image come out far outside it too, so the int conversion is always defined.
inline int PixelFloor(double v) {
    constexpr int kFar = 1 << 30;
    if (!(v > -kFar)) return -kFar;
    if (v > kFar) return kFar;
    const int i = static_cast<int>(v);
    return i - (v < i ? 1 : 0);
}
inline int PixelCeil(double v) { return -PixelFloor(-v); }

// Writes opaque pixels straight into an RGB32 image: solid thick polylines and sprite stamps. This is
// the fast path for traces and dots, where QPainter's wide-pen stroker and per-call overhead cost
// several milliseconds a frame. Nothing is antialiased, so a pixel is either the colour or untouched.
class PixelRaster {
public:
    // A pixel the raster changed and the colour it had before.
    struct Written {
        std::uint32_t index;
        QRgb was;
    };

    // The image must be Format_RGB32 and outlive the raster's use; bits are fetched per call so a
    // detached image is never written through a stale pointer.
    // With `written`, every pixel changed is appended to it, with the colour it had.
    explicit PixelRaster(QImage& image, std::vector<Written>* written = nullptr) : m_image(image), m_written(written) {}

    // Joins consecutive points (device pixels) with lines of the given width in pixels.
    void polyline(const QPointF* points, int count, int width, QRgb color);
    // Sets the given pixel offsets around each centre (device pixels).
    void stamp(const std::vector<QPoint>& offsets, const QPointF* centres, int count, QRgb color);

private:
    // Takes the image's current bits; false for an empty image.
    bool begin(QRgb color);
    void segment(QPoint from, QPoint to, int width, bool startCap);
    bool insideImage(QPoint p) const { return p.x() >= 0 && p.y() >= 0 && p.x() < m_width && p.y() < m_height; }
    void span(int x, int y, int width, bool vertical);
    void square(QPoint centre, int width);
    void setPixel(int x, int y) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
        put(static_cast<std::ptrdiff_t>(y) * m_stride + x);
    }
    void put(std::ptrdiff_t index) {
        // Lines overlap at every joint and thick spans overlap each other: a pixel that has the
        // colour already was written (and recorded) before, or is that colour underneath anyway.
        const QRgb was = m_row[index];
        if (was == m_color) return;
        m_row[index] = m_color;
        if (m_written) m_written->push_back({static_cast<std::uint32_t>(index), was});
    }

    QImage& m_image;
    std::vector<Written>* m_written;
    QRgb* m_row = nullptr;
    std::ptrdiff_t m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    QRgb m_color = 0;
};

}  // namespace quarnix
