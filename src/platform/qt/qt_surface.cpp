#include "platform/qt/qt_surface.h"

#include <QPen>
#include <cmath>

#include "platform/qt/pixel_raster.h"

namespace quarnix {

namespace {

constexpr double kTwipsPerPixel = 15;

QColor toQColor(Color color) { return QColor(color.r, color.g, color.b); }
QRgb toRgb(Color color) { return qRgb(color.r, color.g, color.b); }

Qt::PenStyle toQt(PenStyle style) {
    switch (style) {
        case PenStyle::Dot:
            return Qt::DotLine;
        case PenStyle::DashDotDot:
            return Qt::DashDotDotLine;
        case PenStyle::Solid:
            break;
    }
    return Qt::SolidLine;
}

}  // namespace

QtSurface::QtSurface(double widthTwips, double heightTwips) : m_widthTwips(widthTwips), m_heightTwips(heightTwips) {
    const QSize logical(static_cast<int>(std::lround(widthTwips / kTwipsPerPixel)),
                        static_cast<int>(std::lround(heightTwips / kTwipsPerPixel)));
    setDeviceGeometry(logical, 1);
}

QtSurface::~QtSurface() { endPainting(); }

void QtSurface::setDeviceGeometry(QSize logicalPixels, qreal devicePixelRatio) {
    const QSize device(std::max(1, static_cast<int>(std::lround(logicalPixels.width() * devicePixelRatio))),
                       std::max(1, static_cast<int>(std::lround(logicalPixels.height() * devicePixelRatio))));
    if (!m_image.isNull() && device == m_image.size() && devicePixelRatio == m_ratio) return;
    endPainting();
    QImage image(device, QImage::Format_RGB32);
    if (m_image.isNull()) {
        image.fill(toQColor(m_background));
    } else {
        image = m_image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    m_image = std::move(image);
    m_ratio = devicePixelRatio;
    m_sprites.clear();
    m_layers.clear();
    updateScale();
}

void QtSurface::setLogicalSize(double widthTwips, double heightTwips) {
    m_widthTwips = widthTwips;
    m_heightTwips = heightTwips;
    m_layers.clear();
    updateScale();
}

void QtSurface::updateScale() {
    m_scaleX = m_widthTwips > 0 ? m_image.width() / m_widthTwips : 1;
    m_scaleY = m_heightTwips > 0 ? m_image.height() / m_heightTwips : 1;
}

const QImage& QtSurface::image() {
    endPainting();
    return m_image;
}

int QtSurface::penDevicePixels() const { return std::max(1, static_cast<int>(std::lround(m_penPixels * m_ratio))); }

QPainter& QtSurface::painter(Color color) {
    if (!m_painter.isActive()) {
        m_painter.begin(&target());
        // Device pixels throughout: the scale is ours, not the image's ratio.
        m_painter.resetTransform();
        m_painter.scale(1 / m_ratio, 1 / m_ratio);
        // A logical pixel is a block of ratio x ratio device pixels. Qt centres a pen on the point,
        // so without this shift a line at logical row 20 would cover device rows 39-40 instead of
        // the block 40-41, a device pixel off the pixel writer's lines and cut at the top edge.
        m_painter.translate((m_ratio - 1) / 2, (m_ratio - 1) / 2);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setBrush(Qt::NoBrush);
    }
    // Pens are kept: making one allocates, and a frame sets a dozen.
    const PenKey key{toRgb(color), penDevicePixels(), static_cast<int>(m_penStyle)};
    auto found = m_pens.find(key);
    if (found == m_pens.end()) {
        if (m_pens.size() >= 64) m_pens.clear();
        found =
            m_pens.emplace(key, QPen(toQColor(color), key.width, toQt(m_penStyle), Qt::FlatCap, Qt::MiterJoin)).first;
    }
    m_painter.setPen(found->second);
    return m_painter;
}

void QtSurface::endPainting() {
    if (m_painter.isActive()) m_painter.end();
}

void QtSurface::Clear(Color background) {
    endPainting();
    m_background = background;
    m_image.fill(toQColor(background));
}

void QtSurface::SetPen(int widthPixels, PenStyle style) {
    m_penPixels = std::max(1, widthPixels);
    m_penStyle = style;
}

void QtSurface::Point(double x, double y, Color color) {
    const QPointF centre = toDevice(x, y);
    PixelRaster(target()).polyline(&centre, 1, penDevicePixels(), toRgb(color));
}

void QtSurface::Line(double x1, double y1, double x2, double y2, Color color) {
    painter(color).drawLine(toDevice(x1, y1), toDevice(x2, y2));
}

void QtSurface::Polyline(const std::vector<PointF>& points, Color color) {
    m_devicePoints.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) m_devicePoints[i] = toDevice(points[i].x, points[i].y);
    const int count = static_cast<int>(m_devicePoints.size());
    if (m_penStyle == PenStyle::Solid) {
        PixelRaster(target()).polyline(m_devicePoints.data(), count, penDevicePixels(), toRgb(color));
        return;
    }
    painter(color).drawPolyline(m_devicePoints.data(), count);
}

void QtSurface::Circle(double x, double y, double radius, Color color) {
    painter(color).drawEllipse(toDevice(x, y), radius * m_scaleX, radius * m_scaleY);
}

void QtSurface::Dots(const std::vector<PointF>& centres, double radius, Color color) {
    const std::vector<QPoint>& offsets = sprite(radius * m_scaleX, penDevicePixels());
    m_devicePoints.resize(centres.size());
    for (std::size_t i = 0; i < centres.size(); ++i) m_devicePoints[i] = toDevice(centres[i].x, centres[i].y);
    PixelRaster(target()).stamp(offsets, m_devicePoints.data(), static_cast<int>(m_devicePoints.size()), toRgb(color));
}

const std::vector<QPoint>& QtSurface::sprite(double radiusDevice, int penDevice) {
    // Keyed by the radius in 1/16 device pixel, which is far finer than any visible difference.
    const std::pair<int, int> key(static_cast<int>(std::lround(radiusDevice * 16)), penDevice);
    auto found = m_sprites.find(key);
    if (found != m_sprites.end()) return found->second;
    const int half = static_cast<int>(std::ceil(radiusDevice)) + penDevice + 1;
    QImage stamp(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32);
    stamp.fill(Qt::transparent);
    {
        QPainter painter(&stamp);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, penDevice, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(half, half), radiusDevice, radiusDevice);
    }
    std::vector<QPoint> offsets;
    for (int y = 0; y < stamp.height(); ++y)
        for (int x = 0; x < stamp.width(); ++x)
            if (qAlpha(stamp.pixel(x, y)) > 0) offsets.emplace_back(x - half, y - half);
    return m_sprites.emplace(key, std::move(offsets)).first->second;
}

