/*
 * Turns bytes from a FIFO or a Unix stream socket into whole text lines. open() chooses by what is
 * at the path and leaves a non-blocking descriptor to poll; readLines() then drains it and keeps
 * an unfinished line in m_partial for the next call. When a socket's peer closes, the descriptor
 * returns to -1.
 */
#include "emulator/control_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarnix::emulator {

ControlChannel::~ControlChannel() {
    if (m_fd >= 0) ::close(m_fd);
    // A FIFO that was there before open() is left in place.
    if (!m_madeFifo.empty()) ::unlink(m_madeFifo.c_str());
}

bool ControlChannel::open(const std::string& path, std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (::mkfifo(path.c_str(), 0600) != 0) {
            error = "cannot make the control FIFO " + path + ": " + std::strerror(errno);
            return false;
        }
        m_madeFifo = path;
        // stat() failed and gave no mode, so it is set by hand to take the FIFO branch below.
        info.st_mode = S_IFIFO;
    }
    if (S_ISFIFO(info.st_mode)) {
        // Read and write: the FIFO then never reports end of file when a writer goes away.
        m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    } else if (S_ISSOCK(info.st_mode)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The terminating null must fit too, hence a path of exactly the array's size is refused.
        if (path.size() >= sizeof address.sun_path) {
            error = "the control socket path is too long: " + path;
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    } else {
        error = path + " is neither a FIFO nor a Unix socket";
        return false;
    }
    if (m_fd < 0) {
        error = "cannot open the control channel " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<std::string> ControlChannel::readLines() {
    std::vector<std::string> lines;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n == 0) {
            // The socket's other end has gone; a FIFO opened for writing as well never ends.
            ::close(m_fd);
            m_fd = -1;
            break;
        }
        // The usual way out: with nothing left to read, the non-blocking read fails. A closed
        // channel also ends here, as reading from -1 fails.
        if (n < 0) break;
        m_partial.append(buffer, static_cast<std::size_t>(n));
    }
    for (std::size_t end = m_partial.find('\n'); end != std::string::npos; end = m_partial.find('\n')) {
        lines.push_back(m_partial.substr(0, end));
        m_partial.erase(0, end + 1);
    }
    return lines;
}

}  // namespace quarnix::emulator
