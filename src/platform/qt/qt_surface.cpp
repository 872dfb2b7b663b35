#include "platform/qt/qt_surface.h"

#include <QPen>
#include <algorithm>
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
    resetTiles();
    updateScale();
}

void QtSurface::resetTiles() {
    m_tilesX = (m_image.width() + kTilePixels - 1) / kTilePixels;
    m_tilesY = (m_image.height() + kTilePixels - 1) / kTilePixels;
    // The picture is new (or scaled): all of it counts as drawn on and changed.
    m_drawn.assign(static_cast<std::size_t>(m_tilesX) * static_cast<std::size_t>(m_tilesY), kDrawnAnyhow);
    m_damaged.assign(m_drawn.size(), 1);
    m_layerInImage.reset();
    forgetRecordedPixels();
    m_log.spoil();
}

void QtSurface::setLogicalSize(double widthTwips, double heightTwips) {
    m_widthTwips = widthTwips;
    m_heightTwips = heightTwips;
    m_layers.clear();
    // The kept layer's pixels are no longer known; the next Clear empties everything.
    m_layerInImage.reset();
    std::fill(m_drawn.begin(), m_drawn.end(), kDrawnAnyhow);
    m_log.spoil();
    updateScale();
}

void QtSurface::updateScale() {
    m_scaleX = m_widthTwips > 0 ? m_image.width() / m_widthTwips : 1;
    m_scaleY = m_heightTwips > 0 ? m_image.height() / m_heightTwips : 1;
}

const QImage& QtSurface::image() {
    endPainting();
    stopRepeating();
    settleClear();
    return m_image;
}

QRegion QtSurface::takeDamage() {
    stopRepeating();
    settleClear();
    QRegion region;
    const double ratio = m_ratio > 0 ? m_ratio : 1;
    const auto add = [&](int ty, int first, int end) {
        const QRect device(first * kTilePixels, ty * kTilePixels, (end - first) * kTilePixels, kTilePixels);
        const int left = static_cast<int>(std::floor(device.left() / ratio));
        const int top = static_cast<int>(std::floor(device.top() / ratio));
        const int right = static_cast<int>(std::ceil((device.right() + 1) / ratio));
        const int bottom = static_cast<int>(std::ceil((device.bottom() + 1) / ratio));
        region += QRect(left, top, right - left, bottom - top);
    };
    for (int ty = 0; ty < m_tilesY; ++ty) {
        // Runs of changed tiles in a row make one rectangle each, runs a few tiles apart one
        // together: each rectangle costs the window a copy and the display a request of its own,
        // and a spectrum's peaks would otherwise make dozens a row.
        int first = -1;
        int end = -1;
        for (int tx = 0; tx < m_tilesX; ++tx) {
            if (!m_damaged[static_cast<std::size_t>(ty * m_tilesX + tx)]) continue;
            if (first >= 0 && tx - end > kJoinedGapTiles) {
                add(ty, first, end);
                first = -1;
            }
            if (first < 0) first = tx;
            end = tx + 1;
        }
        if (first >= 0) add(ty, first, end);
    }
    std::fill(m_damaged.begin(), m_damaged.end(), 0);
    return region;
}

void QtSurface::touch(const QRect& device, std::uint8_t how) {
    if (m_layerKey) return;
    if (!m_recording) how = kDrawnAnyhow;
    // In tiles, clamped to the picture: a trace's every segment comes here, so no QRect arithmetic.
    const int left = std::max(device.left(), 0);
    const int top = std::max(device.top(), 0);
    const int right = std::min(device.right(), m_image.width() - 1);
    const int bottom = std::min(device.bottom(), m_image.height() - 1);
    if (left > right || top > bottom) return;
    for (int ty = top / kTilePixels; ty <= bottom / kTilePixels; ++ty) {
        for (int tx = left / kTilePixels; tx <= right / kTilePixels; ++tx) {
            const auto tile = static_cast<std::size_t>(ty * m_tilesX + tx);
            m_drawn[tile] = std::max(m_drawn[tile], how);
            m_damaged[tile] = 1;
            if (m_log.logging()) m_log.noteTile(static_cast<int>(tile));
        }
    }
}

void QtSurface::touchAll() {
    if (m_layerKey) return;
    m_log.spoil();
    std::fill(m_drawn.begin(), m_drawn.end(), kDrawnAnyhow);
    std::fill(m_damaged.begin(), m_damaged.end(), 1);
}

