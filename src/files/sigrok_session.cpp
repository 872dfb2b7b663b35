/*
 * Collects the members of a sigrok session archive in memory. AppendChunk turns volts into float
 * bytes at once and stores them, while Entries builds the version and metadata afresh and puts
 * them in front of copies of the stored chunks. The rate enters the text there, so it may be set
 * before or after the chunks.
 */
#include "files/sigrok_session.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quarnix {

namespace {

void appendFloat(std::string& bytes, double value) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    // Low byte first on any host: 1.0 has the bits 0x3F800000 and is stored as 00 00 80 3F.
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((bits >> shift) & 0xFF);
}

}  // namespace

bool SigrokSession::SetSampleRate(double samplesPerSecond) {
    const double hertz = std::nearbyint(samplesPerSecond);
    // NaN fails the comparison and is refused with it; a refusal keeps the earlier rate.
    if (!(hertz >= 1) || !std::isfinite(hertz)) return false;
    m_hertz = static_cast<unsigned long long>(hertz);
    return true;
}

void SigrokSession::AppendChunk(const std::vector<std::vector<double>>& volts) {
    ++m_chunks;
    for (std::size_t ch = 0; ch < m_channels.size() && ch < volts.size(); ++ch) {
        ArchiveEntry entry{"analog-1-" + std::to_string(ch + 1) + "-" + std::to_string(m_chunks), {}};
        entry.data.reserve(volts[ch].size() * 4);
        for (double v : volts[ch]) appendFloat(entry.data, v);
        m_data.push_back(std::move(entry));
    }
}

std::string SigrokSession::RateText(unsigned long long hertz) {
    static constexpr struct {
        unsigned long long factor;
        const char* unit;
    } kUnits[] = {{1'000'000'000, "GHz"}, {1'000'000, "MHz"}, {1'000, "kHz"}};
    // The largest unit that divides evenly wins, so no digit is lost: 1500000 gives "1500 kHz",
    // and 0 falls through to "0 Hz".
    for (const auto& [factor, unit] : kUnits)
        if (hertz >= factor && hertz % factor == 0) return std::to_string(hertz / factor) + " " + unit;
    return std::to_string(hertz) + " Hz";
}

std::vector<ArchiveEntry> SigrokSession::Entries() const {
    std::string metadata = "[global]\nsigrok version=0.5.2\n\n[device 1]\nsamplerate=" + RateText(m_hertz) +
                           "\ntotal analog=" + std::to_string(m_channels.size()) + "\n";
    for (std::size_t ch = 0; ch < m_channels.size(); ++ch)
        metadata += "analog" + std::to_string(ch + 1) + "=" + m_channels[ch] + "\n";
    std::vector<ArchiveEntry> entries{{"version", "2"}, {"metadata", metadata}};
    entries.insert(entries.end(), m_data.begin(), m_data.end());
    return entries;
}

}  // namespace quarnix
