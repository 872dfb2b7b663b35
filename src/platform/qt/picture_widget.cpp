#include "platform/qt/picture_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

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
    QPainter painter(this);
    if (!m_surface) {
        painter.fillRect(event->rect(), palette().color(QPalette::Base));
        return;
    }
    // Moved to a screen of another pixel ratio: re-size the image (the old picture, scaled, stays
    // until the next frame) so it maps one to one onto device pixels again.
    if (m_surface->devicePixelRatio() != devicePixelRatioF()) syncDeviceGeometry();
    const QImage& image = m_surface->image();
    // Rectangle by rectangle: the paint region is usually a few strips of the picture, and a copy
    // of the whole image into the window for each frame would cost more than drawing it.
    // In strips of at most kCopyDeviceRows: Qt's raster engine hands a taller copy to its thread
    // pool, and waking those threads for every frame costs more than the copy itself.
    const qreal ratio = image.devicePixelRatio();
    const int stripRows = std::max(1, static_cast<int>(kCopyDeviceRows / ratio));
    for (const QRect& rect : event->region()) {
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
