#include "link/command_link.h"

#include <algorithm>
#include <cstdint>

#include "link/command_codes.h"
#include "platform/timing.h"
#include "program.h"

namespace quarnix {

namespace {

constexpr char kLostLinkText[] =
    "The oscilloscope does not respond. Please check the USB connection and restart the program.";
constexpr char kLostLinkTitle[] = "Connection Problem";

int frameLength(int command) {
    if (command <= 20) return 1;
    if (command <= 50) return 2;
    if (command <= 100) return 3;
    if (command <= 150) return 4;
    return 5;
}

std::uint8_t byteOf(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// How long a wait for `missing` more bytes may sleep without yielding: the wire time of the whole
// packets among them but one, capped. The packet on its way may be almost complete, so one
// packet's time is left out; the sleep then never ends after the last byte arrived, even when the
// block ends on a packet boundary. Waking for each packet in the event loop would cost a pass per
// 620 us. Zero when less than that is missing: the rest is waited for in the event loop, which
// wakes as it arrives.
std::int64_t wireSleepMicroseconds(std::size_t missing) {
    const std::size_t wholePackets = missing / CommandLink::kPacketBytes;
    if (wholePackets < 2) return 0;
    const auto wireUs = static_cast<std::int64_t>(static_cast<double>((wholePackets - 1) * CommandLink::kPacketBytes) *
                                                  CommandLink::kByteMicroseconds);
    return std::min<std::int64_t>(std::int64_t{CommandLink::kLongestSleepMilliseconds} * 1000, wireUs);
}

}  // namespace

std::vector<std::uint8_t> CommandLink::Frame(int Command, int Param1, int Param2, int Param3, int Param4) {
    const int params[] = {Param1, Param2, Param3, Param4};
    std::vector<std::uint8_t> frame{byteOf(Command)};
    for (int i = 1; i < frameLength(Command); ++i) frame.push_back(byteOf(params[i - 1]));
    return frame;
}

void CommandLink::pace() {
    if (!m_lastFrameNs) return;
    const double sinceUs = static_cast<double>(m_prog.SystemClock.NowNanoseconds() - *m_lastFrameNs) / 1000.0;
    if (sinceUs < kPacingMicroseconds) PreciseWait(m_prog.SystemClock, m_prog.Events, kPacingMicroseconds - sinceUs);
}

bool CommandLink::writeFrame(const std::vector<std::uint8_t>& frame) {
    SerialPort& port = m_prog.Port;
    // Emptied right before the frame, so the reply byte is the first byte after it.
    port.DiscardInput();
    const bool written = port.Write(frame);
    ++m_framesWritten;
    // Taken once the driver has the frame, so the next one is at least the interval behind it.
    m_lastFrameNs = m_prog.SystemClock.NowNanoseconds();
    if (!written) reportLostLink();
    return written;
}

int CommandLink::SendCommand(int Command, int Param1, int Param2, int Param3, int Param4, bool GetResponse) {
    pace();
    if (!m_prog.Port.IsOpen()) return 0;
    if (!writeFrame(Frame(Command, Param1, Param2, Param3, Param4))) return 0;
    if (!GetResponse) return -1;
    return ReadByte();
}

int CommandLink::SendCommandShort(int Command, int Param1, int Param2) {
    // Codes above 50 carry two parameters here whatever their range says.
    const int framed = Command > 50 ? 51 : Command;
    pace();
    if (!m_prog.Port.IsOpen()) return 0;
    std::vector<std::uint8_t> frame = Frame(framed, Param1, Param2, 0, 0);
    frame[0] = byteOf(Command);
    if (!writeFrame(frame)) return 0;
    return ReadByte();
}

bool CommandLink::WaitForBytes(std::size_t n, const std::function<bool()>& cancelled) {
    SerialPort& port = m_prog.Port;
    Clock& clock = m_prog.SystemClock;
    // The first pass counts as progress, so the time-out runs from the start of the wait.
    std::size_t seen = SIZE_MAX;
    std::int64_t lastProgress = clock.NowNanoseconds();
    const std::uint64_t framesAtStart = m_framesWritten;
    for (;;) {
        if (m_framesWritten != framesAtStart) return false;
        if (!port.IsOpen() || port.HasError()) break;
        const std::size_t waiting = port.BytesWaiting();
        if (waiting >= n) return true;
        if (cancelled && cancelled()) return false;
        const std::int64_t now = clock.NowNanoseconds();
        if (waiting != seen) {
            seen = waiting;
            lastProgress = now;
        } else if (now - lastProgress >= kLinkTimeoutNanoseconds) {
            break;
        }
        const std::int64_t sleepUs = wireSleepMicroseconds(n - waiting);
        if (sleepUs > 0) {
            clock.SleepMicroseconds(sleepUs);
            m_prog.Events.Yield();
        } else {
            m_prog.Events.WaitForEvents(kWaitSliceMilliseconds);
        }
    }
    reportLostLink();
    return false;
}

std::vector<std::uint8_t> CommandLink::ReadString(int DataLength) {
    const std::size_t n = DataLength > 0 ? static_cast<std::size_t>(DataLength) : 0;
    SerialPort& port = m_prog.Port;
    std::vector<std::uint8_t> data;
    if (port.IsOpen() && WaitForBytes(n, [this] { return !m_prog.MainPanel.ScanRunning; })) data = port.Read(n);
    // Anything late or extra must not shift the next block.
    if (port.IsOpen()) port.DiscardInput();
    if (data.size() != n) data.assign(n, 0);
    return data;
}

int CommandLink::ReadWord() {
    if (!m_prog.Port.IsOpen() || !WaitForBytes(2)) return 0;
    const std::vector<std::uint8_t> bytes = m_prog.Port.Read(2);
    if (bytes.size() != 2) return 0;
    return bytes[0] * 256 + bytes[1];
}

int CommandLink::ReadByte() {
    if (!m_prog.Port.IsOpen() || !WaitForBytes(1)) return 0;
    const std::vector<std::uint8_t> bytes = m_prog.Port.Read(1);
    return bytes.empty() ? 0 : bytes[0];
}

void CommandLink::SFR_Write(int sfr_addr, int sfr_data) {
    SendCommand(command::kWriteRegister, sfr_addr / 256, sfr_addr % 256, sfr_data / 256, sfr_data % 256, true);
}

int CommandLink::SFR_Read(int sfr_addr) {
    if (SendCommand(command::kReadRegister, sfr_addr / 256, sfr_addr % 256, 0, 0, false) != -1) return 0;
    return ReadWord();
}

void CommandLink::StopInstrument() {
    SerialPort& port = m_prog.Port;
    Clock& clock = m_prog.SystemClock;
    SendCommand(command::kStop);
    const std::int64_t start = clock.NowNanoseconds();
    const std::int64_t quietNs = std::int64_t{kQuietMilliseconds} * 1'000'000;
    std::int64_t quietSince = start;
    std::size_t seen = port.IsOpen() ? port.BytesWaiting() : 0;
    while (port.IsOpen() && !port.HasError()) {
        const std::int64_t now = clock.NowNanoseconds();
        if (now - quietSince >= quietNs || now - start >= std::int64_t{kLongestSettleMilliseconds} * 1'000'000) break;
        m_prog.Events.WaitForEvents(static_cast<int>((quietNs - (now - quietSince) + 999'999) / 1'000'000));
        const std::size_t waiting = port.IsOpen() ? port.BytesWaiting() : 0;
        if (waiting != seen) {
            seen = waiting;
            quietSince = clock.NowNanoseconds();
        }
    }
    if (port.IsOpen()) port.DiscardInput();
}

void CommandLink::reportLostLink() {
    if (m_linkLost) return;
    m_linkLost = true;
    // As the Stop button: the acquisition loop leaves at its next check and unlocks its controls.
    m_prog.MainPanel.ScanRunning = false;
    m_prog.Port.Close();
    m_prog.ComPortNo = -1;
    m_prog.MainPanel.RunScan.setEnabled(false);
    m_prog.Dlg.MessageBox(kLostLinkText, MessageButtons::Ok, kLostLinkTitle, MessageIcon::Critical);
}

}  // namespace quarnix
