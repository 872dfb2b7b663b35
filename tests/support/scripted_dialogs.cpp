/*
 * Stands in for the user by answering dialogs from a script. Expected dialogs wait in one queue
 * shared by all kinds, and each dialog call is recorded and compared with the head of that queue
 * alone. Message boxes can also fall back on standing allowances. A dialog that nothing covers
 * fails the test but still gets an answer, so the program under test runs on.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace quarnix::test {

void ScriptedDialogs::ExpectMessage(const std::string& text, MessageResult answer, const std::string& title) {
    m_expected.push_back({"message", text, title, answer, std::nullopt, std::nullopt});
}

void ScriptedDialogs::ExpectInput(const std::string& prompt, std::optional<std::string> answer) {
    // The message result is only a filler here; InputBox returns the input field alone.
    m_expected.push_back({"input", prompt, {}, MessageResult::Ok, std::move(answer), std::nullopt});
}

void ScriptedDialogs::ExpectOpenFile(std::optional<FileChoice> answer) {
    m_expected.push_back({"open", {}, {}, MessageResult::Ok, std::nullopt, std::move(answer)});
}

void ScriptedDialogs::ExpectSaveFile(std::optional<FileChoice> answer) {
    m_expected.push_back({"save", {}, {}, MessageResult::Ok, std::nullopt, std::move(answer)});
}

void ScriptedDialogs::AllowMessage(const std::string& text, MessageResult answer) {
    // Allowances are not used up, so one covers any number of matching boxes.
    m_allowed.emplace_back(text, answer);
}

void ScriptedDialogs::AllowMessagesStartingWith(const std::string& start, MessageResult answer) {
    m_allowedStarts.emplace_back(start, answer);
}

// Only the front entry can match, which enforces the order. On a mismatch it stays queued: with
// "A" then "B" expected, a box "B" finds nothing and "A" is still next.
std::optional<ScriptedDialogs::Expected> ScriptedDialogs::take(const std::string& kind, const std::string& text,
                                                               const std::string& title) {
    m_history.push_back({kind, text, title});
    if (!m_expected.empty()) {
        const Expected& next = m_expected.front();
        // File dialogs carry no text, so kind and title decide for them. An empty expected title
        // accepts any title.
        const bool textMatches = next.kind != "message" && next.kind != "input" ? true : next.text == text;
        if (next.kind == kind && textMatches && (next.title.empty() || next.title == title)) {
            // Copied because pop_front destroys the entry that next refers to.
            Expected found = next;
            m_expected.pop_front();
            return found;
        }
    }
    return std::nullopt;
}

MessageResult ScriptedDialogs::MessageBox(const std::string& text, MessageButtons buttons, const std::string& title,
                                          MessageIcon) {
    // The script goes first, then exact texts, then prefixes; within a list the earliest match
    // wins.
    if (auto expected = take("message", text, title)) return expected->result;
    for (const auto& [allowedText, answer] : m_allowed)
        if (allowedText == text) return answer;
    // rfind from position 0 tests for a prefix: "Saved" covers "Saved 3 files" but not "Not
    // Saved".
    for (const auto& [start, answer] : m_allowedStarts)
        if (text.rfind(start, 0) == 0) return answer;
    ADD_FAILURE() << "unexpected message box \"" << text << "\" titled \"" << title << "\"";
    // The fallback is the declining answer where the buttons offer one.
    return buttons == MessageButtons::YesNo      ? MessageResult::No
           : buttons == MessageButtons::OkCancel ? MessageResult::Cancel
                                                 : MessageResult::Ok;
}

std::optional<std::string> ScriptedDialogs::InputBox(const std::string& prompt, const std::string& title,
                                                     const std::string& defaultText) {
    m_inputDefaults.push_back(defaultText);
    // The outer optional tells whether the prompt was expected; the inner one may itself be empty,
    // and is then returned without a failure.
    if (auto expected = take("input", prompt, title)) return expected->input;
    ADD_FAILURE() << "unexpected input box \"" << prompt << "\"";
    return std::nullopt;
}

std::optional<FileChoice> ScriptedDialogs::OpenFile(const std::string& title, const std::string&, int,
                                                    const std::string&) {
    if (auto expected = take("open", {}, title)) return expected->file;
    ADD_FAILURE() << "unexpected open-file dialog \"" << title << "\"";
    return std::nullopt;
}

std::optional<FileChoice> ScriptedDialogs::SaveFile(const std::string& title, const std::string&, int,
                                                    const std::string&) {
    if (auto expected = take("save", {}, title)) return expected->file;
    ADD_FAILURE() << "unexpected save-file dialog \"" << title << "\"";
    return std::nullopt;
}

}  // namespace quarnix::test
