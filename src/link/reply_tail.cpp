#include "link/reply_tail.h"

#include <algorithm>

#include "link/command_link.h"

namespace quarnix {

std::int64_t ReplyTail::wholePacketsNs(std::size_t bytes) {
    const std::size_t whole = bytes / CommandLink::kPacketBytes;
    return static_cast<std::int64_t>(static_cast<double>(whole * CommandLink::kPacketBytes) *
                                     CommandLink::kByteMicroseconds * 1000.0);
}

std::optional<std::int64_t> ReplyTail::expectedEnd(std::int64_t frameNs, std::size_t bytes) {
    if (bytes % CommandLink::kPacketBytes == 0 || m_count == 0) return std::nullopt;
    if (++m_sinceProbe >= kProbeEvery) {
        m_sinceProbe = 0;
        return std::nullopt;
    }
    const auto kept = m_holdBacks.begin() + static_cast<std::ptrdiff_t>(m_count);
    return frameNs + wholePacketsNs(bytes) + *std::min_element(m_holdBacks.begin(), kept);
}

void ReplyTail::observe(std::int64_t frameNs, std::size_t bytes, std::int64_t seenNs) {
    if (bytes % CommandLink::kPacketBytes == 0) return;
    m_holdBacks[m_next] = std::max<std::int64_t>(0, seenNs - frameNs - wholePacketsNs(bytes));
    m_next = (m_next + 1) % kKept;
    m_count = std::min(m_count + 1, kKept);
}

void ReplyTail::forget() {
    m_count = 0;
    m_next = 0;
    m_sinceProbe = 0;
}

}  // namespace quarnix
