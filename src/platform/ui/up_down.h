#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/event.h"

namespace quarnix::ui {

// An up/down spinner: the up arrow raises Value by one, the down arrow lowers it, within Min..Max.
// Setting a different value raises Change.
class UpDown : public Control {
public:
    UpDown(Container* parent, std::string name, int index = 0)
        : Control(parent, ControlKind::UpDown, std::move(name), index) {}

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void setRange(int min, int max) {
        if (min == m_min && max == m_max) return;
        m_min = min;
        m_max = max;
        notify(Property::Range);
        setValue(m_value);
    }
    int Value() const { return m_value; }
    void setValue(int value) {
        value = std::clamp(value, std::min(m_min, m_max), std::max(m_min, m_max));
        if (value == m_value) return;
        m_value = value;
        notify(Property::Value);
        Change();
    }
    void Up() {
        if (Enabled()) setValue(m_value + 1);
    }
    void Down() {
        if (Enabled()) setValue(m_value - 1);
    }

    // The value as the program means it ("0.1 ms/div" rather than a list index), for a screen
    // reader; asked afresh each time. Empty without a describer.
    std::string ValueText() const { return m_describe ? m_describe() : std::string(); }
    void setValueDescriber(std::function<std::string()> describe) { m_describe = std::move(describe); }

    Event<> Change;

private:
    std::function<std::string()> m_describe;
    int m_min = 0;
    int m_max = 10;
    int m_value = 0;
};

}  // namespace quarnix::ui
