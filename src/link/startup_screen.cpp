/*
 * Builds a borderless, centred splash window whose two labels span its full width, and shows each
 * status text the start-up code hands it.
 */
#include "link/startup_screen.h"

#include "platform/event_queue.h"

namespace quarnix {

StartupScreen::StartupScreen(EventQueue& events) : ui::Form("StartupScreen"), m_events(events) {
    setCaption("Quarnix II");
    setBorderStyle(ui::BorderStyle::None);
    setShowInTaskbar(false);
    setMinButton(false);
    setCenterOnScreen(true);
    setSize(5400, 2400);
    Title.setCaption("Quarnix II");
    Title.setFont(ui::Font{"Sans Serif", 24, true, true});
    Title.setAlignment(ui::Alignment::Center);
    Title.setGeometry(0, 450, 5400, 700);
    Message.setCaption("Starting...");
    Message.setAlignment(ui::Alignment::Center);
    Message.setGeometry(0, 1500, 5400, 300);
}

void StartupScreen::SetStatus(const std::string& text) {
    Message.setCaption(text);
    // Pending events run here, handlers included; without this pass the new text could stay
    // unpainted while the caller goes on blocking.
    m_events.Yield();
}

}  // namespace quarnix
