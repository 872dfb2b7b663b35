#pragma once

#include "platform/surface.h"
#include "platform/ui/control.h"
#include "platform/ui/event.h"

namespace quarnix::ui {

enum MouseButton { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

// A drawing area hosting a Surface, which the platform attaches. Mouse coordinates are in the
// surface's logical units. Line overlays that belong to it are listed so the view stacks them on top.
class PictureBox : public Container {
public:
    PictureBox(Container* parent, std::string name) : Container(parent, ControlKind::PictureBox, std::move(name)) {}

    Surface* GetSurface() const { return m_surface; }
    void AttachSurface(Surface* surface) { m_surface = surface; }

    // Button is a MouseButton bit; x, y logical units.
    Event<int, double, double> MouseDown;
    Event<int, double, double> MouseMove;
    Event<int, double, double> MouseUp;

private:
    Surface* m_surface = nullptr;
};

}  // namespace quarnix::ui
