#pragma once

#include <QImage>
#include <QStringList>

#include "platform/picture_encoder.h"

namespace quarnix {

// Pictures of a QtSurface: its retained image in device pixels (so a HiDPI screen gives a sharp
// picture), the marks in their colours, and the strip of text under it in the application's font
// at the same device-pixel ratio.
class QtPictureEncoder : public PictureEncoder {
public:
    std::optional<std::string> EncodePng(Surface& surface, const std::vector<PictureMark>& marks,
                                         const std::vector<std::string>& strip) override;
};

// The picture itself: the surface image with the marks (in the surface's logical units of
// logicalWidth x logicalHeight) and the strip lines under it.
QImage PictureWithStrip(const QImage& plot, double logicalWidth, double logicalHeight,
                        const std::vector<PictureMark>& marks, const QStringList& strip);

}  // namespace quarnix
