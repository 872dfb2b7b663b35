#pragma once

#include "platform/ui/control.h"
#include "platform/ui/event.h"

namespace quarnix::ui {

// An editable text; Locked makes it read-only for the user (code can still set it).
// Setting a different text raises Change.
class TextBox : public Control {
public:
    TextBox(Container* parent, std::string name, int index = 0)
        : Control(parent, ControlKind::TextBox, std::move(name), index) {}

    const std::string& Text() const { return m_text; }
    void setText(const std::string& text) {
        if (text == m_text) return;
        m_text = text;
        notify(Property::Value);
        Change();
    }
    // The user typed; refused while locked or disabled.
    void Type(const std::string& text) {
        if (Enabled() && !m_locked) setText(text);
    }

    bool Locked() const { return m_locked; }
    void setLocked(bool locked) {
        if (locked == m_locked) return;
        m_locked = locked;
        notify(Property::Locked);
    }
    Alignment GetAlignment() const { return m_alignment; }
    void setAlignment(Alignment alignment) {
        if (alignment == m_alignment) return;
        m_alignment = alignment;
        notify(Property::Appearance);
    }

    // A text box without a border shows only its text (the generator's digit boxes).
    bool Border() const { return m_border; }
    void setBorder(bool border) {
        if (border == m_border) return;
        m_border = border;
        notify(Property::Appearance);
    }

    Event<> Change;
    // The user left the box (edit finished).
    Event<> LostFocus;

private:
    std::string m_text;
    bool m_locked = false;
    Alignment m_alignment = Alignment::Left;
    bool m_border = true;
};

}  // namespace quarnix::ui
