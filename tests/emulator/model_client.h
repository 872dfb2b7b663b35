#pragma once

#include <cstdint>
#include <vector>

#include "emulator/instrument.h"

namespace quarnix::test {

// Talks to the instrument model the way the program does: one frame at a time with 100 us between
// frames, and reads back what the firmware sent. Its clock is its own nanosecond counter.
class ModelClient {
public:
    explicit ModelClient(emulator::InstrumentConfig config = {});

    emulator::Instrument& instrument() { return m_instrument; }
    std::int64_t nowNs() const { return m_now; }
    void advanceSeconds(double seconds);

    // Sends one frame and returns every byte the firmware sent for it.
    std::vector<std::uint8_t> send(std::vector<std::uint8_t> frame);
    // Output produced by time alone up to now (the roll stream).
    std::vector<std::uint8_t> collect();

    // The program's settings for a scope time base: 24 and, for the sample-clock bases, 30 and 61.
    void setTimeBase(int index);
    void setDac(int channel, int code);
    // Averaged 10-bit readings of both channels through command 7.
    std::vector<double> readConverters(int count);

    struct Record {
        int status = 0;
        int position = 0;
        std::vector<std::uint8_t> bytes;  // the four blocks back to back
        std::vector<int> channel(int ch) const;
    };
    // Arms with 9 (or 37 with the channel), polls every millisecond until ready or the time limit
    // is up, then fetches blocks 2 to 4.
    Record acquire(double limitSeconds = 120.0, int spectrumChannel = 0);

private:
    emulator::Instrument m_instrument;
    std::int64_t m_now = 1'000'000'000;
};

// The program's sample drop: SampleShift = base shift + timing skew, for channel 1 or 2.
int programSampleShift(int channel, int timeBaseIndex, int firmwareVersion);
// The program's rotation of a pre-trigger record: row (1-based) of the rotated CH data.
std::vector<int> programRotation(const std::vector<int>& raw, int positionWord, int triggerPosition);

}  // namespace quarnix::test
