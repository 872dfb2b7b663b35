/*
 * Turns a message box into one line on a stream and answers it at once; without a stream the
 * answer is the same and nothing is printed.
 */
#include "platform/console_dialogs.h"

namespace quarnix {

MessageResult ConsoleDialogs::MessageBox(const std::string& text, MessageButtons buttons, const std::string& title,
                                         MessageIcon) {
    if (!m_stream)
        return buttons == MessageButtons::Ok      ? MessageResult::Ok
               : buttons == MessageButtons::YesNo ? MessageResult::No
                                                  : MessageResult::Cancel;
    std::string line = m_prefix;
    if (!title.empty()) line += title + ": ";
    for (char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;
    // Collapse the blank lines a box puts between paragraphs.
    std::string collapsed;
    // By now "A\r\n\r\nB" is A, four spaces and B; a space after a space is dropped, which leaves
    // "A B".
    for (char c : line)
        if (!(c == ' ' && !collapsed.empty() && collapsed.back() == ' ')) collapsed += c;
    std::fprintf(m_stream, "%s\n", collapsed.c_str());
    std::fflush(m_stream);
    switch (buttons) {
        case MessageButtons::Ok:
            return MessageResult::Ok;
        case MessageButtons::OkCancel:
            return MessageResult::Cancel;
        case MessageButtons::YesNo:
            return MessageResult::No;
    }
    // Reached only by a value outside the three enumerators, since each of them returns above.
    return MessageResult::Cancel;
}

}  // namespace quarnix
