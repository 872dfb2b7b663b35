#pragma once

#include "platform/archive_writer.h"

namespace quarnix {

// Zip archives made in memory with libzip (members deflated).
class LibzipArchiveWriter : public ArchiveWriter {
public:
    std::optional<std::string> Zip(const std::vector<ArchiveEntry>& entries) override;
};

}  // namespace quarnix
