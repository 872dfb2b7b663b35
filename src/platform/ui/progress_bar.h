/*
 * Keeps a value inside a range and notifies Range or Value on real changes only.
 */
#pragma once

#include <algorithm>

#include "platform/ui/control.h"

namespace quarnix::ui {

// A progress bar showing Value within Min..Max; it has no events.
class ProgressBar : public Control {
public:
    ProgressBar(Container* parent, std::string name) : Control(parent, ControlKind::ProgressBar, std::move(name)) {}

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void setRange(int min, int max) {
        if (min == m_min && max == m_max) return;
        m_min = min;
        m_max = max;
        notify(Property::Range);
        // Fits the old value into the new range: at 80, a range of 0..50 notifies Range first,
        // then Value with 50.
        setValue(m_value);
    }
    int Value() const { return m_value; }
    void setValue(int value) {
        // std::clamp needs ordered bounds, so a max below min narrows the range to min alone.
        value = std::clamp(value, m_min, std::max(m_min, m_max));
        if (value == m_value) return;
        m_value = value;
        notify(Property::Value);
    }

private:
    int m_min = 0;
    int m_max = 100;
    int m_value = 0;
};

}  // namespace quarnix::ui