PixelRaster QtSurface::raster() {
    if (m_layerKey) return PixelRaster(m_layerImage);
    if (m_recording && m_recorded.size() > kMostRecordedPixels) {
        // Persistence draws record upon record without a Clear: past this many pixels, emptying
        // the tiles whole is cheaper than putting every pixel back.
        for (std::uint8_t& drawn : m_drawn)
            if (drawn == kDrawnPixels) drawn = kDrawnAnyhow;
        m_recorded.clear();
        m_recording = false;
        m_log.spoil();
    }
    return PixelRaster(m_image, m_recording ? &m_recorded : nullptr);
}

void QtSurface::forgetRecordedPixels() {
    m_recorded.clear();
    m_recording = true;
}

void QtSurface::fillTile(int tile, QRgb color) {
    const int x0 = (tile % m_tilesX) * kTilePixels;
    const int y0 = (tile / m_tilesX) * kTilePixels;
    const int x1 = std::min(x0 + kTilePixels, m_image.width());
    const int y1 = std::min(y0 + kTilePixels, m_image.height());
    // One detach check for the tile, not one per row as scanLine() makes.
    auto* bits = reinterpret_cast<QRgb*>(m_image.bits());
    const std::ptrdiff_t stride = m_image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb));
    for (int y = y0; y < y1; ++y) std::fill(bits + y * stride + x0, bits + y * stride + x1, color);
}

void QtSurface::settleClear(std::optional<std::uint64_t> nextLayer) {
    if (!m_clearPending) return;
    m_clearPending = false;
    endPainting();
    const Color background = m_pendingBackground;
    const bool sameBackground = toRgb(background) == toRgb(m_background);
    // Partly: the rest of the image already is the background with the layer about to be drawn.
    const bool partly = sameBackground && m_layerInImage == nextLayer;
    m_background = background;
    if (!partly) {
        m_image.fill(toQColor(background));
        std::fill(m_drawn.begin(), m_drawn.end(), kNotDrawn);
        std::fill(m_damaged.begin(), m_damaged.end(), 1);
        m_layerInImage.reset();
        forgetRecordedPixels();
        m_log.reset(m_drawn.size());
        return;
    }
    const QRgb color = toRgb(background);
    // Pixels the raster recorded go back to what lay under them, one by one: a thin trace touches
    // a few thousand pixels but whole rows of tiles.
    putBack(0);
    forgetRecordedPixels();
    m_log.reset(m_drawn.size());
    m_emptiedTiles.clear();
    for (std::size_t tile = 0; tile < m_drawn.size(); ++tile) {
        if (m_drawn[tile] == kNotDrawn) continue;
        if (m_drawn[tile] == kDrawnAnyhow) {
            fillTile(static_cast<int>(tile), color);
            m_emptiedTiles.push_back(static_cast<int>(tile));
        }
        m_drawn[tile] = kNotDrawn;
        m_damaged[tile] = 1;
    }
    // Elsewhere the layer about to be drawn is still in the image.
    m_layerOnlyInEmptied = nextLayer.has_value();
}

void QtSurface::putBack(std::size_t from) {
    // Latest first, so a pixel set twice (CH2 over CH1) ends with what it had before the first; the
    // colour kept with each spares a read of a second picture for every pixel of a tall peak.
    auto* bits = reinterpret_cast<QRgb*>(m_image.bits());
    // The pixels of a tall peak lie a row apart, each in a line of its own that is long out of the
    // cache at 25 frames a second: asked for a few pixels ahead, their misses overlap.
    constexpr std::size_t kAhead = 16;
    for (std::size_t k = m_recorded.size(); k-- > from;) {
        if (k >= from + kAhead) __builtin_prefetch(bits + m_recorded[k - kAhead].index, 1);
        bits[m_recorded[k].index] = m_recorded[k].was;
    }
    m_recorded.resize(from);
}

bool QtSurface::keptFromLastFrame(const DrawCallLog::Key& key) {
    if (m_log.keep(key)) return true;
    stopRepeating();
    settleClear();
    m_log.add(key);
    return false;
}

void QtSurface::stopRepeating() {
    if (!m_log.repeating()) return;
    if (m_log.kept() == 0) {
        // Nothing of the last frame is repeated: the Clear is carried out as any other.
        m_log.endRepeat();
        m_clearPending = true;
        m_pendingBackground = m_background;
        return;
    }
    putBack(m_log.keptRecordedEnd());
    for (const DrawCallLog::Call& call : m_log.unkept())
        for (int tile : call.tiles) m_damaged[static_cast<std::size_t>(tile)] = 1;
    m_log.endRepeat();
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
    stopRepeating();
    // All drawn since the last Clear can be put back pixel by pixel: the next frame may begin as
    // this one did, and keep those pixels.
    if (!m_clearPending && !m_layerKey && m_log.usable() && toRgb(background) == toRgb(m_background)) {
        m_log.beginRepeat();
        return;
    }
    // Carried out by the next drawing, which tells whether the kept layer comes back at once.
    m_clearPending = true;
    m_pendingBackground = background;
}

