#include "emulator/wire_pacer.h"

#include <algorithm>

namespace quarnix::emulator {

void WirePacer::push(const TimedBytes& chunk) {
    // Output faster than the wire (a runaway roll stream) fills the firmware's transmit buffer;
    // what finds it full is lost, so the backlog, and what still comes after a stop, stays small.
    if (m_timing.byteNs > 0 && m_wireFreeNs > chunk.timeNs + kTransmitBufferBytes * m_timing.byteNs) return;
    std::int64_t start = std::max(chunk.timeNs, m_wireFreeNs);
    std::int64_t earliest = chunk.timeNs + m_timing.latencyNs;
    std::int64_t wire = start;
    for (std::uint8_t byte : chunk.bytes) {
        wire += m_timing.byteNs;
        m_queue.push_back(Delivery{std::max(wire, earliest), byte});
    }
    m_wireFreeNs = wire;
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
}

}  // namespace quarnix::emulator
