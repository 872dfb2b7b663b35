#pragma once

#include <array>
#include <cstdint>

namespace quarnix {

// Whether a 4-byte roll sample can be what the instrument sends. A sample is, per channel, the
// mean of `decimation` 10-bit conversions brought to the 8-bit scale: high + low / 256 =
// (sum of d conversions) / (4 d). Its fractional byte can therefore take only the 4 d values
// floor(64 k / d), k = 0 .. 4 d - 1: 0, 64, 128 and 192 for one conversion a sample. A stream that
// lost or gained a byte puts high bytes where fractional bytes belong, and garbage breaks the
// pattern as fast: at one conversion a sample of random bytes passes one time in 4096.
class RollSampleCheck {
public:
    static constexpr int kBytesPerSample = 4;

    explicit RollSampleCheck(int decimation = 1);

    bool Plausible(const std::uint8_t* sample) const {
        return m_fractionPossible[sample[1]] && m_fractionPossible[sample[3]];
    }
    // False once nearly every fractional byte is possible (long decimations): the stream's
    // alignment must then be told by its timing alone.
    bool Discriminates() const { return m_possibleFractions <= kMostFractionsToDiscriminate; }

private:
    static constexpr int kMostFractionsToDiscriminate = 128;

    std::array<bool, 256> m_fractionPossible{};
    int m_possibleFractions = 0;
};

}  // namespace quarnix
