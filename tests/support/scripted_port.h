#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "support/virtual_clock.h"

namespace quarnix::test {

// A serial port whose peer is a script: every written frame is recorded with its virtual time and
// handed to a responder that returns the bytes the peer sends back. Bytes can also be fed at any
// time, and the port can be made to fail as an unplugged device does.
class ScriptedPort : public SerialPort {
public:
    struct Written {
        std::vector<std::uint8_t> bytes;
        std::int64_t atNs;
    };
    using Responder = std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)>;

    explicit ScriptedPort(VirtualClock& clock) : m_clock(clock) {}

    void SetResponder(Responder responder) { m_responder = std::move(responder); }
    void Feed(const std::vector<std::uint8_t>& bytes) { m_rx.insert(m_rx.end(), bytes.begin(), bytes.end()); }
    void Fail() { m_error = true; }

    // Opening this device fails, as for a path that does not exist.
    void Refuse(const std::string& device) { m_refused.push_back(device); }

    bool Open(const std::string& device) override {
        if (std::find(m_refused.begin(), m_refused.end(), device) != m_refused.end()) return false;
        m_open = true;
        m_error = false;
        m_opened.push_back(device);
        return true;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    std::size_t BytesWaiting() override { return m_rx.size(); }
    std::vector<std::uint8_t> Read(std::size_t n) override {
        std::vector<std::uint8_t> out;
        while (n-- > 0 && !m_rx.empty()) {
            out.push_back(m_rx.front());
            m_rx.pop_front();
        }
        return out;
    }
    bool Write(const std::vector<std::uint8_t>& bytes) override {
        if (m_error) return false;
        m_written.push_back({bytes, m_clock.NowNanoseconds()});
        if (m_responder) Feed(m_responder(bytes));
        return true;
    }
    void DiscardInput() override {
        m_discards.push_back(m_rx.size());
        m_rx.clear();
    }
    bool HasError() const override { return m_error; }

    const std::vector<Written>& Frames() const { return m_written; }
    // How many bytes each discard threw away, in order.
    const std::vector<std::size_t>& Discards() const { return m_discards; }
    const std::vector<std::string>& Opened() const { return m_opened; }

private:
    VirtualClock& m_clock;
    Responder m_responder;
    std::deque<std::uint8_t> m_rx;
    std::vector<Written> m_written;
    std::vector<std::size_t> m_discards;
    std::vector<std::string> m_opened;
    std::vector<std::string> m_refused;
    bool m_open = false;
    bool m_error = false;
};

}  // namespace quarnix::test
