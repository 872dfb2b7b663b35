#include "platform/qt/picture_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/qt/qt_surface.h"
#include "platform/qt/widget_factory.h"
#include "platform/ui/line_overlay.h"
#include "platform/ui/picture_box.h"

namespace quarnix {

namespace {

int toMouseButtons(Qt::MouseButtons buttons) {
    int mask = 0;
    if (buttons & Qt::LeftButton) mask |= ui::kLeftButton;
    if (buttons & Qt::RightButton) mask |= ui::kRightButton;
    if (buttons & Qt::MiddleButton) mask |= ui::kMiddleButton;
    return mask;
}

}  // namespace

PictureWidget::PictureWidget(ui::PictureBox& picture, QWidget* parent) : QWidget(parent), m_picture(picture) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_surface = dynamic_cast<QtSurface*>(picture.GetSurface());
    if (!m_surface && !picture.GetSurface()) {
        m_ownSurface = std::make_unique<QtSurface>(picture.Width(), picture.Height());
        m_surface = m_ownSurface.get();
        picture.AttachSurface(m_surface);
    }
    // Only the part of the picture that changed is repainted.
    if (m_surface)
        m_surface->setRepaint([this] {
            const QRegion changed = m_surface->takeDamage();
            if (!changed.isEmpty()) update(changed);
        });
}

PictureWidget::~PictureWidget() {
    if (m_surface) m_surface->setRepaint({});
    if (m_ownSurface && m_picture.GetSurface() == m_ownSurface.get()) m_picture.AttachSurface(nullptr);
}

void PictureWidget::pictureResized() {
    if (m_surface) m_surface->setLogicalSize(m_picture.Width(), m_picture.Height());
}

void PictureWidget::syncDeviceGeometry() {
    if (m_surface) m_surface->setDeviceGeometry(size(), devicePixelRatioF());
}

void PictureWidget::paintEvent(QPaintEvent* event) {
    if (!m_surface) {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Base));
        return;
    }
    // Moved to a screen of another pixel ratio: re-size the image (the old picture, scaled, stays
    // until the next frame) so it maps one to one onto device pixels again.
    if (m_surface->devicePixelRatio() != devicePixelRatioF()) syncDeviceGeometry();
    const QImage& image = m_surface->image();
    if (copyIntoWindow(image, event->region())) return;
    paintWithPainter(image, event->region());
}

namespace {

bool isWhole(qreal value) { return std::abs(value - std::round(value)) < 1e-9; }

bool sameLayout(QImage::Format target) {
    // An RGB32 pixel carries an opaque alpha, so it is the same word in a premultiplied image.
    return target == QImage::Format_RGB32 || target == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

bool PictureWidget::copyIntoWindow(const QImage& image, const QRegion& region) {
    // A frame is a few strips of the picture; a painter begun for each (its state, font and pen)
    // costs more than copying them. Qt paints this widget into an image (the window's, or one
    // handed to render()) set up as its redirection; anything else goes through a painter.
    if (sharedPainter() || image.format() != QImage::Format_RGB32) return false;
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    if (!device || device->devType() != QInternal::Image) return false;
    auto* target = static_cast<QImage*>(device);
    const qreal ratio = image.devicePixelRatio();
    if (!sameLayout(target->format()) || target->devicePixelRatio() != ratio) return false;
    // The picture must cover the widget (one attached from outside may not) and lie on whole
    // device pixels of the window.
    const QSizeF shown = image.deviceIndependentSize();
    if (shown.width() < width() || shown.height() < height()) return false;
    if (!isWhole(offset.x() * ratio) || !isWhole(offset.y() * ratio)) return false;
    const int dx = -static_cast<int>(std::lround(offset.x() * ratio));
    const int dy = -static_cast<int>(std::lround(offset.y() * ratio));
    const QRect source = image.rect() & QRect(QPoint(-dx, -dy), target->size());
    auto* to = reinterpret_cast<QRgb*>(target->bits());
    const auto* from = reinterpret_cast<const QRgb*>(image.constBits());
    const std::ptrdiff_t toStride = target->bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb));
    const std::ptrdiff_t fromStride = image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb));
    for (const QRect& painted : region) {
        const QRect rect = painted & this->rect();
        if (rect.isEmpty()) continue;
        // In device pixels, outward, clipped to both pictures.
        const int left = static_cast<int>(std::floor(rect.left() * ratio));
        const int top = static_cast<int>(std::floor(rect.top() * ratio));
        const int right = static_cast<int>(std::ceil((rect.right() + 1) * ratio));
        const int bottom = static_cast<int>(std::ceil((rect.bottom() + 1) * ratio));
        const QRect rows = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & source;
        if (rows.isEmpty()) continue;
        const auto bytes = static_cast<std::size_t>(rows.width()) * sizeof(QRgb);
        for (int y = rows.top(); y <= rows.bottom(); ++y)
            std::memcpy(to + (y + dy) * toStride + rows.left() + dx, from + y * fromStride + rows.left(), bytes);
    }
    return true;
}