void QtSurface::BeginLayer(std::uint64_t key) {
    endPainting();
    if (m_layerImage.size() != m_image.size()) m_layerImage = QImage(m_image.size(), QImage::Format_ARGB32);
    m_layerImage.fill(Qt::transparent);
    m_layerKey = key;
}

void QtSurface::EndLayer() {
    if (!m_layerKey) return;
    endPainting();
    // Nothing is antialiased, so a drawn pixel is opaque and the layer is a list of pixels: a
    // few thousand for the graticule, set again in microseconds instead of hundreds of dotted lines.
    std::vector<LayerPixel>& pixels = m_layers[*m_layerKey];
    pixels.clear();
    const std::ptrdiff_t stride = m_image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb));
    for (int y = 0; y < m_layerImage.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(m_layerImage.constScanLine(y));
        for (int x = 0; x < m_layerImage.width(); ++x)
            if (qAlpha(row[x]) != 0) pixels.push_back({y * stride + x, row[x] | 0xff000000u});
    }
    const std::uint64_t key = *m_layerKey;
    m_layerKey.reset();
    DrawLayer(key);
}

bool QtSurface::DrawLayer(std::uint64_t key) {
    auto found = m_layers.find(key);
    if (found == m_layers.end() || m_layerKey) return false;
    endPainting();
    auto* bits = reinterpret_cast<QRgb*>(m_image.bits());
    for (const LayerPixel& pixel : found->second) bits[pixel.index] = pixel.color;
    return true;
}

void QtSurface::Commit() {
    endPainting();
    if (m_repaint) m_repaint();
}

}  // namespace quarnix
