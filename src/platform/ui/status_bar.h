/*
 * Keeps one line of status text and notifies Caption only when the text differs, so writing the
 * same message repeatedly causes no further notifications.
 */
#pragma once

#include <string>

#include "platform/ui/control.h"

namespace quarnix::ui {

// The window's bottom status line, showing one text.
class StatusBar : public Control {
public:
    StatusBar(Container* parent, std::string name) : Control(parent, ControlKind::StatusBar, std::move(name)) {}

    const std::string& SimpleText() const { return m_text; }
    void setSimpleText(const std::string& text) {
        if (text == m_text) return;
        m_text = text;
        notify(Property::Caption);
    }

private:
    std::string m_text;
};

}  // namespace quarnix::ui