void PictureWidget::paintWithPainter(const QImage& image, const QRegion& region) {
    QPainter painter(this);
    // Rectangle by rectangle: the paint region is usually a few strips of the picture, and a copy
    // of the whole image into the window for each frame would cost more than drawing it.
    // In strips of at most kCopyDeviceRows: Qt's raster engine hands a taller copy to its thread
    // pool, and waking those threads for every frame costs more than the copy itself.
    const qreal ratio = image.devicePixelRatio();
    const int stripRows = std::max(1, static_cast<int>(kCopyDeviceRows / ratio));
    for (const QRect& rect : region) {
        for (int top = rect.top(); top <= rect.bottom(); top += stripRows) {
            const int rows = std::min(stripRows, rect.bottom() + 1 - top);
            const QRectF source(rect.x() * ratio, top * ratio, rect.width() * ratio, rows * ratio);
            painter.drawImage(QRectF(rect.x(), top, rect.width(), rows), image, source);
        }
    }
    // A surface attached from outside may be smaller than the widget; the rest is background.
    const QSizeF shown = image.deviceIndependentSize();
    if (shown.width() < width())
        painter.fillRect(QRectF(shown.width(), 0, width() - shown.width(), height()), palette().color(QPalette::Base));
    if (shown.height() < height())
        painter.fillRect(QRectF(0, shown.height(), width(), height() - shown.height()),
                         palette().color(QPalette::Base));
}

void PictureWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    syncDeviceGeometry();
}

QPointF PictureWidget::toLogical(QPointF position) const {
    const double logicalWidth = m_surface ? m_surface->Width() : m_picture.Width();
    const double logicalHeight = m_surface ? m_surface->Height() : m_picture.Height();
    return QPointF(width() > 0 ? position.x() * logicalWidth / width() : 0,
                   height() > 0 ? position.y() * logicalHeight / height() : 0);
}

void PictureWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF at = toLogical(event->position());
    m_picture.MouseDown(toMouseButtons(event->button()), at.x(), at.y());
}

void PictureWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = toLogical(event->position());
    m_picture.MouseMove(toMouseButtons(event->buttons()), at.x(), at.y());
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = toLogical(event->position());
    m_picture.MouseUp(toMouseButtons(event->button()), at.x(), at.y());
}

QWidget* WidgetFactory::createPictureBox(ui::PictureBox& picture, QWidget* parent) {
    auto* widget = new PictureWidget(picture, parent);
    bind(picture, widget, false, [widget](ui::Property property) {
        if (property == ui::Property::Geometry) widget->pictureResized();
    });
    return widget;
}

// A line overlay is a thin filled widget above the picture, in its colour: the back colour when
// one is set, else the fore colour. Its geometry is the picture's logical units, which are twips
// like every other control's, so it is placed the same way; it is never thinner than one pixel.
QWidget* WidgetFactory::createLineOverlay(ui::LineOverlay& line, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setAutoFillBackground(true);
    const TwipsScale scale = m_scale;
    bind(line, widget, false, [widget, &line, scale](ui::Property property) {
        if (property == ui::Property::Colors) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Window, toQColor(line.HasBackColor() ? line.BackColor() : line.ForeColor()));
            widget->setPalette(palette);
            widget->setAutoFillBackground(true);
        }
        if (property == ui::Property::Geometry) {
            QRect rect = scale.toPixels(line.GetGeometry());
            rect.setWidth(std::max(1, rect.width()));
            rect.setHeight(std::max(1, rect.height()));
            widget->setGeometry(rect);
            widget->raise();
        }
    });
    return widget;
}

}  // namespace quarnix
