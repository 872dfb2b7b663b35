#include "acquisition/roll_stream_check.h"

#include <algorithm>

namespace quarnix {

RollSampleCheck::RollSampleCheck(int decimation) {
    const int d = std::max(decimation, 1);
    // 4 d steps of 1/(4 d) fill the byte at d = 64; beyond, every value is possible.
    const int steps = std::min(4 * d, 256);
    for (int k = 0; k < steps; ++k) m_fractionPossible[static_cast<std::size_t>(64 * k / std::min(d, 64))] = true;
    m_possibleFractions = static_cast<int>(std::count(m_fractionPossible.begin(), m_fractionPossible.end(), true));
}

}  // namespace quarnix
