#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnix {

// The raw byte link to the instrument's USB-serial bridge.
// Open applies 1,000,000 baud, 8 data bits, no parity, 1 stop bit, no flow control,
// a 32000-byte receive and a 1024-byte transmit buffer. Every byte value passes unchanged.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual bool Open(const std::string& device) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Bytes received and not yet read. Also collects what the driver has delivered so far.
    virtual std::size_t BytesWaiting() = 0;
    // The n oldest received bytes (fewer if fewer are waiting).
    virtual std::vector<std::uint8_t> Read(std::size_t n) = 0;
    virtual bool Write(const std::vector<std::uint8_t>& bytes) = 0;
    // Empties everything received so far.
    virtual void DiscardInput() = 0;
    // True once the port reported an error it cannot recover from (device unplugged).
    virtual bool HasError() const = 0;
};

}  // namespace quarnix
