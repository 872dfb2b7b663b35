#include "platform/qt/libzip_archive_writer.h"

#include <zip.h>

#include <memory>

namespace quarnix {

namespace {

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The archive's bytes, read back from the finished in-memory source.
std::optional<std::string> readBack(zip_source_t* source) {
    zip_stat_t stat;
    if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(source) != 0)
        return std::nullopt;
    std::string bytes(stat.size, '\0');
    const zip_int64_t read = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::string> LibzipArchiveWriter::Zip(const std::vector<ArchiveEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!buffer) return std::nullopt;
    // The archive writes into the buffer source; kept so its bytes can be read after the close.
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, nullptr);
    if (!archive) return std::nullopt;
    for (const ArchiveEntry& entry : entries) {
        // The entries' bytes live until zip_close below has read them.
        zip_source_t* member = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        if (!member || zip_file_add(archive, entry.name.c_str(), member, ZIP_FL_ENC_UTF_8) < 0) {
            if (member) zip_source_free(member);
            zip_discard(archive);
            return std::nullopt;
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return std::nullopt;
    }
    return readBack(buffer.get());
}

}  // namespace quarnix
