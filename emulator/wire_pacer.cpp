#include "emulator/wire_pacer.h"

#include <algorithm>

namespace quarnix::emulator {

void WirePacer::push(const TimedBytes& chunk) {
    // Output faster than the wire (a runaway roll stream) fills the firmware's transmit buffer;
    // what finds it full is lost, so the backlog, and what still comes after a stop, stays small.
    if (m_timing.byteNs > 0 && m_wireFreeNs > chunk.timeNs + kTransmitBufferBytes * m_timing.byteNs) return;
    std::int64_t wire = std::max(chunk.timeNs, m_wireFreeNs);
    for (std::uint8_t byte : chunk.bytes) {
        deliver(wire + m_timing.byteNs, byte);
        wire += m_timing.byteNs;
    }
    m_wireFreeNs = wire;
}

void WirePacer::deliver(std::int64_t wireNs, std::uint8_t byte) {
    // A byte after the timer ran out starts the next packet.
    if (m_packetBytes == 0 || wireNs > m_packetDeadlineNs) {
        m_packetBytes = 0;
        m_packetDeadlineNs = wireNs - m_timing.byteNs + m_timing.latencyNs;
    }
    m_queue.push_back(Delivery{std::max(wireNs, m_packetDeadlineNs), byte});
    if (++m_packetBytes < kPacketBytes) return;
    // Full: the whole packet goes with its last byte (those still queued; the queue stays in order,
    // as the previous packet went before this one's first byte).
    const std::size_t queued = std::min(m_queue.size(), static_cast<std::size_t>(m_packetBytes));
    for (std::size_t i = m_queue.size() - queued; i < m_queue.size(); ++i) m_queue[i].timeNs = wireNs;
    m_packetBytes = 0;
}

std::vector<std::uint8_t> WirePacer::popDue(std::int64_t nowNs) {
    std::vector<std::uint8_t> due;
    while (!m_queue.empty() && m_queue.front().timeNs <= nowNs) {
        due.push_back(m_queue.front().byte);
        m_queue.pop_front();
    }
    return due;
}

std::optional<std::int64_t> WirePacer::nextDueNs() const {
    if (m_queue.empty()) return std::nullopt;
    return m_queue.front().timeNs;
}

void WirePacer::clear() {
    m_queue.clear();
    m_wireFreeNs = INT64_MIN;
    m_packetBytes = 0;
    m_packetDeadlineNs = INT64_MIN;
}

}  // namespace quarnix::emulator
