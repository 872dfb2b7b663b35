#pragma once

namespace quarnix {

// Which limits of the converter a channel's newest record reached. A sample at a limit is clipped,
// so the trace and every value measured from that record may be wrong.
struct OverRange {
    // The 8-bit record codes; a roll sample's integer part is on the same scale.
    static constexpr double kLowestCode = 0;
    static constexpr double kHighestCode = 255;

    bool Low = false;
    bool High = false;

    bool Any() const { return Low || High; }
    // Notes one decoded sample, in converter codes.
    void Take(double code) {
        Low = Low || code <= kLowestCode;
        High = High || code >= kHighestCode;
    }
};

// The over-range of the roll window: a clipped sample keeps its channel marked until it has
// scrolled out of the window of `window` samples.
class RollingOverRange {
public:
    // Notes the newest sample (converter codes) and returns the state of the window it ends.
    OverRange Take(double code, int window) {
        OverRange sample;
        sample.Take(code);
        m_sinceLow = sample.Low ? 0 : age(m_sinceLow);
        m_sinceHigh = sample.High ? 0 : age(m_sinceHigh);
        return OverRange{m_sinceLow < window, m_sinceHigh < window};
    }

private:
    static constexpr int kLongAgo = 1 << 30;
    static int age(int since) { return since < kLongAgo ? since + 1 : since; }

    int m_sinceLow = kLongAgo;
    int m_sinceHigh = kLongAgo;
};

}  // namespace quarnix
