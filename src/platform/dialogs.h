#pragma once

#include <optional>
#include <string>

namespace quarnix {

enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageIcon { None, Information, Warning, Critical, Question };
enum class MessageResult { Ok, Cancel, Yes, No };

struct FileChoice {
    std::string fileName;
    int filterIndex = 1;  // 1-based, as the filter string counts its pairs
};

// Message boxes, the input box, the common file dialog and the busy pointer.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual MessageResult MessageBox(const std::string& text, MessageButtons buttons, const std::string& title,
                                     MessageIcon icon = MessageIcon::None) = 0;
    // Nothing when the user cancels.
    virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                                const std::string& defaultText) = 0;
    // filter: "description|pattern|description|pattern...", filterIndex 1-based. Nothing on cancel.
    virtual std::optional<FileChoice> OpenFile(const std::string& title, const std::string& filter, int filterIndex,
                                               const std::string& initialName) = 0;
    virtual std::optional<FileChoice> SaveFile(const std::string& title, const std::string& filter, int filterIndex,
                                               const std::string& initialName) = 0;
    // The hourglass pointer while a long action runs.
    virtual void SetBusy(bool busy) = 0;
    // A modal dialog or window is open (the user is being asked something).
    virtual bool ModalOpen() const { return false; }
};

}  // namespace quarnix
