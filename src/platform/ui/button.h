#pragma once

#include "platform/ui/control.h"
#include "platform/ui/event.h"

namespace quarnix::ui {

// A command button.
class Button : public Control {
public:
    Button(Container* parent, std::string name, int index = 0)
        : Control(parent, ControlKind::Button, std::move(name), index) {}

    // The user pressed it; a disabled button does nothing.
    void Press() {
        if (Enabled()) Click();
    }

    Event<> Click;
};

}  // namespace quarnix::ui
