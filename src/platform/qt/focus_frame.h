#pragma once

#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QRect>

namespace quarnix {

// The keyboard focus as the view's own widgets draw it: a two-pixel frame in the highlight colour,
// plain to see on a small button or a slider.
inline void drawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette.color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
    painter.restore();
}

}  // namespace quarnix
