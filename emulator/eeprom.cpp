/*
 * Holds 256 bytes in memory, which serve the reads, and with a path mirrors them to a file that is
 * rewritten whole on each write.
 */
#include "emulator/eeprom.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace quarnix::emulator {

std::optional<Eeprom> Eeprom::withFile(const std::string& path, const EepromBytes& initial, std::string& error) {
    Eeprom eeprom(initial);
    eeprom.m_path = path;
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file of another size is refused and left untouched, not overwritten with the initial
        // contents.
        if (data.size() != eeprom.m_bytes.size()) {
            error = "EEPROM file " + path + " does not hold 256 bytes";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < data.size(); ++i) eeprom.m_bytes[i] = static_cast<std::uint8_t>(data[i]);
        return eeprom;
    }
    if (!eeprom.save()) {
        error = "cannot write EEPROM file " + path;
        return std::nullopt;
    }
    return eeprom;
}

void Eeprom::write(int address, std::uint8_t value) {
    // The mask wraps the address into the array: 256 lands on 0 and -1 on 255.
    m_bytes[static_cast<std::size_t>(address) & 0xFF] = value;
    if (!m_path.empty()) save();
}

bool Eeprom::save() const {
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace quarnix::emulator
