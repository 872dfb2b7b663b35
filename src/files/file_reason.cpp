/*
 * Turns error numbers and file types into short phrases and joins such a phrase to a message. An
 * empty phrase means there is no reason: ReasonForError gives it for 0, and WithReason then
 * returns the message unchanged. The fixed phrases carry no full stop, since WithReason adds one.
 */
#include "files/file_reason.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quarnix {

namespace fs = std::filesystem;

namespace {

// A name not found: its folder is missing, or the file itself is (a read).
std::string missingReason(const std::string& path) {
    // The error code keeps exists from throwing. A bare name such as "a.csv" has no folder part,
    // so it goes straight to the second answer.
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::exists(folder, ec)) return "the folder does not exist";
    return "no such file or folder";
}

}  // namespace

std::string ReasonForError(int error, const std::string& path) {
    switch (error) {
        case 0:
            return "";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EROFS:
            return "the disk is read-only";
        case ENOSPC:
        case EDQUOT:
            return "no space left on the disk";
        case EFBIG:
            return "the file is too large";
        case ENAMETOOLONG:
            return "the name is too long";
        // The one error that needs the path: the disk is looked at again here, so the answer
        // reflects the folders as they are now.
        case ENOENT:
            return missingReason(path);
        case ENOTDIR:
            return "a part of the path is not a folder";
        case EISDIR:
            return "it is a folder";
        case ENXIO:
        case ENODEV:
            return "it is a device";
        case ELOOP:
            return "too many symbolic links";
        case EIO:
            return "the disk reported an input/output error";
        case EMFILE:
        case ENFILE:
            return "too many files are open";
        default:
            return std::strerror(error);
    }
}

std::string ReasonForKind(fs::file_type kind) {
    switch (kind) {
        case fs::file_type::directory:
            return "it is a folder";
        case fs::file_type::fifo:
            return "it is a FIFO";
        case fs::file_type::block:
        case fs::file_type::character:
            return "it is a device";
        case fs::file_type::socket:
            return "it is a socket";
        // Saving follows up to 40 links before it asks for the kind, so a link still left usually
        // means a loop; the phrase matches the one for ELOOP.
        case fs::file_type::symlink:
            return "too many symbolic links";
        default:
            return "it is not a regular file";
    }
}

std::string WithReason(const std::string& message, const std::string& reason) {
    if (reason.empty()) return message;
    return message + "\nReason: " + reason + ".";
}

}  // namespace quarnix
