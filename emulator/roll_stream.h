#pragma once

#include <array>
#include <cstdint>

#include "emulator/front_end.h"

namespace quarnix::emulator {

// Roll mode: after command 63 one two-channel sample every `decimation` sample-clock periods,
// each the mean of the conversions taken during its interval, until command 6.
class RollStream {
public:
    void start(double now, double sampleClockSeconds, int decimation, double speedup);
    void stop() { m_running = false; }
    bool running() const { return m_running; }
    double nextSampleTime() const { return m_start + static_cast<double>(m_sent + 1) * m_interval; }
    // CH1 high, CH1 low, CH2 high, CH2 low of the next sample: value = high + low / 256 codes.
    std::array<std::uint8_t, 4> takeSample(const FrontEnd& frontEnd);

    static std::array<std::uint8_t, 2> encode(double codes);

private:
    bool m_running = false;
    double m_start = 0.0;
    double m_clock = 0.0;
    double m_interval = 0.0;
    int m_decimation = 1;
    std::int64_t m_sent = 0;
};

}  // namespace quarnix::emulator
