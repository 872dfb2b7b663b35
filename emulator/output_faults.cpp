/*
 * Turns the instrument's byte stream into the faulty one the host sees. Both outgoing paths count
 * in sent bytes: m_sent advances for each byte that leaves, inserted and garbage bytes included,
 * but not for lost ones. The setters only change thresholds and rates or queue injections, which
 * filter() then applies. Once m_dead or m_muted is set, nothing here resets it.
 */
#include "emulator/output_faults.h"

#include <algorithm>

namespace quarnix::emulator {

OutputFaults::OutputFaults(FaultConfig config, std::uint64_t seed)
    : m_config(config), m_random(seed ^ 0xFA017ull), m_hostRandom(seed ^ 0x4057ull) {}

void OutputFaults::dieAfterMoreBytes(std::int64_t bytes) {
    m_config.dieAfterBytes = m_sent + std::max<std::int64_t>(bytes, 0);
    if (bytes <= 0) m_dead = true;
}

void OutputFaults::setOutputPerMille(int garbagePerMille, int dropPerMille) {
    m_config.garbagePerMille = std::clamp(garbagePerMille, 0, 1000);
    m_config.dropPerMille = std::clamp(dropPerMille, 0, 1000);
}

void OutputFaults::injectAfterMoreBytes(std::int64_t bytes, int drop, std::vector<std::uint8_t> insert) {
    m_injections.push_back(Injection{m_sent + std::max<std::int64_t>(bytes, 0), std::max(drop, 0), std::move(insert)});
}

// With muteAfterCommands at 3, three commands pass and the fourth sets m_muted. The hang starts at
// the refused command, so filter() can still let out the third one's reply.
bool OutputFaults::acceptCommand() {
    if (m_muted) return false;
    if (m_config.muteAfterCommands >= 0 && m_commands >= m_config.muteAfterCommands) {
        m_muted = true;
        return false;
    }
    ++m_commands;
    return true;
}

std::vector<std::uint8_t> OutputFaults::filter(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out;
    if (m_dead || m_muted) return out;
    std::uniform_int_distribution<int> perMille(0, 999);
    std::uniform_int_distribution<int> anyByte(0, 255);
    auto send = [&](std::uint8_t b) {
        if (m_dead) return;
        out.push_back(b);
        ++m_sent;
        if (m_config.dieAfterBytes >= 0 && m_sent >= m_config.dieAfterBytes) m_dead = true;
    };
    // send() tests the limit only after adding a byte, so a limit of 0 has to be caught here or
    // one byte would escape.
    if (m_config.dieAfterBytes == 0) m_dead = true;
    for (std::uint8_t b : bytes) {
        for (auto it = m_injections.begin(); it != m_injections.end();) {
            // Injected at m_sent 110 with drop 2, the insert goes out first, then the next two
            // input bytes are skipped.
            if (it->atSent != m_sent) {
                ++it;
                continue;
            }
            m_dropping += it->drop;
            const std::vector<std::uint8_t> insert = std::move(it->insert);
            it = m_injections.erase(it);
            for (std::uint8_t extra : insert) send(extra);
        }
        if (m_dropping > 0) {
            --m_dropping;
            continue;
        }
        // Draws run from 0 to 999, so 1000 loses every byte. A zero rate takes no draw, which
        // leaves the random sequence to the other fault.
        if (m_config.dropPerMille > 0 && perMille(m_random) < m_config.dropPerMille) continue;
        send(b);
        if (m_config.garbagePerMille > 0 && perMille(m_random) < m_config.garbagePerMille) {
            send(static_cast<std::uint8_t>(anyByte(m_random)));
        }
    }
    return out;
}

std::vector<std::uint8_t> OutputFaults::filterIncoming(const std::vector<std::uint8_t>& bytes) {
    if (m_config.hostDropPerMille <= 0) return bytes;
    std::uniform_int_distribution<int> perMille(0, 999);
    std::vector<std::uint8_t> arrived;
    for (std::uint8_t b : bytes)
        if (perMille(m_hostRandom) >= m_config.hostDropPerMille) arrived.push_back(b);
    return arrived;
}

}  // namespace quarnix::emulator
