/*
 * Composes a finished picture around an already drawn plot and encodes it as PNG. The caller gets
 * a surface sized for the figure, draws the plot on it and hands it back for encoding. The strip's
 * wrapped text is measured first, because it decides the picture's height. The plot, its marks and
 * its border are then painted in device pixels; after that the painter is scaled, and axes, key,
 * levels and strip follow in logical units.
 */
#include "platform/qt/qt_picture_encoder.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/qt/qt_surface.h"

namespace quarnix {

namespace {

// In the figure's logical pixels.
constexpr double kTick = 5;
// Also the padding at each side of a level's text, and three times over the space between key
// entries.
constexpr double kGap = 4;
constexpr double kAxisBand = 44;  // the bottom axis's numbers and title
constexpr double kStripMargin = 8;
constexpr double kSwatch = 22;

QColor toColor(Color color) { return QColor(color.r, color.g, color.b); }

QRectF markRect(const PictureMark& mark, double scaleX, double scaleY, QPointF origin) {
    // Never thinner than a logical pixel of the figure, as on screen.
    const double width = std::max(mark.width * scaleX, 1.0);
    const double height = std::max(mark.height * scaleY, 1.0);
    return QRectF(origin.x() + std::floor(mark.left * scaleX), origin.y() + std::floor(mark.top * scaleY),
                  std::round(width), std::round(height));
}

// Draws what surrounds the plot, in logical units. The painter must already be scaled by the pixel
// ratio and have the figure's font set, since the layout is taken from its font metrics. Both the
// painter and the figure are held by reference and must outlive this object.
class FigurePainter {
public:
    FigurePainter(QPainter& painter, const Figure& figure) : m_painter(painter), m_figure(figure) {
        // The plot's rectangle is in logical units, but the figure's width counts device pixels,
        // which is why the width is divided by the pixel ratio wherever it is used below.
        m_plot = QRectF(figure.plotLeft, figure.plotTop, figure.plotWidth, figure.plotHeight);
    }

    void axes() {
        verticalAxis(m_figure.left, true);
        verticalAxis(m_figure.right, false);
        const FigureAxis& bottom = m_figure.bottom;
        m_painter.setPen(toColor(bottom.color));
        const double lineHeight = m_painter.fontMetrics().height();
        for (const FigureTick& tick : bottom.ticks) {
            // A tick's position is a fraction of the plot's width: 0.5 on a plot 600 wide starting
            // at 50 gives x = 350.
            const double x = m_plot.left() + tick.at * m_plot.width();
            m_painter.drawLine(QPointF(x, m_plot.bottom()), QPointF(x, m_plot.bottom() + kTick));
            // The box reaches 60 to each side of the tick, so the number is centred under it.
            m_painter.drawText(QRectF(x - 60, m_plot.bottom() + kTick + 1, 120, lineHeight), Qt::AlignCenter,
                               QString::fromStdString(tick.text));
        }
        if (!bottom.ticks.empty())
            m_painter.drawText(
                QRectF(m_plot.left(), m_plot.bottom() + kTick + lineHeight + 2, m_plot.width(), lineHeight),
                Qt::AlignCenter, QString::fromStdString(bottom.title));
    }

    void key() {
        double x = m_plot.left();
        // The key is a single row whose text ends 8 above the plot; it does not wrap.
        const double y = m_plot.top() - m_painter.fontMetrics().height() - 8;
        const double lineHeight = m_painter.fontMetrics().height();
        for (const FigureLabel& entry : m_figure.key) {
            m_painter.fillRect(QRectF(x, y + lineHeight / 2 - 1.5, kSwatch, 3), toColor(entry.color));
            x += kSwatch + kGap;
            const QString text = QString::fromStdString(entry.text);
            m_painter.setPen(Qt::black);
            // Drawing at a point sets the baseline, so the ascent is added to bring the top of the
            // text to y.
            m_painter.drawText(QPointF(x, y + m_painter.fontMetrics().ascent()), text);
            // A text 50 wide moves the next entry on by 22 + 4 + 50 + 12 = 88.
            x += m_painter.fontMetrics().horizontalAdvance(text) + 3 * kGap;
        }
    }

