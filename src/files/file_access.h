#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quarnix {

// File-system helpers shared by the setup files and the data export.

// True when a regular file (or a link to one) of that name exists; folders are not found.
// Hidden files are found too, so that an overwrite question is never skipped.
bool FileExists(const std::string& FileName);

// The name with the extension appended unless its last four characters, in upper case, already
// are the extension: WithExtension("test", ".qrx") is "test.qrx", "TEST.QRX" stays as it is.
std::string WithExtension(const std::string& name, const std::string& extension);

// Writes the contents to a new file in the target's folder, flushes it to disk and renames it over
// the target, so that a failed write or a power cut leaves an existing file as it was. An
// existing target keeps its permissions. Only a regular file (or a link to one, or a name not yet
// taken) is replaced: a folder, device, FIFO or socket is refused and left alone. False on any
// error (nothing is left behind then), with the reason in plain words (file_reason.h) in `reason`
// when one is given.
bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string* reason = nullptr);

// The file's first maxBytes bytes; nothing when it cannot be opened or read, with the reason in
// `reason` when one is given.
std::optional<std::string> ReadFileText(const std::string& path, std::size_t maxBytes, std::string* reason = nullptr);

}  // namespace quarnix
