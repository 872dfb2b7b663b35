#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace quarnix::emulator {

// Faults the emulator can inject on request. Negative counts and zero rates mean "off".
struct FaultConfig {
    std::int64_t dieAfterBytes = -1;      // the link dies once this many bytes were sent
    std::int64_t muteAfterCommands = -1;  // the firmware hangs after answering this many commands
    int garbagePerMille = 0;              // an extra random byte after a sent byte
    int dropPerMille = 0;                 // a sent byte is lost
    int hostDropPerMille = 0;             // a byte from the host is lost on its way in
    double rollSpeedup = 1.0;             // roll samples come this many times faster than asked
};

// Applies the faults to everything the instrument sends, to the bytes it receives and to the
// commands it accepts.
class OutputFaults {
public:
    OutputFaults(FaultConfig config, std::uint64_t seed);

    // Counts a command; false once the firmware is hung.
    bool acceptCommand();
    std::vector<std::uint8_t> filter(const std::vector<std::uint8_t>& bytes);
    // Faults that start now, while the instrument runs: the firmware hangs; the link dies once
    // `bytes` more were sent.
    void muteNow() { m_muted = true; }
    void dieAfterMoreBytes(std::int64_t bytes);
    // What arrives of the host's bytes.
    std::vector<std::uint8_t> filterIncoming(const std::vector<std::uint8_t>& bytes);
    void setHostDropPerMille(int perMille) { m_config.hostDropPerMille = perMille; }
    // The line turns noisy (or sound again, with 0s) for what the instrument sends.
    void setOutputPerMille(int garbagePerMille, int dropPerMille);
    // One fault at a chosen byte: after `bytes` more were sent, the next `drop` bytes are lost and
    // `insert` goes out in their place. Tests aim it at a position inside a sample or a reply.
    void injectAfterMoreBytes(std::int64_t bytes, int drop, std::vector<std::uint8_t> insert);
    bool linkDead() const { return m_dead; }
    bool muted() const { return m_muted; }
    const FaultConfig& config() const { return m_config; }

private:
    FaultConfig m_config;
    std::mt19937_64 m_random;
    // Its own stream, so a flaky cable does not change which sent bytes the other faults hit.
    std::mt19937_64 m_hostRandom;
    std::int64_t m_commands = 0;
    std::int64_t m_sent = 0;
    struct Injection {
        std::int64_t atSent;
        int drop;
        std::vector<std::uint8_t> insert;
    };
    std::vector<Injection> m_injections;
    int m_dropping = 0;
    bool m_dead = false;
    bool m_muted = false;
};

}  // namespace quarnix::emulator