    // Just right of the plot's own level markers, on a light ground so that traces do not hide it;
    // levels that meet (both channels' zero at the centre) go side by side.
    void levels() {
        const QFontMetricsF metrics(m_painter.font());
        std::vector<QRectF> placed;
        for (const FigureLabel& level : m_figure.levels) {
            const QString text = QString::fromStdString(level.text);
            // Fractions run downwards from the top of the plot: 0 is the upper edge and 1 the
            // lower.
            const double y = m_plot.top() + level.at * m_plot.height();
            QRectF box(m_plot.left() + 0.03 * m_plot.width(), y - metrics.height() / 2,
                       metrics.horizontalAdvance(text) + 2 * kGap, metrics.height());
            // A box that overlaps one already placed moves to its right: if that one ends at 60,
            // the new one starts at 64. The order of the levels therefore decides which stays at
            // the left.
            for (const QRectF& other : placed)
                if (other.intersects(box)) box.moveLeft(other.right() + kGap);
            placed.push_back(box);
            m_painter.fillRect(box, QColor(255, 255, 255, 210));
            m_painter.setPen(toColor(level.color));
            m_painter.drawText(box, Qt::AlignCenter, text);
        }
    }

    void strip(double top) {
        m_painter.setPen(QColor(160, 160, 160));
        m_painter.drawLine(QPointF(0, top), QPointF(m_figure.width / m_figure.pixelRatio, top));
        m_painter.setPen(Qt::black);
        QStringList lines;
        for (const std::string& line : m_figure.strip) lines << QString::fromStdString(line);
        m_painter.drawText(stripArea(top), Qt::TextWordWrap, lines.join(QLatin1Char('\n')));
    }

