#pragma once

#include <string>
#include <vector>

namespace quarnix::emulator {

// The emulator's control channel: lines read from a FIFO (made when nothing is at the path, and
// removed again at the end) or from a Unix socket that listens at the path.
class ControlChannel {
public:
    ControlChannel() = default;
    ~ControlChannel();
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;

    bool open(const std::string& path, std::string& error);
    // -1 until opened; poll it for reading.
    int fd() const { return m_fd; }
    // The complete lines that have arrived since the last call.
    std::vector<std::string> readLines();

private:
    int m_fd = -1;
    std::string m_madeFifo;
    std::string m_partial;
};

}  // namespace quarnix::emulator
