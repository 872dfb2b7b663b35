/*
 * Gives a test one end of a pseudo-terminal, while the code under test opens the other end by path
 * like a serial device. The descriptor is non-blocking, so the timed calls try a read or write,
 * sleep in poll when nothing moved, and check their deadline between tries. A test asks IsValid()
 * first, because the constructor reports a failure in no other way.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnix::test {

// The far end of a pseudo-terminal: the test talks through it, the port under test opens SlavePath().
class PtyMaster {
public:
    PtyMaster() {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        // Leaves the slave path empty, so IsValid() is false even when the descriptor did open;
        // Close() still releases it.
        if (m_fd < 0 || grantpt(m_fd) != 0 || unlockpt(m_fd) != 0) return;
        if (const char* name = ptsname(m_fd)) m_slavePath = name;
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~PtyMaster() { Close(); }
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;

    bool IsValid() const { return m_fd >= 0 && !m_slavePath.empty(); }
    const std::string& SlavePath() const { return m_slavePath; }

    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        // Makes a second Close() do nothing, such as the destructor's after an explicit one.
        m_fd = -1;
    }

    // Writes what the pty takes now without blocking; returns the count written.
    std::size_t WriteSome(const std::uint8_t* data, std::size_t size) {
        const ssize_t n = ::write(m_fd, data, size);
        // A full pty and a real error both count as 0, so WriteAll simply tries again until its
        // deadline.
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    bool WriteAll(const std::vector<std::uint8_t>& bytes, int timeoutMs = 2000) {
        std::size_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
            done += WriteSome(bytes.data() + done, bytes.size() - done);
            if (done < bytes.size()) waitFor(POLLOUT, 10);
        }
        return done == bytes.size();
    }

    // Collects exactly count bytes unless the time runs out first.
    std::vector<std::uint8_t> ReadExactly(std::size_t count, int timeoutMs = 2000) {
        std::vector<std::uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::uint8_t chunk[4096];
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            // The cap leaves bytes beyond count in the pty for the next call.
            const ssize_t n = ::read(m_fd, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (n > 0) {
                bytes.insert(bytes.end(), chunk, chunk + n);
            } else {
                waitFor(POLLIN, 10);
            }
        }
        return bytes;
    }

private:
    void waitFor(short events, int ms) {
        pollfd p{m_fd, events, 0};
        ::poll(&p, 1, ms);
    }

    int m_fd = -1;
    std::string m_slavePath;
};

}  // namespace quarnix::test
