#include "emulator/roll_stream.h"

#include <algorithm>
#include <cmath>

namespace quarnix::emulator {

void RollStream::start(double now, double sampleClockSeconds, int decimation, double speedup) {
    m_running = true;
    m_start = now;
    m_decimation = std::max(decimation, 1);
    // A speed-up above 1 is a fault: a stream faster than its nominal rate.
    m_clock = sampleClockSeconds / std::max(speedup, 1e-6);
    m_interval = m_clock * m_decimation;
    m_sent = 0;
}

std::array<std::uint8_t, 2> RollStream::encode(double codes) {
    double value = std::clamp(codes, 0.0, 255.0 + 255.0 / 256.0);
    double high = std::floor(value);
    double low = std::floor((value - high) * 256.0);
    return {static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low)};
}

std::array<std::uint8_t, 4> RollStream::takeSample(const FrontEnd& frontEnd) {
    double begin = m_start + static_cast<double>(m_sent) * m_interval;
    std::array<double, 2> sum{0.0, 0.0};
    for (int m = 1; m <= m_decimation; ++m) {
        double t = begin + m * m_clock;
        for (int ch = 1; ch <= 2; ++ch) sum[ch - 1] += frontEnd.reading10(ch, t);
    }
    ++m_sent;
    // 10-bit conversions averaged and brought to the 8-bit record scale with a fractional byte.
    auto ch1 = encode(sum[0] / m_decimation / 4.0);
    auto ch2 = encode(sum[1] / m_decimation / 4.0);
    return {ch1[0], ch1[1], ch2[0], ch2[1]};
}

}  // namespace quarnix::emulator
