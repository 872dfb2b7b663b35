#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/scripted_port.h"

namespace quarnix::test {

// A minimal scripted instrument for a ScriptedPort: answers the identification probe, the
// firmware version, the compensation record read (10) and write (67), and acks everything else.
// For behaviour beyond identity and record, use the emulator.
struct FakeInstrument {
    std::array<std::uint8_t, 256> eeprom{};
    int major = 1;
    int minor = 7;
    bool answersVersion = true;
    std::vector<std::vector<std::uint8_t>> frames;

    FakeInstrument() { setWord(127, 12345); }
    void setWord(int w, int value) {
        eeprom[static_cast<std::size_t>(2 * w)] = static_cast<std::uint8_t>(value / 256);
        eeprom[static_cast<std::size_t>(2 * w + 1)] = static_cast<std::uint8_t>(value % 256);
    }
    int word(int w) const {
        return eeprom[static_cast<std::size_t>(2 * w)] * 256 + eeprom[static_cast<std::size_t>(2 * w + 1)];
    }

    std::vector<std::uint8_t> respond(const std::vector<std::uint8_t>& frame) {
        frames.push_back(frame);
        switch (frame[0]) {
            case 4:
                return {'Q', 'U', 'A', 'R', 'N', 'I', 'X'};
            case 5:
                if (!answersVersion) return {};
                return {static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor)};
            case 10: {
                std::vector<std::uint8_t> out{10};
                out.insert(out.end(), eeprom.begin(), eeprom.end());
                return out;
            }
            case 67:
                eeprom[frame[1]] = frame[2];
                return {67};
            default:
                return {frame[0]};
        }
    }
    void attach(ScriptedPort& port) {
        port.SetResponder([this](const std::vector<std::uint8_t>& frame) { return respond(frame); });
    }
};

}  // namespace quarnix::test
