#pragma once

#include <QWidget>
#include <memory>

namespace quarnix {

namespace ui {
class PictureBox;
}
class QtSurface;

// The widget of a picture box: paints its QtSurface's retained image and reports the mouse to the
// model in the surface's logical units. Attaches a QtSurface of its own to a picture box that has
// none; a QtSurface attached beforehand is shown instead.
class PictureWidget : public QWidget {
public:
    PictureWidget(ui::PictureBox& picture, QWidget* parent);
    ~PictureWidget() override;

    QtSurface* surface() const { return m_surface; }
    // The model's picture box changed its size (twips).
    void pictureResized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Rows of device pixels copied to the window in one go (Qt threads copies of more than 95).
    static constexpr int kCopyDeviceRows = 64;
    // The mouse position in logical units.
    QPointF toLogical(QPointF position) const;
    // Copies the region of the image straight into the window's picture, when that is an image
    // of the same pixel ratio and layout; false (nothing copied) when a painter has to do it.
    bool copyIntoWindow(const QImage& image, const QRegion& region);
    void paintWithPainter(const QImage& image, const QRegion& region);
    void syncDeviceGeometry();

    ui::PictureBox& m_picture;
    std::unique_ptr<QtSurface> m_ownSurface;
    QtSurface* m_surface = nullptr;
};

}  // namespace quarnix
