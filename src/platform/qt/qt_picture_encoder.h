#pragma once

#include <QImage>

#include "platform/picture_encoder.h"

namespace quarnix {

// Figures drawn with Qt: the plot on a QtSurface of the figure's own pixels (so it prints sharp
// whatever the screen), and around it the axes, the key, the levels and the strip, in the
// application's font scaled by the figure's pixel ratio.
class QtPictureEncoder : public PictureEncoder {
public:
    std::unique_ptr<Surface> CreateSurface(const Figure& figure, double logicalWidth, double logicalHeight) override;
    std::optional<std::string> EncodeFigure(Surface& plot, const Figure& figure) override;
};

// The figure itself around the plot's image, whose logical units are logicalWidth x logicalHeight.
QImage FigureImage(const QImage& plot, double logicalWidth, double logicalHeight, const Figure& figure);

}  // namespace quarnix
