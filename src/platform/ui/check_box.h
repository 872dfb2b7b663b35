#pragma once

#include "platform/ui/control.h"
#include "platform/ui/event.h"

namespace quarnix::ui {

// A check box: Value 0 unchecked, 1 checked. Setting a different value raises Click.
class CheckBox : public Control {
public:
    CheckBox(Container* parent, std::string name, int index = 0)
        : Control(parent, ControlKind::CheckBox, std::move(name), index) {}

    int Value() const { return m_value; }
    bool Checked() const { return m_value == 1; }
    void setValue(int value) {
        if (value == m_value) return;
        m_value = value;
        notify(Property::Value);
        Click();
    }
    void setChecked(bool checked) { setValue(checked ? 1 : 0); }
    // The user clicked it.
    void Toggle() {
        if (Enabled()) setValue(m_value == 1 ? 0 : 1);
    }

    Event<> Click;

private:
    int m_value = 0;
};

}  // namespace quarnix::ui
