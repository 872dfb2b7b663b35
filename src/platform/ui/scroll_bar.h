#pragma once

#include <functional>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/event.h"

namespace quarnix::ui {

enum class Orientation { Horizontal, Vertical };

// A scroll bar. Min is the value at the top (vertical) or left end and Max at the other end;
// either may be the larger, so a vertical bar can run from 10000 at the top to 0 at the bottom.
// Value is clamped into the range. Change follows a changed value; Scroll follows each step
// while the user drags the thumb, and Change follows the release.
class ScrollBar : public Control {
public:
    ScrollBar(Container* parent, std::string name, Orientation orientation, int index = 0)
        : Control(parent, ControlKind::ScrollBar, std::move(name), index), m_orientation(orientation) {}

    Orientation GetOrientation() const { return m_orientation; }
    // A flat bar is drawn without bevels: a plain track, a plain thumb.
    bool Flat() const { return m_flat; }
    void setFlat(bool flat) {
        if (flat == m_flat) return;
        m_flat = flat;
        notify(Property::Appearance);
    }

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void setMin(int min);
    void setMax(int max);
    void setRange(int min, int max);
    int SmallChange() const { return m_smallChange; }
    int LargeChange() const { return m_largeChange; }
    void setSmallChange(int step);
    void setLargeChange(int step);

    int Value() const { return m_value; }
    void setValue(int value);

    // The value as the program means it ("+1.20 V", "2.500 ms, dt: 1.000 ms"), for a screen reader;
    // asked afresh each time, so it follows the units. Empty without a describer.
    std::string ValueText() const { return m_describe ? m_describe() : std::string(); }
    void setValueDescriber(std::function<std::string()> describe) { m_describe = std::move(describe); }

    // User actions. Arrows and page clicks move by the steps towards Max (+) or Min (-).
    void StepSmall(int direction) { userMove(m_value + direction * m_smallChange * towardsMax()); }
    void StepLarge(int direction) { userMove(m_value + direction * m_largeChange * towardsMax()); }
    void DragTo(int value);
    void EndDrag();

    Event<> Change;
    Event<> Scroll;

private:
    int clamp(int value) const;
    int towardsMax() const { return m_max >= m_min ? 1 : -1; }
    void userMove(int value) {
        if (Enabled()) setValue(value);
    }
    void reclamp();

    Orientation m_orientation;
    bool m_flat = false;
    int m_min = 0;
    int m_max = 32767;
    int m_smallChange = 1;
    int m_largeChange = 1;
    int m_value = 0;
    bool m_dragging = false;
    int m_valueBeforeDrag = 0;
    std::function<std::string()> m_describe;
};

}  // namespace quarnix::ui
