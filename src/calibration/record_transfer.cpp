/*
 * Fetches the compensation record in one exchange and stores it one byte per command, then reads
 * it back to compare. Both directions share the program's link and port, and a loss is reported
 * through the return value, with the place where it happened.
 */
#include "calibration/record_transfer.h"

#include <algorithm>
#include <vector>

#include "link/command_codes.h"
#include "program.h"

namespace quarnix {

namespace {

// High byte first: 0x30 followed by 0x39 gives 256 * 48 + 57 = 12345.
int wordAt(const RecordTransfer::Bytes& bytes, int w) { return 256 * bytes[2 * w] + bytes[2 * w + 1]; }

}  // namespace

bool RecordTransfer::linkLost() const { return m_prog.Link.LinkLost() || !m_prog.Port.IsOpen(); }

std::optional<RecordTransfer::Bytes> RecordTransfer::Read() {
    if (linkLost()) return std::nullopt;
    CommandLink& link = m_prog.Link;
    link.SendCommand(command::kReadCompRecord);
    // Sending may be what reveals a loss, so the link is checked again before waiting for the
    // data.
    if (linkLost() || !link.WaitForBytes(Bytes{}.size())) return std::nullopt;
    const std::vector<std::uint8_t> read = m_prog.Port.Read(Bytes{}.size());
    // A short read counts as no record, so callers never see a partly filled one.
    if (read.size() != Bytes{}.size()) return std::nullopt;
    Bytes bytes;
    std::copy(read.begin(), read.end(), bytes.begin());
    return bytes;
}

bool RecordTransfer::writeByte(int address, int value) {
    if (linkLost()) return false;
    // The reply byte is only an acknowledgement; what arrived is checked by reading the record back.
    m_prog.Link.SendCommand(command::kWriteCompByte, address, value);
    return !linkLost();
}

RecordTransfer::WriteOutcome RecordTransfer::Write(const Bytes& record) {
    using Kind = WriteOutcome::Kind;
    if (!writeByte(kMarkerAddress, kInvalidMarkerHigh)) return {Kind::LostWhileWriting, -1};
    for (int address = 0; address < static_cast<int>(record.size()); ++address)
        if (!writeByte(address, record[static_cast<std::size_t>(address)]))
            return {Kind::LostWhileWriting, address / 2};

    const std::optional<Bytes> stored = Read();
    // Every byte was sent by now, but nothing confirms what was stored.
    if (!stored) return {Kind::LostWhileReading};
    WriteOutcome outcome;
    for (int w = 0; w < static_cast<int>(record.size()) / 2; ++w) {
        if (wordAt(*stored, w) == wordAt(record, w)) continue;
        // The first mismatch fills in the details and later ones are just counted: if words 5 and
        // 9 differ, word is 5 and differingWords is 2.
        if (outcome.differingWords++ == 0) {
            outcome.kind = Kind::Differs;
            outcome.word = w;
            outcome.readBack = wordAt(*stored, w);
            outcome.written = wordAt(record, w);
        }
    }
    // What the unit holds is not what was meant: it must not pass for a calibration at the next start.
    if (outcome.kind == Kind::Differs) writeByte(kMarkerAddress, kInvalidMarkerHigh);
    return outcome;
}

}  // namespace quarnix
