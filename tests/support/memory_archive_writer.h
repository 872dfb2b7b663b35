#pragma once

#include <vector>

#include "platform/archive_writer.h"

namespace quarnix::test {

// Keeps the members of the last archive asked for; the "archive" is their names.
class MemoryArchiveWriter : public ArchiveWriter {
public:
    std::optional<std::string> Zip(const std::vector<ArchiveEntry>& entries) override {
        Entries = entries;
        std::string names;
        for (const ArchiveEntry& entry : entries) names += entry.name + "\n";
        return names;
    }
    std::vector<ArchiveEntry> Entries;
};

}  // namespace quarnix::test
