#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarnix::emulator {

// The instrument's side of a wire recording (as `quarnix --record-wire` writes it), played back:
// the host's bytes are checked against the recorded ones in order, and each recorded read's bytes
// leave once the host bytes before them have come, about as long after them as they were read
// then (somewhat earlier: a read comes after the bytes did), or at once when fast. The host's first byte that differs
// from the recording is kept as the mismatch; the replay goes on as if it had matched, so the host keeps its answers.
class WireReplay {
public:
    // The most a reply is sent ahead of the time the host read it in the recording.
    static constexpr std::int64_t kMostLeadNs = 20'000'000;

    struct Mismatch {
        std::size_t offset = 0;  // in the host's bytes since the start
        std::uint8_t expected = 0;
        std::uint8_t got = 0;
        std::size_t line = 0;  // of the recording
    };

    // Reads a recording's text; false with `error` naming the line it cannot read.
    bool load(const std::string& text, std::string& error);
    void setFast(bool fast) { m_fast = fast; }

    // Bytes the host wrote, as they arrive.
    void receive(const std::vector<std::uint8_t>& bytes, std::int64_t nowNs);
    // The replies due by now, in order.
    std::vector<std::uint8_t> takeDue(std::int64_t nowNs);
    // When the next reply is due; nothing while the replay waits for the host (or is done).
    std::optional<std::int64_t> nextDueNs() const;

    bool finished() const { return m_step >= m_steps.size(); }
    const std::optional<Mismatch>& mismatch() const { return m_mismatch; }
    // Host bytes that came after the recording had ended.
    std::size_t surplusBytes() const { return m_surplus; }

private:
    struct Step {
        bool fromHost = false;
        std::int64_t atMicros = 0;
        std::vector<std::uint8_t> bytes;
        std::size_t line = 0;
    };
    void completed(std::int64_t nowNs);

    std::vector<Step> m_steps;
    std::size_t m_step = 0;
    std::size_t m_matched = 0;  // of the current host step's bytes
    std::size_t m_hostOffset = 0;
    std::int64_t m_anchorNs = 0;
    std::int64_t m_anchorMicros = 0;
    bool m_started = false;
    bool m_fast = false;
    std::optional<Mismatch> m_mismatch;
    // Replies sent ahead of their time because the host wrote before they were due.
    std::vector<std::uint8_t> m_early;
    std::size_t m_surplus = 0;
};

}  // namespace quarnix::emulator
