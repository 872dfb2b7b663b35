#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarnix {

// One member of an archive: its name inside the archive and its bytes.
struct ArchiveEntry {
    std::string name;
    std::string data;
};

// Packs files into a zip archive (the container of sigrok sessions).
class ArchiveWriter {
public:
    virtual ~ArchiveWriter() = default;

    // The archive's bytes, members in the given order; nothing when it could not be made.
    virtual std::optional<std::string> Zip(const std::vector<ArchiveEntry>& entries) = 0;
};

}  // namespace quarnix
