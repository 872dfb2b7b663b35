#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRegion>
#include <QSize>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/qt/draw_call_log.h"
#include "platform/qt/pixel_raster.h"
#include "platform/surface.h"

namespace quarnix {

// The retained drawing surface of a picture box: a QImage in device pixels (crisp on HiDPI screens)
// onto which logical twips are scaled. Pen widths are logical pixels, so a line looks equally bold
// at any device pixel ratio. Solid polylines and dots are written straight into the image (see
// PixelRaster), other drawing goes through one QPainter that stays open until Commit.
//
// Only what changed reaches the screen: the image is kept in tiles, each drawing marks the tiles
// it touches, Clear empties only the tiles drawn on since the previous Clear (the kept layer is
// put back into them), and a repaint covers only the tiles changed since the last one. A trace
// frame then moves a few strips of pixels instead of the whole picture, twice. A frame that begins
// with the calls of the last one keeps their pixels (see DrawCallLog) and redraws only from where
// it departs from it.
class QtSurface : public Surface {
public:
    // Size in twips; the image starts at 15 twips a pixel and ratio 1 until its widget sizes it.
    QtSurface(double widthTwips, double heightTwips);
    ~QtSurface() override;

    // The widget's size in logical pixels and its device pixel ratio. A change keeps the old
    // picture, scaled, until the next drawing replaces it.
    void setDeviceGeometry(QSize logicalPixels, qreal devicePixelRatio);
    void setLogicalSize(double widthTwips, double heightTwips);
    // Called by Commit; the widget schedules a repaint.
    void setRepaint(std::function<void()> repaint) { m_repaint = std::move(repaint); }
    // The retained image (device pixels, its devicePixelRatio set). Ends any painting in progress.
    const QImage& image();
    // What changed since the previous call, in logical pixels of the widget; then starts afresh.
    QRegion takeDamage();
    qreal devicePixelRatio() const { return m_ratio; }

    double Width() const override { return m_widthTwips; }
    double Height() const override { return m_heightTwips; }
    void Clear(Color background) override;
    void SetPen(int widthPixels, PenStyle style) override;
    void Point(double x, double y, Color color) override;
    void Line(double x1, double y1, double x2, double y2, Color color) override;
    void Polyline(const std::vector<PointF>& points, Color color) override;
    void Circle(double x, double y, double radius, Color color) override;
    void Dots(const std::vector<PointF>& centres, double radius, Color color) override;
    void Commit() override;
    bool DrawLayer(std::uint64_t key) override;
    void BeginLayer(std::uint64_t key) override;
    void EndLayer() override;

private:
    // One opaque pixel of a kept layer: its index in the image's pixels and its colour.
    struct LayerPixel {
        std::ptrdiff_t index;
        int tile;
        QRgb color;
    };
    static constexpr int kTilePixels = 16;
    // Unchanged tiles between two changed ones of a row that are repainted rather than split it.
    static constexpr int kJoinedGapTiles = 2;
    // What a tile has had drawn on it since the last Clear: nothing, only pixels the raster wrote
    // and recorded (put back one by one), or anything (emptied whole).
    static constexpr std::uint8_t kNotDrawn = 0;
    static constexpr std::uint8_t kDrawnPixels = 1;
    static constexpr std::uint8_t kDrawnAnyhow = 2;
    // More recorded pixels than this and they are forgotten: their tiles are emptied whole.
    static constexpr std::size_t kMostRecordedPixels = 1 << 18;
    // Where drawing goes: the image, or the layer being drawn.
    QImage& target() { return m_layerKey ? m_layerImage : m_image; }
    QPointF toDevice(double x, double y) const { return QPointF(x * m_scaleX, y * m_scaleY); }
    int penDevicePixels() const;
    QPainter& painter(Color color);
    void endPainting();
    void updateScale();
    // Carries out a pending Clear before the next drawing. Before the kept layer `nextLayer` only the
    // tiles drawn on are emptied, as the layer puts its own pixels back.
    void settleClear(std::optional<std::uint64_t> nextLayer = std::nullopt);
    void fillTile(int tile, QRgb color);
    // Marks the tiles a drawing in this device rectangle touches (nothing while a layer is drawn);
    // `how` says whether the raster records every pixel of it.
    void touch(const QRect& device, std::uint8_t how = kDrawnAnyhow);
    // The raster for a drawing on the image (recording its pixels) or on the layer being drawn.
    PixelRaster raster();
    void forgetRecordedPixels();
    // Puts the recorded pixels from `from` on back to what lay under them, latest first.
    void putBack(std::size_t from);
    // A drawing call on the image: true when it repeats the last frame's and its pixels are kept;
    // otherwise the frame departs here, a pending Clear is carried out and the call is logged.
    bool keptFromLastFrame(const DrawCallLog::Key& key);
    // Before drawing the image otherwise than through the log, or reading it: the last frame's
    // calls not repeated are undone (all of them through a Clear when none was repeated).
    void stopRepeating();
    DrawCallLog::Key callKey(DrawCallLog::Kind kind, Color color, std::span<const PointF> points,
                             double radius = 0) const;
    // Before a painter's drawing on the image, which no frame can repeat; after a call's drawing.
    void paintedCall();
    void finishCall();
    void touchAll();
    void resetTiles();
    // The pixel offsets of a circle outline of this device radius and pen, drawn once by QPainter.
    const std::vector<QPoint>& sprite(double radiusDevice, int penDevice);

    double m_widthTwips;
    double m_heightTwips;
    qreal m_ratio = 1;
    double m_scaleX = 1;
    double m_scaleY = 1;
    QImage m_image;
    QPainter m_painter;
    int m_penPixels = 1;
    PenStyle m_penStyle = PenStyle::Solid;
    Color m_background = kWindowBackground;
    std::vector<QPointF> m_devicePoints;
    std::map<std::pair<int, int>, std::vector<QPoint>> m_sprites;
    struct PenKey {
        QRgb color;
        int width;
        int style;
        friend auto operator<=>(const PenKey&, const PenKey&) = default;
    };
    std::map<PenKey, QPen> m_pens;
    std::function<void()> m_repaint;
    QImage m_layerImage;
    std::optional<std::uint64_t> m_layerKey;
    // A kept layer's pixels in tile order, and where each tile's pixels begin (one entry more than
    // there are tiles), so that putting the layer back into a few tiles touches only theirs.
    struct Layer {
        std::vector<LayerPixel> pixels;
        std::vector<std::size_t> tileStart;
    };
    std::unordered_map<std::uint64_t, Layer> m_layers;
    // Tiles emptied by the last partial Clear: the only ones the kept layer must be put back into.
    std::vector<int> m_emptiedTiles;
    bool m_layerOnlyInEmptied = false;
    // Tiles drawn on since the last Clear, and tiles changed since the last takeDamage.
    int m_tilesX = 0;
    int m_tilesY = 0;
    std::vector<std::uint8_t> m_drawn;
    std::vector<std::uint8_t> m_damaged;
    // Pixels the raster set on the image since the last Clear, while there are not too many.
    std::vector<PixelRaster::Written> m_recorded;
    bool m_recording = true;
    DrawCallLog m_log;
    // Outside the drawn tiles the image is the background plus, when set, this kept layer.
    std::optional<std::uint64_t> m_layerInImage;
    bool m_clearPending = false;
    Color m_pendingBackground = kWindowBackground;
};

}  // namespace quarnix