    // The height is practically unlimited, so only the width wraps the text. FigureImage measures
    // with the same width; if the two differed, the picture's height would no longer fit the text.
    QRectF stripArea(double top) const {
        return QRectF(kStripMargin, top + kStripMargin, m_figure.width / m_figure.pixelRatio - 2 * kStripMargin, 1e6);
    }

private:
    void verticalAxis(const FigureAxis& axis, bool onLeft) {
        if (axis.ticks.empty()) return;
        m_painter.setPen(toColor(axis.color));
        const double lineHeight = m_painter.fontMetrics().height();
        const double edge = onLeft ? m_plot.left() : m_plot.right();
        const double outward = onLeft ? -1 : 1;
        // The space between the plot and the picture's edge on this side, shared by ticks, numbers
        // and title.
        const double band = onLeft ? m_plot.left() : m_figure.width / m_figure.pixelRatio - m_plot.right();
        for (const FigureTick& tick : axis.ticks) {
            const double y = m_plot.top() + tick.at * m_plot.height();
            m_painter.drawLine(QPointF(edge, y), QPointF(edge + outward * kTick, y));
            // The numbers leave one line height at the outer edge for the title. On the left, with
            // a band of 60 and a line height of 14, they get 16 to 53, and the tick starts at 55.
            const QRectF room =
                onLeft ? QRectF(lineHeight + 2, y - lineHeight / 2, band - lineHeight - kTick - 4, lineHeight)
                       : QRectF(edge + kTick + 3, y - lineHeight / 2, band - lineHeight - kTick - 4, lineHeight);
            m_painter.drawText(room, (onLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                               QString::fromStdString(tick.text));
        }
        // The title runs up the outer edge.
        m_painter.save();
        const double x = onLeft ? 2 : m_figure.width / m_figure.pixelRatio - 2 - lineHeight;
        // After the turn, x runs up the page from the plot's bottom and y runs to the right, so a
        // box as wide as the plot is high centres the title along the axis. Save and restore keep
        // the turn from affecting later drawing.
        m_painter.translate(x, m_plot.bottom());
        m_painter.rotate(-90);
        m_painter.drawText(QRectF(0, 0, m_plot.height(), lineHeight), Qt::AlignCenter,
                           QString::fromStdString(axis.title));
        m_painter.restore();
    }

    QPainter& m_painter;
    const Figure& m_figure;
    QRectF m_plot;
};

// Measuring and painting both use this font, so the strip wraps alike in both.
QFont figureFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(9);
    return font;
}

}  // namespace

QImage FigureImage(const QImage& plot, double logicalWidth, double logicalHeight, const Figure& figure) {
    const double ratio = figure.pixelRatio;
    const QFont font = figureFont();
    const QFontMetricsF metrics(font);
    const double stripTop = figure.plotTop + figure.plotHeight + kAxisBand;
    QStringList lines;
    for (const std::string& line : figure.strip) lines << QString::fromStdString(line);
    const QRectF textArea(kStripMargin, 0, figure.width / ratio - 2 * kStripMargin, 1e6);
    const double stripHeight = metrics.boundingRect(textArea, Qt::TextWordWrap, lines.join(QLatin1Char('\n'))).height();
    // Margins above and below the text are included. A strip starting at 400 with text 30 high
    // needs 446 logical units, or 892 pixels at ratio 2.
    const int height = static_cast<int>(std::ceil((stripTop + stripHeight + 2 * kStripMargin) * ratio));

    QImage picture(figure.width, height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // The plot and its marks in device pixels, so nothing is resampled.
    QImage plotPixels = plot;
    // With its own ratio left on, the image would be drawn smaller by that factor. Only the copy
    // is changed.
    plotPixels.setDevicePixelRatio(1);
    // Rounded to whole pixels, since a fractional origin such as 45 * 1.5 = 67.5 would not fall on
    // the pixel grid.
    const QPointF origin(std::round(figure.plotLeft * ratio), std::round(figure.plotTop * ratio));
    painter.drawImage(origin, plotPixels);
    // A plot 1200 pixels wide for 600 logical units gives a scale of 2. A width of zero falls back
    // to 1 and avoids the division.
    const double scaleX = logicalWidth > 0 ? plot.width() / logicalWidth : 1;
    const double scaleY = logicalHeight > 0 ? plot.height() / logicalHeight : 1;
    for (const PictureMark& mark : figure.marks)
        painter.fillRect(markRect(mark, scaleX, scaleY, origin), toColor(mark.color));
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(QRectF(origin - QPointF(0.5, 0.5), QSizeF(plot.width(), plot.height())));

    // Everything before this is placed in device pixels and everything after it in logical units,
    // so drawing must not move across this line.
    painter.scale(ratio, ratio);
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing);
    FigurePainter around(painter, figure);
    around.axes();
    around.key();
    around.levels();
    around.strip(stripTop);
    painter.end();
    // The strip's words also go into the image as text, which Qt's PNG writer stores in the file.
    picture.setText(QStringLiteral("Description"), lines.join(QLatin1Char('\n')));
    return picture;
}

std::unique_ptr<Surface> QtPictureEncoder::CreateSurface(const Figure& figure, double logicalWidth,
                                                         double logicalHeight) {
    auto surface = std::make_unique<QtSurface>(logicalWidth, logicalHeight);
    surface->setDeviceGeometry(QSize(figure.plotWidth, figure.plotHeight), figure.pixelRatio);
    return surface;
}

// Accepts only a QtSurface, as CreateSurface makes; any other surface, or a failed PNG save, gives
// nothing. The returned string holds binary data and may contain zero bytes.
std::optional<std::string> QtPictureEncoder::EncodeFigure(Surface& surface, const Figure& figure) {
    auto* qtSurface = dynamic_cast<QtSurface*>(&surface);
    if (!qtSurface) return std::nullopt;
    const QImage picture = FigureImage(qtSurface->image(), surface.Width(), surface.Height(), figure);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return std::nullopt;
    return bytes.toStdString();
}

}  // namespace quarnix
