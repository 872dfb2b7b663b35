/*
 * Wraps another Dialogs object and passes each call on to it, noting message boxes in the event
 * log on the way. Results come back unchanged, so callers can use it wherever a Dialogs is
 * expected.
 */
#pragma once

#include "diagnostics/event_log.h"
#include "platform/dialogs.h"

namespace quarnix {

// The dialogs as the program uses them; every message shown is noted in the event log, so a
// diagnostic report tells what the user saw and when.
class LoggingDialogs : public Dialogs {
public:
    // Both objects are held by reference and must outlive this one.
    LoggingDialogs(Dialogs& dialogs, EventLog& log) : m_dialogs(dialogs), m_log(log) {}

    MessageResult MessageBox(const std::string& text, MessageButtons buttons, const std::string& title,
                             MessageIcon icon = MessageIcon::None) override {
        // Logged before the box is shown, so the entry's time is when the message came up, not
        // when it was answered. A title Warning with the text Full becomes: message "Warning":
        // Full.
        m_log.Add("message" + (title.empty() ? std::string() : " \"" + title + "\"") + ": " + text);
        return m_dialogs.MessageBox(text, buttons, title, icon);
    }
    // Prompts and the text typed in are not logged, nor are the file choices below.
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override {
        return m_dialogs.InputBox(prompt, title, defaultText);
    }
    std::optional<FileChoice> OpenFile(const std::string& title, const std::string& filter, int filterIndex,
                                       const std::string& initialName) override {
        return m_dialogs.OpenFile(title, filter, filterIndex, initialName);
    }
    std::optional<FileChoice> SaveFile(const std::string& title, const std::string& filter, int filterIndex,
                                       const std::string& initialName) override {
        return m_dialogs.SaveFile(title, filter, filterIndex, initialName);
    }
    void SetBusy(bool busy) override { m_dialogs.SetBusy(busy); }
    bool ModalOpen() const override { return m_dialogs.ModalOpen(); }

private:
    Dialogs& m_dialogs;
    EventLog& m_log;
};

}  // namespace quarnix
