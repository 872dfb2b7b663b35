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

    // A key of its own that presses it ("F5", "Esc"), "" for none; the view shows it in the tool tip.
    const std::string& Shortcut() const { return m_shortcut; }
    void setShortcut(const std::string& key) {
        if (key == m_shortcut) return;
        m_shortcut = key;
        notify(Property::Shortcut);
    }

    Event<> Click;

private:
    std::string m_shortcut;
};

}  // namespace quarnix::ui
