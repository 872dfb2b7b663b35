#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace quarnix::test {

// Dialogs that answer from a script. Each expected message (or input box, file dialog) is given
// with its answer; anything not expected fails the test, naming the text that was shown.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        std::string kind;  // "message", "input", "open", "save"
        std::string text;
        std::string title;
    };

    // Text must match exactly; an empty title matches any title.
    void ExpectMessage(const std::string& text, MessageResult answer = MessageResult::Ok,
                       const std::string& title = {});
    // An answer of nothing is Cancel.
    void ExpectInput(const std::string& prompt, std::optional<std::string> answer);
    void ExpectOpenFile(std::optional<FileChoice> answer);
    void ExpectSaveFile(std::optional<FileChoice> answer);
    // Every message with this text is answered, however often it comes.
    void AllowMessage(const std::string& text, MessageResult answer = MessageResult::Ok);
    // Every message beginning with this text (whose end a test cannot know) is answered.
    void AllowMessagesStartingWith(const std::string& start, MessageResult answer = MessageResult::Ok);

    MessageResult MessageBox(const std::string& text, MessageButtons buttons, const std::string& title,
                             MessageIcon icon) override;
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
    std::optional<FileChoice> OpenFile(const std::string& title, const std::string& filter, int filterIndex,
                                       const std::string& initialName) override;
    std::optional<FileChoice> SaveFile(const std::string& title, const std::string& filter, int filterIndex,
                                       const std::string& initialName) override;
    void SetBusy(bool busy) override { m_busy = busy; }

    const std::vector<Shown>& History() const { return m_history; }
    // Defaults offered by input boxes, in order.
    const std::vector<std::string>& InputDefaults() const { return m_inputDefaults; }
    // True when every expectation was used.
    bool AllUsed() const { return m_expected.empty(); }
    bool Busy() const { return m_busy; }

private:
    struct Expected {
        std::string kind;
        std::string text;
        std::string title;
        MessageResult result = MessageResult::Ok;
        std::optional<std::string> input;
        std::optional<FileChoice> file;
    };
    std::optional<Expected> take(const std::string& kind, const std::string& text, const std::string& title);

    std::deque<Expected> m_expected;
    std::vector<std::pair<std::string, MessageResult>> m_allowed;
    std::vector<std::pair<std::string, MessageResult>> m_allowedStarts;
    std::vector<Shown> m_history;
    std::vector<std::string> m_inputDefaults;
    bool m_busy = false;
};

}  // namespace quarnix::test
