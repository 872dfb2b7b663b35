#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace quarnix {

class Program;

// Moves the 256-byte compensation record between the program and the instrument's memory. A
// write can never leave a half-written record that passes for a calibration: the record marker is
// invalidated first, the bytes follow in address order (so the marker, at the end, is valid again
// only once everything before it is written), and the record is read back and compared. A record
// that reads back wrong gets its marker invalidated again.
class RecordTransfer {
public:
    using Bytes = std::array<std::uint8_t, 256>;
    static constexpr int kMarkerAddress = 254;  // high byte of word 127
    // A marker high byte no valid record has (12345 is 0x3039); erased memory reads 0xFF too.
    static constexpr std::uint8_t kInvalidMarkerHigh = 0xFF;

    struct WriteOutcome {
        enum class Kind { Verified, LostWhileWriting, LostWhileReading, Differs };
        Kind kind = Kind::Verified;
        // LostWhileWriting: the word being written (-1 while the marker was invalidated first).
        // Differs: the first word that reads back wrong, what it reads and what was written.
        int word = -1;
        int readBack = 0;
        int written = 0;
        int differingWords = 0;
    };

    explicit RecordTransfer(Program& prog) : m_prog(prog) {}

    // Command 10 and the 256 bytes that follow its reply; nothing on a lost link.
    std::optional<Bytes> Read();
    WriteOutcome Write(const Bytes& record);

private:
    // One command 67; false on a lost link.
    bool writeByte(int address, int value);
    bool linkLost() const;

    Program& m_prog;
};

}  // namespace quarnix
