/*
 * Turns the look of a ui::Control (twips geometry, caption, font, colours) into what Qt widgets
 * take. A TwipsScale holds the twips per pixel of each axis, and toPixels sends the edges of a
 * rectangle through the two per-axis conversions. applyFont and applyColors keep no state of their
 * own, so they can be run again whenever the control changes.
 */
#include "platform/qt/widget_style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <cmath>

namespace quarnix {

TwipsScale TwipsScale::fromScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return TwipsScale();
    return TwipsScale(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY());
}

// lround rounds to the nearest pixel, halves away from zero: at 15 twips a pixel, 100 twips are
// 6.67 and become 7.
int TwipsScale::toPixelsX(int twips) const { return static_cast<int>(std::lround(twips / m_twipsPerPixelX)); }
int TwipsScale::toPixelsY(int twips) const { return static_cast<int>(std::lround(twips / m_twipsPerPixelY)); }

QRect TwipsScale::toPixels(const ui::Geometry& geometry) const {
    // Edges are rounded, not sizes, so that controls that touch in twips touch on screen.
    const int left = toPixelsX(geometry.left);
    const int top = toPixelsY(geometry.top);
    // At 15 twips a pixel, a control at left 100 and 100 wide runs from pixel 7 to 13 (200 / 15 =
    // 13.3), so it is 6 wide although 100 twips alone give 7. A neighbour at left 200 starts at 13
    // as well.
    const int right = toPixelsX(geometry.left + geometry.width);
    const int bottom = toPixelsY(geometry.top + geometry.height);
    return QRect(left, top, right - left, bottom - top);
}

QString withoutAccessKeys(const std::string& caption) {
    QString plain;
    const QString text = toQString(caption);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // The bound is tested first, so a mark at the very end is dropped without reading past
            // the text. For a pair the extra step skips the second mark: "&&&File" gives "&File".
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                plain += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        plain += text[i];
    }
    return plain;
}

void applyFont(QWidget& widget, const ui::Font& font) {
    // Starts from the application's default font, so nothing of the widget's earlier font carries
    // over.
    QFont qfont;
    if (font.family == "Sans Serif" || font.family == "MS Sans Serif") {
        // The windows are laid out for a narrow dialog font; the common desktop sans faces run
        // wider and would cut captions off, so faces of Arial's widths come first.
        qfont.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial"),
                           QStringLiteral("Nimbus Sans"), QStringLiteral("Nimbus Sans L"), QStringLiteral("Helvetica"),
                           QStringLiteral("DejaVu Sans")});
        qfont.setStyleHint(QFont::SansSerif);
    } else {
        qfont.setFamily(toQString(font.family));
    }
    // Qt does not accept a point size of zero or less; such sizes fall back to the default of
    // ui::Font.
    qfont.setPointSizeF(font.pointSize > 0 ? font.pointSize : 8.25);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    widget.setFont(qfont);
}

namespace {

QColor foreColor(const ui::Control& control, const QPalette& system) {
    // kWindowText is also a control's initial fore colour, so a control that was never given one
    // follows the desktop.
    if (control.ForeColor() == kWindowText) return system.color(QPalette::WindowText);
    return toQColor(control.ForeColor());
}

}  // namespace

void applyColors(QWidget& widget, const ui::Control& control, bool fillBackground) {
    const QPalette system = QApplication::palette(&widget);
    // Starting from the widget's own palette keeps the roles that are not set below.
    QPalette palette = widget.palette();
    const QColor fore = foreColor(control, system);
    // Disabled text keeps the desktop's grey whatever the control's colour.
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Active, role, fore);
        palette.setColor(QPalette::Inactive, role, fore);
        palette.setColor(QPalette::Disabled, role, system.color(QPalette::Disabled, role));
    }
    // A back colour set to kButtonFace is treated like none: the desktop's own colours are used.
    if (control.HasBackColor() && control.BackColor() != kButtonFace) {
        const QColor back = toQColor(control.BackColor());
        // Without a group, setColor covers all three, so the back colour stays when the control is
        // disabled.
        for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) palette.setColor(role, back);
    } else {
        // Copied group by group because the desktop's disabled colours may differ. This also
        // undoes a back colour left by an earlier call.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
                palette.setColor(group, role, system.color(group, role));
    }
    widget.setPalette(palette);
    widget.setAutoFillBackground(fillBackground && control.HasBackColor());
}

}  // namespace quarnix
