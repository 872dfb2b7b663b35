#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace quarnix::test {

// Passes everything to a real serial port and keeps what the program wrote and when it closed the
// port, so an end-to-end test can see the wire from the program's side.
class RecordingSerialPort : public SerialPort {
public:
    explicit RecordingSerialPort(SerialPort& port) : m_port(port) {}

    bool Open(const std::string& device) override { return m_port.Open(device); }
    void Close() override {
        if (m_port.IsOpen()) ++closes;
        m_port.Close();
        writesAtLastClose = writes.size();
    }
    bool IsOpen() const override { return m_port.IsOpen(); }
    std::size_t BytesWaiting() override { return m_port.BytesWaiting(); }
    std::size_t BytesBuffered() override { return m_port.BytesBuffered(); }
    std::vector<std::uint8_t> Read(std::size_t n) override { return m_port.Read(n); }
    bool Write(const std::vector<std::uint8_t>& bytes) override {
        writes.push_back(bytes);
        return m_port.Write(bytes);
    }
    void DiscardInput() override { m_port.DiscardInput(); }
    bool HasError() const override { return m_port.HasError(); }
    bool WaitForIncoming(std::int64_t maxMicroseconds) override { return m_port.WaitForIncoming(maxMicroseconds); }
    void SetFailureHandler(std::function<void()> handler) override { m_port.SetFailureHandler(std::move(handler)); }

    std::vector<std::vector<std::uint8_t>> writes;
    // Closes of an open port, and how many writes had been made at the last close.
    int closes = 0;
    std::size_t writesAtLastClose = 0;

private:
    SerialPort& m_port;
};

}  // namespace quarnix::test
