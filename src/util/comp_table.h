/*
 * Keeps 56 doubles, all zero at first, in one flat array addressed by channel, row and input case.
 */
#pragma once

#include <array>
#include <cassert>

namespace quarnix {

// A compensation table by channel (1..2), gain row (0..6) and input case (0..3).
class CompTable {
public:
    double& operator()(int channel, int row, int inputCase) { return m_values[index(channel, row, inputCase)]; }
    double operator()(int channel, int row, int inputCase) const { return m_values[index(channel, row, inputCase)]; }

private:
    static std::size_t index(int channel, int row, int inputCase) {
        assert(channel >= 1 && channel <= 2 && row >= 0 && row <= 6 && inputCase >= 0 && inputCase <= 3);
        // The input case varies fastest: channel 2, row 3, case 1 gives (7 + 3) * 4 + 1 = 41.
        return static_cast<std::size_t>(((channel - 1) * 7 + row) * 4 + inputCase);
    }
    std::array<double, 2 * 7 * 4> m_values{};
};

}  // namespace quarnix
