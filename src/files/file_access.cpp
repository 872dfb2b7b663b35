#include "files/file_access.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace quarnix {

namespace fs = std::filesystem;

bool FileExists(const std::string& FileName) {
    if (FileName.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(FileName), ec);
}

std::string WithExtension(const std::string& name, const std::string& extension) {
    if (name.size() >= extension.size()) {
        std::string tail = name.substr(name.size() - extension.size());
        std::string wanted = extension;
        auto upper = [](std::string& s) {
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
        };
        upper(tail);
        upper(wanted);
        if (tail == wanted) return name;
    }
    return name + extension;
}

namespace {

// Writing through a link replaces what it points to, not the link itself.
fs::path resolvedTarget(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path target = fs::weakly_canonical(path, ec);
    return ec ? path : target;
}

// created tells whether the file came into being (and so must be removed on failure).
bool writeNewFile(const fs::path& path, const std::string& contents, bool& created) {
    // "x": fails rather than reuse a file that happens to carry the temporary name.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    created = file != nullptr;
    if (!file) return false;
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    return written && flushed && closed;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& contents) {
    static std::atomic<unsigned> counter{0};
    const fs::path target = resolvedTarget(fs::path(path));
    std::error_code ec;
    if (fs::is_directory(target, ec)) return false;
    fs::path temp;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target;
        temp += ".~" + std::to_string(counter++) + ".tmp";
        if (!fs::exists(temp, ec)) break;
    }
    bool created = false;
    if (!writeNewFile(temp, contents, created)) {
        if (created) fs::remove(temp, ec);
        return false;
    }
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

std::optional<std::string> ReadFileText(const std::string& path, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(maxBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(maxBytes));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace quarnix
