#pragma once

#include "platform/ui/control.h"

namespace quarnix::ui {

// A captioned group box; it groups the option buttons inside it.
class Frame : public Container {
public:
    Frame(Container* parent, std::string name, int index = 0)
        : Container(parent, ControlKind::Frame, std::move(name), index) {}

    // A frame without a border is only a grouping area (a coloured strip, a panel).
    bool Border() const { return m_border; }
    void setBorder(bool border) {
        if (border == m_border) return;
        m_border = border;
        notify(Property::Appearance);
    }

private:
    bool m_border = true;
};

}  // namespace quarnix::ui
