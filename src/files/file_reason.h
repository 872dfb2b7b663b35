#pragma once

#include <filesystem>
#include <string>

namespace quarnix {

// Why a file could not be written or read, in the plain words a message adds after its own text:
// "permission denied", "no space left on the disk", "it is a FIFO", "the name is too long",
// "the folder does not exist". The system's own text where there are no plainer words.
std::string ReasonForError(int error, const std::string& path);
// The reason a name is refused as the target of a save: what it is instead of a regular file.
std::string ReasonForKind(std::filesystem::file_type kind);
// The message with its reason after it ("...\nReason: permission denied."); the message alone
// when there is no reason.
std::string WithReason(const std::string& message, const std::string& reason);

}  // namespace quarnix
