/*
 * Holds the alignment and sunken look of a text control. Each setter returns early on an unchanged
 * value and otherwise stores the new one before notifying Appearance, so an observer that reads
 * the label back gets the current state.
 */
#pragma once

#include "platform/ui/control.h"

namespace quarnix::ui {

// Static text; a sunken label serves as a read-out.
class Label : public Control {
public:
    Label(Container* parent, std::string name, int index = 0)
        : Control(parent, ControlKind::Label, std::move(name), index) {}

    Alignment GetAlignment() const { return m_alignment; }
    void setAlignment(Alignment alignment) {
        if (alignment == m_alignment) return;
        m_alignment = alignment;
        notify(Property::Appearance);
    }
    bool Sunken() const { return m_sunken; }
    void setSunken(bool sunken) {
        if (sunken == m_sunken) return;
        m_sunken = sunken;
        notify(Property::Appearance);
    }

private:
    Alignment m_alignment = Alignment::Left;
    bool m_sunken = false;
};

}  // namespace quarnix::ui
