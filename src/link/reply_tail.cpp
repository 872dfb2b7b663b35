#include "link/reply_tail.h"

#include <algorithm>

#include "link/command_link.h"

namespace quarnix {

namespace {

// More lengths than this are not remembered (another firmware's blocks, a test's odd replies):
// the oldest is dropped.
constexpr std::size_t kMostLengths = 8;

}  // namespace

std::int64_t ReplyTail::wholePacketsNs(std::size_t bytes) {
    const std::size_t whole = bytes / CommandLink::kPacketBytes;
    return static_cast<std::int64_t>(static_cast<double>(whole * CommandLink::kPacketBytes) *
                                     CommandLink::kByteMicroseconds * 1000.0);
}

ReplyTail::Learned* ReplyTail::learnedFor(std::size_t bytes) {
    const auto found =
        std::find_if(m_learned.begin(), m_learned.end(), [bytes](const Learned& l) { return l.bytes == bytes; });
    return found == m_learned.end() ? nullptr : &*found;
}

std::optional<std::int64_t> ReplyTail::expectedEnd(std::int64_t frameNs, std::size_t bytes) {
    Learned* learned = learnedFor(bytes);
    if (bytes % CommandLink::kPacketBytes == 0 || !learned) return std::nullopt;
    // A reply may be asked for in two steps (a poll's reply byte, then its block): counted once.
    // Each length counts its own probes, or a record's replies in a fixed order would always put
    // the probe on the same one.
    if (m_askedFrameNs != frameNs) {
        m_askedFrameNs = frameNs;
        m_probing = ++learned->sinceProbe >= kProbeEvery;
        if (m_probing) learned->sinceProbe = 0;
    }
    if (m_probing) return std::nullopt;
    const auto kept = learned->holdBacks.begin() + static_cast<std::ptrdiff_t>(learned->count);
    return frameNs + wholePacketsNs(bytes) + *std::min_element(learned->holdBacks.begin(), kept);
}

void ReplyTail::observe(std::int64_t frameNs, std::size_t bytes, std::int64_t seenNs) {
    if (bytes % CommandLink::kPacketBytes == 0) return;
    Learned* learned = learnedFor(bytes);
    if (!learned) {
        if (m_learned.size() >= kMostLengths) m_learned.erase(m_learned.begin());
        learned = &m_learned.emplace_back();
        learned->bytes = bytes;
    }
    learned->holdBacks[learned->next] = std::max<std::int64_t>(0, seenNs - frameNs - wholePacketsNs(bytes));
    learned->next = (learned->next + 1) % kKept;
    learned->count = std::min(learned->count + 1, kKept);
}

void ReplyTail::forget() {
    m_learned.clear();
    m_askedFrameNs.reset();
    m_probing = false;
}

}  // namespace quarnix