void QtSurface::SetPen(int widthPixels, PenStyle style) {
    m_penPixels = std::max(1, widthPixels);
    m_penStyle = style;
}

namespace {

// The device pixels a pen of this width can reach around the box of these points.
QRect reach(QPointF a, QPointF b, int pen) {
    const int margin = pen + 2;
    const int left = PixelFloor(std::min(a.x(), b.x())) - margin;
    const int top = PixelFloor(std::min(a.y(), b.y())) - margin;
    const int right = PixelCeil(std::max(a.x(), b.x())) + margin;
    const int bottom = PixelCeil(std::max(a.y(), b.y())) + margin;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

DrawCallLog::Key QtSurface::callKey(DrawCallLog::Kind kind, Color color, std::span<const PointF> points,
                                    double radius) const {
    return DrawCallLog::Key{{kind, color, m_penPixels, m_penStyle, radius, 0}, points};
}

void QtSurface::paintedCall() {
    if (m_layerKey) return;
    stopRepeating();
    settleClear();
    // A painter's pixels are not recorded, so no later frame can take them back one by one.
    m_log.spoil();
}

void QtSurface::finishCall() {
    if (!m_layerKey) m_log.finish(m_recorded.size());
}

void QtSurface::Point(double x, double y, Color color) {
    const PointF at{x, y};
    if (!m_layerKey && keptFromLastFrame(callKey(DrawCallLog::Kind::Point, color, {&at, 1}))) return;
    const QPointF centre = toDevice(x, y);
    touch(reach(centre, centre, penDevicePixels()), kDrawnPixels);
    raster().polyline(&centre, 1, penDevicePixels(), toRgb(color));
    finishCall();
}

void QtSurface::Line(double x1, double y1, double x2, double y2, Color color) {
    const QPointF from = toDevice(x1, y1);
    const QPointF to = toDevice(x2, y2);
    // Solid lines (the level markers, a dozen a frame) go straight into the pixels as the traces
    // do; a painter begun on the image for them costs more than the lines.
    if (m_penStyle == PenStyle::Solid) {
        const PointF ends[] = {{x1, y1}, {x2, y2}};
        if (!m_layerKey && keptFromLastFrame(callKey(DrawCallLog::Kind::Line, color, ends))) return;
        touch(reach(from, to, penDevicePixels()), kDrawnPixels);
        const QPointF deviceEnds[] = {from, to};
        raster().polyline(deviceEnds, 2, penDevicePixels(), toRgb(color));
        finishCall();
        return;
    }
    paintedCall();
    touch(reach(from, to, penDevicePixels()));
    painter(color).drawLine(from, to);
}

void QtSurface::Polyline(const std::vector<PointF>& points, Color color) {
    const bool solid = m_penStyle == PenStyle::Solid;
    if (!solid) {
        paintedCall();
    } else if (!m_layerKey && keptFromLastFrame(callKey(DrawCallLog::Kind::Polyline, color, points))) {
        return;
    }
    m_devicePoints.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) m_devicePoints[i] = toDevice(points[i].x, points[i].y);
    const int count = static_cast<int>(m_devicePoints.size());
    const int pen = penDevicePixels();
    const std::uint8_t how = solid ? kDrawnPixels : kDrawnAnyhow;
    for (int i = 0; i < count; ++i) touch(reach(m_devicePoints[i > 0 ? i - 1 : 0], m_devicePoints[i], pen), how);
    if (solid) {
        raster().polyline(m_devicePoints.data(), count, penDevicePixels(), toRgb(color));
        finishCall();
        return;
    }
    painter(color).drawPolyline(m_devicePoints.data(), count);
}

void QtSurface::Circle(double x, double y, double radius, Color color) {
    paintedCall();
    const QPointF centre = toDevice(x, y);
    const QPointF half(std::abs(radius * m_scaleX), std::abs(radius * m_scaleY));
    touch(reach(centre - half, centre + half, penDevicePixels()));
    painter(color).drawEllipse(centre, radius * m_scaleX, radius * m_scaleY);
}

void QtSurface::Dots(const std::vector<PointF>& centres, double radius, Color color) {
    if (!m_layerKey && keptFromLastFrame(callKey(DrawCallLog::Kind::Dots, color, centres, radius))) return;
    const std::vector<QPoint>& offsets = sprite(radius * m_scaleX, penDevicePixels());
    m_devicePoints.resize(centres.size());
    const double extent = std::abs(radius * m_scaleX);
    const QPointF half(extent, extent);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        m_devicePoints[i] = toDevice(centres[i].x, centres[i].y);
        touch(reach(m_devicePoints[i] - half, m_devicePoints[i] + half, penDevicePixels()), kDrawnPixels);
    }
    raster().stamp(offsets, m_devicePoints.data(), static_cast<int>(m_devicePoints.size()), toRgb(color));
    finishCall();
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
    // A Clear before the layer is carried out when the finished layer is drawn.
    if (m_layerImage.size() != m_image.size()) m_layerImage = QImage(m_image.size(), QImage::Format_ARGB32);
    // The painter undoes the image's ratio (see painter()); a layer without the same ratio would
    // be drawn at 1/ratio of its size, into the top-left corner.
    m_layerImage.setDevicePixelRatio(m_ratio);
    m_layerImage.fill(Qt::transparent);
    m_layerKey = key;
}

