#pragma once

#include <cstdio>
#include <string>

#include "platform/dialogs.h"

namespace quarnix {

// Dialogs for a run without a window: every message goes to a stream (standard error) with its
// title (none without a stream), a question gets its cautious answer (No, Cancel), nothing is
// typed and no file is chosen.
class ConsoleDialogs : public Dialogs {
public:
    explicit ConsoleDialogs(std::FILE* stream, std::string prefix) : m_stream(stream), m_prefix(std::move(prefix)) {}

    MessageResult MessageBox(const std::string& text, MessageButtons buttons, const std::string& title,
                             MessageIcon icon = MessageIcon::None) override;
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<FileChoice> OpenFile(const std::string&, const std::string&, int, const std::string&) override {
        return std::nullopt;
    }
    std::optional<FileChoice> SaveFile(const std::string&, const std::string&, int, const std::string&) override {
        return std::nullopt;
    }
    void SetBusy(bool) override {}

private:
    std::FILE* m_stream;
    std::string m_prefix;
};

}  // namespace quarnix
