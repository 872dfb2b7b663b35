#pragma once

#include <algorithm>
#include <cstddef>

namespace quarnix::bench {

// The fastest a client can move records over the emulated wire. The instrument takes a frame the
// moment it arrives (the emulator models no outgoing UART time) and answers at once; its bytes take
// 10 us each on the UART and reach the computer in the bridge's 62-byte packets, a full one as
// soon as its last byte is in, a partial one when the latency timer (2 ms from its first byte) runs
// out. Frames go at least 100 us apart. A record is: arm, whose ack comes while the instrument
// samples; poll, once both the ack and the record are there, answered with the status, the
// position word and the first block; then three block requests, each answered with an ack and a block.
struct WireModel {
    static constexpr double kByteSeconds = 10e-6;
    static constexpr double kLatencySeconds = 2e-3;
    static constexpr double kPacingSeconds = 100e-6;
    static constexpr std::size_t kPacketBytes = 62;

    // From the instrument's answer until its last byte is in the computer.
    static double replySeconds(std::size_t n) {
        if (n == 0) return 0;
        const std::size_t full = n / kPacketBytes;
        const double fullSeconds = static_cast<double>(full * kPacketBytes) * kByteSeconds;
        if (n % kPacketBytes == 0) return fullSeconds;
        // The rest is in long before the timer runs out (62 bytes take 620 us).
        return fullSeconds + kLatencySeconds;
    }
    static double exchangeSeconds(std::size_t replyBytes) { return std::max(kPacingSeconds, replySeconds(replyBytes)); }
    // Sampling of each record as the emulator tallies it: their sum, shortest and longest. When
    // some are shorter and some longer than the arm's ack, the sum is a bound (`exact` false).
    static double recordsSeconds(long long records, std::size_t blockBytes, double samplingSum, double shortest,
                                 double longest, bool& exact) {
        const double n = static_cast<double>(records);
        const double ack = exchangeSeconds(1);
        exact = shortest >= ack || longest <= ack;
        const double sampling = std::max(samplingSum, n * ack);
        return sampling + n * (exchangeSeconds(3 + blockBytes) + 3 * exchangeSeconds(1 + blockBytes));
    }
};

}  // namespace quarnix::bench
