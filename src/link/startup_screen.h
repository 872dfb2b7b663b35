#pragma once

#include "platform/ui/form.h"
#include "platform/ui/label.h"

namespace quarnix {

class EventQueue;

// The splash window shown while the program finds the instrument; Message tells the step.
class StartupScreen : public ui::Form {
public:
    explicit StartupScreen(EventQueue& events);

    ui::Label Title{this, "Title"};
    ui::Label Message{this, "Message"};

    // Shows a step's status text and lets the window repaint it.
    void SetStatus(const std::string& text);

private:
    EventQueue& m_events;
};

}  // namespace quarnix
