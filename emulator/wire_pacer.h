#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "emulator/instrument.h"

namespace quarnix::emulator {

// How the bytes the firmware sends reach the computer: one after the other on the UART
// (byteNs each, 10 us at 1,000,000 baud), then as the USB bridge hands them over: in packets of
// kPacketBytes, each as soon as it is full, or, with fewer, when the bridge's latency timer runs out
// latencyNs after the packet's first byte started on the UART.
struct WireTiming {
    std::int64_t byteNs = 10'000;
    std::int64_t latencyNs = 2'000'000;

    static WireTiming instant() { return WireTiming{0, 0}; }
};

class WirePacer {
public:
    // Bytes the firmware can queue for its UART ahead of the wire.
    static constexpr std::int64_t kTransmitBufferBytes = 256;
    // Payload of one USB packet of the bridge (64 bytes, two of them its status).
    static constexpr int kPacketBytes = 62;

    explicit WirePacer(WireTiming timing = {}) : m_timing(timing) {}

    void push(const TimedBytes& chunk);
    // Bytes delivered at or before nowNs, oldest first.
    std::vector<std::uint8_t> popDue(std::int64_t nowNs);
    std::optional<std::int64_t> nextDueNs() const;
    bool empty() const { return m_queue.empty(); }
    void clear();
    const WireTiming& timing() const { return m_timing; }

private:
    struct Delivery {
        std::int64_t timeNs;
        std::uint8_t byte;
    };
    void deliver(std::int64_t wireNs, std::uint8_t byte);

    WireTiming m_timing;
    std::deque<Delivery> m_queue;
    std::int64_t m_wireFreeNs = INT64_MIN;
    // The packet being filled: bytes in it and when its latency timer runs out.
    int m_packetBytes = 0;
    std::int64_t m_packetDeadlineNs = INT64_MIN;
};

}  // namespace quarnix::emulator
