#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quarnix::emulator {

using EepromBytes = std::array<std::uint8_t, 256>;

// The unit's 256-byte non-volatile memory holding the compensation record, optionally kept in a file
// so that it survives restarts of the emulator.
class Eeprom {
public:
    explicit Eeprom(const EepromBytes& contents) : m_bytes(contents) {}

    // Uses the file's contents if it holds a record, otherwise starts from `initial` and creates it.
    // Empty on an unreadable or unwritable file; `error` then says why.
    static std::optional<Eeprom> withFile(const std::string& path, const EepromBytes& initial, std::string& error);

    std::uint8_t read(int address) const { return m_bytes[static_cast<std::size_t>(address) & 0xFF]; }
    void write(int address, std::uint8_t value);
    const EepromBytes& bytes() const { return m_bytes; }

private:
    bool save() const;

    EepromBytes m_bytes;
    std::string m_path;
};

}  // namespace quarnix::emulator
