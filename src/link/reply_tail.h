#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quarnix {

// When a reply that ends in a part packet is complete. The bridge hands over whole packets as
// they fill and holds a last part back until its latency timer runs out: 2 ms when the program
// could set it, whatever the driver has otherwise, and for an emulator whatever it models. That
// hold-back is learned from replies waited for on the port, so a known reply can be slept through
// to its end with one wake. The smallest of the recent hold-backs is used, so a sleep rather ends
// before the part than after it (then the wait goes on on the port as before), and every
// kProbeEvery-th reply is waited for on the port again, so a shorter hold-back is learned too.
class ReplyTail {
public:
    static constexpr int kProbeEvery = 16;
    static constexpr std::size_t kKept = 8;

    // The time a reply of `bytes` bytes to the frame written at frameNs is expected complete;
    // nothing when it ends on a whole packet, nothing is learned yet, or this reply is a probe.
    std::optional<std::int64_t> expectedEnd(std::int64_t frameNs, std::size_t bytes);
    // A reply of `bytes` bytes to the frame written at frameNs, waited for without expectedEnd,
    // was found complete at seenNs.
    void observe(std::int64_t frameNs, std::size_t bytes, std::int64_t seenNs);
    // Another device: nothing learned holds for it.
    void forget();

private:
    static std::int64_t wholePacketsNs(std::size_t bytes);

    std::array<std::int64_t, kKept> m_holdBacks{};
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    int m_sinceProbe = 0;
};

}  // namespace quarnix
