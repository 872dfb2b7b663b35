/*
 * Holds the logged calls and matches a repeated frame against them. After beginRepeat, keep moves
 * m_kept forward while calls match in order; the caller takes unkept before endRepeat cuts the log
 * down to that prefix, and add appends from there.
 */
#include "platform/qt/draw_call_log.h"

#include <cstring>

namespace quarnix {

void DrawCallLog::reset(std::size_t tileCount) {
    m_count = 0;
    m_kept = 0;
    m_repeating = false;
    m_usable = true;
    // Old stamps may stay, because m_serial never goes back and so no new call equals one.
    if (m_stamp.size() != tileCount) m_stamp.assign(tileCount, 0);
}

void DrawCallLog::spoil() {
    m_usable = false;
    m_repeating = false;
    m_count = 0;
    m_kept = 0;
}

void DrawCallLog::beginRepeat() {
    m_repeating = true;
    m_kept = 0;
}

bool DrawCallLog::keep(const Key& key) {
    if (!m_repeating || m_kept >= m_count) return false;
    const Call& call = m_calls[m_kept];
    // The points compared bit for bit: the same bits draw the same pixels.
    const bool same =
        call.stroke == key.stroke && call.points.size() == key.points.size() &&
        (key.points.empty() || std::memcmp(call.points.data(), key.points.data(), key.points.size_bytes()) == 0);
    if (same) ++m_kept;
    return same;
}

std::span<const DrawCallLog::Call> DrawCallLog::unkept() const {
    return std::span<const Call>(m_calls.data() + m_kept, m_count - m_kept);
}

void DrawCallLog::endRepeat() {
    if (!m_repeating) return;
    m_repeating = false;
    m_count = m_kept;
}

void DrawCallLog::add(const Key& key) {
    if (!m_usable) return;
    if (m_count >= kMostCalls) {
        spoil();
        return;
    }
    if (m_calls.size() <= m_count) m_calls.emplace_back();
    Call& call = m_calls[m_count++];
    ++m_serial;
    call.stroke = key.stroke;
    call.points.assign(key.points.begin(), key.points.end());
    // Starts at the previous call's end, so a call that records no pixels has an empty range.
    call.recordedEnd = m_count > 1 ? m_calls[m_count - 2].recordedEnd : 0;
    call.tiles.clear();
}

}  // namespace quarnix
