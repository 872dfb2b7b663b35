#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
    // Bytes received and not yet read, as far as the port knows without asking the driver again
    // (at most BytesWaiting()).
    virtual std::size_t BytesBuffered() { return BytesWaiting(); }
    // The n oldest received bytes (fewer if fewer are waiting).
    virtual std::vector<std::uint8_t> Read(std::size_t n) = 0;
    virtual bool Write(const std::vector<std::uint8_t>& bytes) = 0;
    // Empties everything received so far.
    virtual void DiscardInput() = 0;
    // Blocks, without serving the event queue, until more bytes have been received or the time has
    // passed; true when bytes came. A port that takes its bytes in the event queue returns false
    // at once, and the caller waits there.
    virtual bool WaitForIncoming(std::int64_t /*maxMicroseconds*/) { return false; }
    // True once the port reported an error it cannot recover from (device unplugged).
    virtual bool HasError() const = 0;

    // Called once from the event loop, never from inside a call on the port, when an open port
    // fails (HasError turns true): the device was unplugged or the other end hung up. This is how
    // a failure is noticed while nobody is waiting for the instrument.
    virtual void SetFailureHandler(std::function<void()> handler) { m_failureHandler = std::move(handler); }

protected:
    void reportFailure() {
        if (m_failureHandler) m_failureHandler();
    }

private:
    std::function<void()> m_failureHandler;
};

}  // namespace quarnix