void QtSurface::EndLayer() {
    if (!m_layerKey) return;
    endPainting();
    // Nothing is antialiased, so a drawn pixel is opaque and the layer is a list of pixels: a
    // few thousand for the graticule, set again in microseconds instead of hundreds of dotted lines.
    Layer& layer = m_layers[*m_layerKey];
    std::vector<LayerPixel>& pixels = layer.pixels;
    pixels.clear();
    const std::ptrdiff_t stride = m_image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb));
    for (int y = 0; y < m_layerImage.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(m_layerImage.constScanLine(y));
        const int tileRow = (y / kTilePixels) * m_tilesX;
        for (int x = 0; x < m_layerImage.width(); ++x)
            if (qAlpha(row[x]) != 0)
                pixels.push_back({y * stride + x, tileRow + x / kTilePixels, row[x] | 0xff000000u});
    }
    std::stable_sort(pixels.begin(), pixels.end(),
                     [](const LayerPixel& a, const LayerPixel& b) { return a.tile < b.tile; });
    layer.tileStart.assign(m_drawn.size() + 1, 0);
    for (const LayerPixel& pixel : pixels) ++layer.tileStart[static_cast<std::size_t>(pixel.tile) + 1];
    for (std::size_t tile = 1; tile < layer.tileStart.size(); ++tile)
        layer.tileStart[tile] += layer.tileStart[tile - 1];
    const std::uint64_t key = *m_layerKey;
    m_layerKey.reset();
    DrawLayer(key);
}

bool QtSurface::DrawLayer(std::uint64_t key) {
    auto found = m_layers.find(key);
    if (found == m_layers.end() || m_layerKey) return false;
    const DrawCallLog::Key call{{DrawCallLog::Kind::Layer, {}, 0, PenStyle::Solid, 0, key}, {}};
    if (m_log.keep(call)) return true;
    stopRepeating();
    endPainting();
    m_layerOnlyInEmptied = false;
    settleClear(key);
    // Only as a frame's first call: put over drawing, it could not be taken back pixel by pixel.
    if (m_log.count() == 0)
        m_log.add(call);
    else
        m_log.spoil();
    const bool imageIsPlain = !m_layerInImage && std::none_of(m_drawn.begin(), m_drawn.end(), [](auto d) { return d; });
    auto* bits = reinterpret_cast<QRgb*>(m_image.bits());
    const Layer& layer = found->second;
    auto put = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const LayerPixel& pixel = layer.pixels[i];
            if (bits[pixel.index] == pixel.color) continue;
            bits[pixel.index] = pixel.color;
            m_damaged[static_cast<std::size_t>(pixel.tile)] = 1;
        }
    };
    if (m_layerOnlyInEmptied) {
        for (int tile : m_emptiedTiles)
            put(layer.tileStart[static_cast<std::size_t>(tile)], layer.tileStart[static_cast<std::size_t>(tile) + 1]);
        m_layerOnlyInEmptied = false;
    } else {
        put(0, layer.pixels.size());
    }
    if (m_layerInImage == key) return true;
    if (imageIsPlain) {
        m_layerInImage = key;
    } else {
        // Another layer over a drawn picture: nothing outside the drawn tiles is known any more.
        m_layerInImage.reset();
        touchAll();
    }
    return true;
}

void QtSurface::Commit() {
    endPainting();
    stopRepeating();
    settleClear();
    if (m_repaint) m_repaint();
}

}  // namespace quarnix
