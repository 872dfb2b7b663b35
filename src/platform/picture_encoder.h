#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/surface.h"

namespace quarnix {

// A filled rectangle drawn above a surface (a cursor line), in the surface's logical units.
struct PictureMark {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    Color color;
};

// Turns what a drawing surface shows into a picture file.
class PictureEncoder {
public:
    virtual ~PictureEncoder() = default;

    // The surface's picture at its device resolution, the marks on it and the lines of text in a
    // strip under it, as the bytes of a PNG file; nothing when this surface cannot be pictured.
    virtual std::optional<std::string> EncodePng(Surface& surface, const std::vector<PictureMark>& marks,
                                                 const std::vector<std::string>& strip) = 0;
};

}  // namespace quarnix
