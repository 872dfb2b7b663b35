#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>

#include "platform/color.h"
#include "platform/ui/control.h"

namespace quarnix {

// Twips ↔ logical pixels by the screen's logical dpi (15 twips a pixel at 96 dpi). Qt scales logical
// pixels to device pixels itself on HiDPI screens, so the layout is done in logical pixels.
class TwipsScale {
public:
    // The primary screen's logical dpi, or 96 without a screen.
    static TwipsScale fromScreen();
    explicit TwipsScale(double dotsPerInchX = 96, double dotsPerInchY = 96)
        : m_twipsPerPixelX(1440.0 / dotsPerInchX), m_twipsPerPixelY(1440.0 / dotsPerInchY) {}

    int toPixelsX(int twips) const;
    int toPixelsY(int twips) const;
    QRect toPixels(const ui::Geometry& geometry) const;
    double twipsPerPixelX() const { return m_twipsPerPixelX; }
    double twipsPerPixelY() const { return m_twipsPerPixelY; }

private:
    double m_twipsPerPixelX;
    double m_twipsPerPixelY;
};

inline QString toQString(const std::string& text) { return QString::fromStdString(text); }
inline QColor toQColor(Color color) { return QColor(color.r, color.g, color.b); }

// A caption as shown without its access-key marks: "&File" → "File", "R&&D" → "R&D".
QString withoutAccessKeys(const std::string& caption);

// Applies the control's font to the widget.
void applyFont(QWidget& widget, const ui::Font& font);

// Applies the control's fore and back colours. Every role is set explicitly on every widget, so a
// coloured frame's palette does not leak into the controls inside it. The system colours stand for
// the desktop palette's own. fillBackground paints the widget's background (labels, frames).
void applyColors(QWidget& widget, const ui::Control& control, bool fillBackground);

}  // namespace quarnix
