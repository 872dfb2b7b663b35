/*
 * Composes a surface's image, its marks and a strip of text into one picture and encodes it as PNG
 * bytes in memory. The composing function works in two coordinate systems in turn: device pixels
 * for the plot and its marks, then logical pixels for the text below.
 */
#include "platform/qt/qt_picture_encoder.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/qt/qt_surface.h"

namespace quarnix {

namespace {

constexpr int kMargin = 6;  // logical pixels around the strip's text

QRectF markRect(const PictureMark& mark, double scaleX, double scaleY, qreal ratio) {
    // Never thinner than a logical pixel, as on screen.
    const double width = std::max(mark.width * scaleX, ratio);
    const double height = std::max(mark.height * scaleY, ratio);
    // Whole device pixels keep the edges sharp: at scale and ratio 2, left 10.3 becomes 20 (from
    // 20.6) and width 3.3 becomes 7 (from 6.6).
    return QRectF(std::floor(mark.left * scaleX), std::floor(mark.top * scaleY), std::round(width), std::round(height));
}

}  // namespace

QImage PictureWithStrip(const QImage& plot, double logicalWidth, double logicalHeight,
                        const std::vector<PictureMark>& marks, const QStringList& strip) {
    const qreal ratio = plot.devicePixelRatio();
    const QSizeF logical = plot.deviceIndependentSize();
    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    const QString text = strip.join(QLatin1Char('\n'));
    const QRectF textArea(kMargin, 0, logical.width() - 2 * kMargin, 1e6);
    // Measured with the same font, width and wrapping as the drawing below; if they differed, the
    // text could overrun the strip. The huge height leaves only the width to limit it.
    const QRectF needed = metrics.boundingRect(textArea, Qt::TextWordWrap, text);
    // Text 30 units high at ratio 2 needs (30 + 12) * 2 = 84 device pixels.
    const int stripHeight = static_cast<int>(std::ceil((needed.height() + 2 * kMargin) * ratio));

    QImage picture(plot.width(), plot.height() + stripHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // Device pixels for the plot and its marks, so nothing is resampled.
    QImage plotPixels = plot;
    // At its own ratio of 2 the plot would be drawn at half size. Only the copy is changed.
    plotPixels.setDevicePixelRatio(1);
    painter.drawImage(QPoint(0, 0), plotPixels);
    const double scaleX = logicalWidth > 0 ? plot.width() / logicalWidth : 1;
    const double scaleY = logicalHeight > 0 ? plot.height() / logicalHeight : 1;
    for (const PictureMark& mark : marks)
        painter.fillRect(markRect(mark, scaleX, scaleY, ratio), QColor(mark.color.r, mark.color.g, mark.color.b));
    painter.setPen(QColor(160, 160, 160));
    painter.drawLine(QPointF(0, plot.height() + 0.5), QPointF(plot.width(), plot.height() + 0.5));
    // The strip in logical pixels scaled by the ratio, so the text is as large as on screen.
    painter.translate(0, plot.height());
    // Scaling comes after the move, because the plot's height is in device pixels and would
    // otherwise be multiplied by the ratio.
    painter.scale(ratio, ratio);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(textArea.translated(0, kMargin), Qt::TextWordWrap, text);
    painter.end();
    picture.setText(QStringLiteral("Description"), text);
    return picture;
}

std::optional<std::string> QtPictureEncoder::EncodePng(Surface& surface, const std::vector<PictureMark>& marks,
                                                       const std::vector<std::string>& strip) {
    // Only a QtSurface has an image to take; another kind of surface gives no picture.
    auto* qtSurface = dynamic_cast<QtSurface*>(&surface);
    if (!qtSurface) return std::nullopt;
    QStringList lines;
    for (const std::string& line : strip) lines << QString::fromStdString(line);
    const QImage picture = PictureWithStrip(qtSurface->image(), surface.Width(), surface.Height(), marks, lines);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return std::nullopt;
    return bytes.toStdString();
}

}  // namespace quarnix
