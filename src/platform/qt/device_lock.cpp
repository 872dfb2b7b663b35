/*
 * Finds the lock file that marks a serial device as in use and tells who holds it. ReadDeviceLock
 * builds the file's name from the device path, tries the lock folders in turn and takes the first
 * regular file. The content yields a PID, which is then checked against the running processes and,
 * if alive, turned into a program name. Nothing is written or removed, and no state is kept
 * between calls.
 */
#include "platform/qt/device_lock.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace quarnix {

namespace {

// Where serial programs put their locks, in the order our own port tries them.
constexpr const char* kLockFolders[] = {"run/lock", "var/lock", "var/spool/locks", "var/spool/uucp", "tmp", "var/tmp"};
// A lock file is a line or two; anything larger is not one.
constexpr std::size_t kMaxLockFileBytes = 4096;

// The start must not lie past the end of the text, or substr throws; one past the last newline is
// still allowed and gives an empty line.
std::string firstLine(const std::string& text, std::size_t from = 0) {
    const std::size_t end = text.find('\n', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// UUCP locks pad the number with blanks: "      1234" becomes "1234".
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// An ASCII PID on the first line (the UUCP and Qt formats), or the binary int of old programs.
int lockPid(const std::string& content) {
    const std::string line = trimmed(firstLine(content));
    int pid = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), pid);
    // The whole line must be a number, so "12ab" is refused.
    if (ec == std::errc{} && end == line.data() + line.size() && pid > 0) return pid;
    // Tried only after the text form, so the four characters "1234" are PID 1234 and not a binary
    // value.
    if (content.size() == sizeof(std::int32_t)) {
        std::int32_t binary = 0;
        std::memcpy(&binary, content.data(), sizeof binary);
        return binary > 0 ? binary : 0;
    }
    return 0;
}

// Signal 0 delivers nothing and only checks the target; EPERM means the process exists but belongs
// to another user.
bool processAlive(int pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string programOf(int pid, const std::string& content) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (comm && std::getline(comm, name) && !name.empty()) return name;
    // Qt's lock files name the program on their second line.
    const std::size_t newline = content.find('\n');
    return newline == std::string::npos ? std::string{} : trimmed(firstLine(content, newline + 1));
}

}  // namespace

// For example "/dev/pts/3" becomes "LCK..pts_3".
std::string LockFileName(const std::string& devicePath) {
    std::string name = devicePath.rfind("/dev/", 0) == 0 ? devicePath.substr(5) : devicePath;
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return "LCK.." + name;
}

std::optional<DeviceLock> ReadDeviceLock(const std::string& rootDirectory, const std::string& devicePath) {
    const std::string name = LockFileName(devicePath);
    for (const char* folder : kLockFolders) {
        const std::filesystem::path path = std::filesystem::path(rootDirectory) / folder / name;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        std::ifstream file(path, std::ios::binary);
        std::string content(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), kMaxLockFileBytes), '\0');
        file.read(content.data(), static_cast<std::streamsize>(content.size()));
        // Cut to what was really read. An unreadable file leaves no content, so its lock is still
        // reported, with PID 0.
        content.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
        DeviceLock lock;
        lock.lockFile = path.lexically_normal().string();
        lock.pid = lockPid(content);
        // Our own lock ends the search; later folders are not looked at.
        if (lock.pid == ::getpid()) return std::nullopt;
        // Without a PID nothing can be said about the holder, so such a lock does not count as
        // stale.
        lock.stale = lock.pid != 0 && !processAlive(lock.pid);
        if (lock.pid != 0 && !lock.stale) lock.program = programOf(lock.pid, content);
        // Compares users, not processes: true for a file made by any program of the same user.
        lock.ownedByUs = info.st_uid == ::geteuid();
        return lock;
    }
    return std::nullopt;
}

}  // namespace quarnix
