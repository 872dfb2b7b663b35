#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quarnix {

// When a reply that ends in a part packet is complete. The bridge hands over whole packets as
// they fill and holds a last part back until its latency timer runs out: 2 ms when the program
// could set it, whatever the driver has otherwise, and for an emulator whatever it models. That
// hold-back is learned from replies waited for on the port, so a known reply can be slept through
// to its end with one wake. The smallest of the recent hold-backs is used, so a sleep rather ends
// before the part than after it (then the wait goes on on the port as before), and every
// kProbeEvery-th reply is waited for on the port again, so a shorter hold-back is learned too.
// Each length of reply is learned on its own: the instrument starts some replies later than others
// (a poll's, with a record to fetch, a tenth of a millisecond after a block request's).
class ReplyTail {
public:
    static constexpr int kProbeEvery = 16;
    static constexpr std::size_t kKept = 8;

    // The time a reply of `bytes` bytes to the frame written at frameNs is expected complete;
    // nothing when it ends on a whole packet, nothing is learned for its length yet, or this reply
    // is a probe (asked again for the same frame, the answer is the same).
    std::optional<std::int64_t> expectedEnd(std::int64_t frameNs, std::size_t bytes);
    // A reply of `bytes` bytes to the frame written at frameNs, waited for without expectedEnd,
    // was found complete at seenNs.
    void observe(std::int64_t frameNs, std::size_t bytes, std::int64_t seenNs);
    // Another device: nothing learned holds for it.
    void forget();

private:
    struct Learned {
        std::size_t bytes = 0;
        std::array<std::int64_t, kKept> holdBacks{};
        std::size_t count = 0;
        std::size_t next = 0;
        int sinceProbe = 0;
    };

    static std::int64_t wholePacketsNs(std::size_t bytes);
    Learned* learnedFor(std::size_t bytes);

    // A few lengths at most: the record blocks' replies and the poll's.
    std::vector<Learned> m_learned;
    std::optional<std::int64_t> m_askedFrameNs;
    bool m_probing = false;
};

}  // namespace quarnix
