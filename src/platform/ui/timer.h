#pragma once

#include "platform/ui/control.h"
#include "platform/ui/event.h"

namespace quarnix::ui {

// A periodic timer. The view runs it while Enabled with Interval > 0 and calls Fire; tests call
// Fire directly.
class Timer : public Control {
public:
    Timer(Container* parent, std::string name) : Control(parent, ControlKind::Timer, std::move(name)) {
        setVisible(false);
    }

    int Interval() const { return m_interval; }
    void setInterval(int milliseconds) {
        if (milliseconds == m_interval) return;
        m_interval = milliseconds;
        notify(Property::Value);
    }
    bool TimerEnabled() const { return m_enabled; }
    void setTimerEnabled(bool enabled) {
        if (enabled == m_enabled) return;
        m_enabled = enabled;
        notify(Property::Value);
    }
    // The common Enabled stops it too, so either way of switching a timer off works.
    bool Running() const { return Enabled() && m_enabled && m_interval > 0; }
    void Fire() {
        if (Running()) OnTimer();
    }

    Event<> OnTimer;

private:
    int m_interval = 0;
    bool m_enabled = true;
};

}  // namespace quarnix::ui
