#pragma once

#include <string>

#include "platform/ui/control.h"

namespace quarnix::ui {

// The window's bottom status line: one text (the cursor read-out, a connection notice); beside it a
// notice that the text's frequent updates must not hide (samples or records lost); and at its right
// end a standing text for states that last (a wire recording running).
class StatusBar : public Control {
public:
    StatusBar(Container* parent, std::string name) : Control(parent, ControlKind::StatusBar, std::move(name)) {}

    const std::string& SimpleText() const { return m_text; }
    void setSimpleText(const std::string& text) {
        if (text == m_text) return;
        m_text = text;
        notify(Property::Caption);
    }

    const std::string& Notice() const { return m_notice; }
    void setNotice(const std::string& text) {
        if (text == m_notice) return;
        m_notice = text;
        notify(Property::Caption);
    }

    const std::string& PermanentText() const { return m_permanent; }
    void setPermanentText(const std::string& text) {
        if (text == m_permanent) return;
        m_permanent = text;
        notify(Property::Value);
    }

private:
    std::string m_text;
    std::string m_notice;
    std::string m_permanent;
};

}  // namespace quarnix::ui
