#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/archive_writer.h"

namespace quarnix {

// The members of a sigrok session file (".sr", format version 2): "version", the "metadata" text
// naming the sample rate and the analog channels, and each channel's samples as little-endian
// 32-bit floats in volts, one chunk ("analog-1-CHANNEL-CHUNK") per record. Analysis tools read
// the chunks of a channel as one stream: record k begins at sample (k - 1) * its length.
class SigrokSession {
public:
    // The channel names in their order ("CH1", "CH2").
    explicit SigrokSession(std::vector<std::string> channels) : m_channels(std::move(channels)) {}

    // Sample rates are whole hertz in the format: the nearest is taken, rates below 1 Hz are
    // refused (false). SampleRate() tells what was written.
    bool SetSampleRate(double samplesPerSecond);
    unsigned long long SampleRate() const { return m_hertz; }
    // One record (or a stretch of a stream): a vector of volts for each channel, all equally long.
    void AppendChunk(const std::vector<std::vector<double>>& volts);

    std::size_t Chunks() const { return m_chunks; }
    std::vector<ArchiveEntry> Entries() const;

    // "1 MHz", "40 kHz", "100 Hz": the format's rate text.
    static std::string RateText(unsigned long long hertz);

private:
    std::vector<std::string> m_channels;
    unsigned long long m_hertz = 0;
    std::size_t m_chunks = 0;
    std::vector<ArchiveEntry> m_data;
};

}  // namespace quarnix
