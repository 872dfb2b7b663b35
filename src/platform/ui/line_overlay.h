#pragma once

#include "platform/ui/control.h"

namespace quarnix::ui {

// A thin filled line laid over a picture box and moved, not drawn (the cursor lines).
// Geometry is in the picture box's logical units.
class LineOverlay : public Control {
public:
    LineOverlay(Container* parent, std::string name, int index = 0)
        : Control(parent, ControlKind::LineOverlay, std::move(name), index) {}
};

}  // namespace quarnix::ui
