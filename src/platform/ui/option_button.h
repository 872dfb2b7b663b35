#pragma once

#include "platform/ui/control.h"
#include "platform/ui/event.h"

namespace quarnix::ui {

// An option button; the option buttons of one container form a group with at most one selected.
// Selecting one deselects the others and raises Click on the one selected.
class OptionButton : public Control {
public:
    OptionButton(Container* parent, std::string name, int index = 0)
        : Control(parent, ControlKind::OptionButton, std::move(name), index) {}

    bool Value() const { return m_value; }
    void setValue(bool value);
    // The user clicked it.
    void Select() {
        if (Enabled()) setValue(true);
    }

    Event<> Click;

private:
    void setState(bool value);

    bool m_value = false;
};

}  // namespace quarnix::ui
