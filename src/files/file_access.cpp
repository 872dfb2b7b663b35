#include "files/file_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "files/file_reason.h"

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

// Writing through a link replaces what it points to, not the link itself; a dangling link names
// the file to create. A loop of links stays a link, which is then refused.
fs::path resolvedTarget(const fs::path& path) {
    fs::path target = path;
    std::error_code ec;
    for (int depth = 0; depth < 40 && fs::is_symlink(target, ec); ++depth) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// Only a regular file may be replaced, or a name with nothing behind it yet. A rename over a
// device node, a FIFO or a socket would swap the node for a plain file and report success.
// The refusal's reason goes to `why`.
bool replaceable(const fs::path& target, std::string& why) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        why = ReasonForError(ec.value(), target.string());
        return false;
    }
    if (status.type() == fs::file_type::regular || status.type() == fs::file_type::not_found) return true;
    why = ReasonForKind(status.type());
    return false;
}

bool writeAll(int fd, const std::string& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing has found the disk full.
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The data reaches the disk before the rename makes it the file's contents, so that a power cut
// leaves the old file or the new one, never an empty one. created tells whether the file came
// into being (and so must be removed on failure); `error` the errno of the step that failed.
bool writeNewFile(const fs::path& path, const std::string& contents, bool& created, int& error) {
    // O_EXCL: fails rather than reuse a file that happens to carry the temporary name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
    error = errno;
    if (fd < 0) return false;
    const bool written = writeAll(fd, contents);
    error = errno;
    const bool synced = written && ::fsync(fd) == 0;
    if (written && !synced) error = errno;
    const bool closed = ::close(fd) == 0;
    if (written && synced && !closed) error = errno;
    return written && synced && closed;
}

// Makes the rename itself durable; a folder that cannot be synced is no reason to fail.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool replaceFileContents(const std::string& path, const std::string& contents, std::string& why) {
    static std::atomic<unsigned> counter{0};
    const fs::path target = resolvedTarget(fs::path(path));
    if (target.empty()) {
        why = "the name is empty";
        return false;
    }
    if (!replaceable(target, why)) return false;
    std::error_code ec;
    fs::path temp;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target;
        temp += ".~" + std::to_string(counter++) + ".tmp";
        if (!fs::exists(fs::symlink_status(temp, ec))) break;
    }
    bool created = false;
    int error = 0;
    if (!writeNewFile(temp, contents, created, error)) {
        why = ReasonForError(error, temp.string());
        if (created) fs::remove(temp, ec);
        return false;
    }
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);
    // Checked again just before the rename: the name may have been taken meanwhile.
    if (!replaceable(target, why)) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        why = ReasonForError(ec.value(), target.string());
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string* reason) {
    std::string why;
    const bool replaced = replaceFileContents(path, contents, why);
    if (reason) *reason = replaced ? "" : why;
    return replaced;
}

std::optional<std::string> ReadFileText(const std::string& path, std::size_t maxBytes, std::string* reason) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec) return fail(ReasonForError(ec.value(), path));
    // A FIFO would block the read for ever, a device might never end.
    if (status.type() != fs::file_type::regular) return fail(ReasonForKind(status.type()));
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(ReasonForError(errno != 0 ? errno : EACCES, path));
    std::string text(maxBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(maxBytes));
    if (in.bad()) return fail(ReasonForError(errno != 0 ? errno : EIO, path));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (reason) reason->clear();
    return text;
}

}  // namespace quarnix
