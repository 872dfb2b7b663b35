#include "link/command_link.h"

#include <algorithm>
#include <cstdint>

#include "link/command_codes.h"
#include "platform/timing.h"

namespace quarnix {

namespace {

// Counts a wait in progress for as long as it lasts.
class ExchangeScope {
public:
    explicit ExchangeScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~ExchangeScope() { --m_depth; }
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

private:
    int& m_depth;
};

int frameLength(int command) {
    if (command <= 20) return 1;
    if (command <= 50) return 2;
    if (command <= 100) return 3;
    if (command <= 150) return 4;
    return 5;
}

std::uint8_t byteOf(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// How long a wait for `missing` more bytes may sleep without serving the event queue: the wire
// time of the whole packets among them, capped. Waking in the event loop for each packet would
// cost a pass per 620 us. The packet on its way may be almost complete, so when the reply ends
// on a packet boundary one packet's time is left out and the sleep never ends after the last
// byte arrived. A reply that ends in a part packet needs no such margin: the bridge holds that
// part back until its latency timer runs out (1 ms at the least), longer than a whole packet
// takes. Zero when only that part is missing: it is waited for as it arrives.
std::int64_t wireSleepMicroseconds(std::size_t missing) {
    std::size_t wholePackets = missing / CommandLink::kPacketBytes;
    if (missing % CommandLink::kPacketBytes == 0 && wholePackets > 0) --wholePackets;
    if (wholePackets == 0) return 0;
    const auto wireUs = static_cast<std::int64_t>(static_cast<double>(wholePackets * CommandLink::kPacketBytes) *
                                                  CommandLink::kByteMicroseconds);
    return std::min<std::int64_t>(std::int64_t{CommandLink::kLongestSleepMilliseconds} * 1000, wireUs);
}

}  // namespace

CommandLink::CommandLink(SerialPort& port, Clock& clock, EventQueue& events)
    : m_port(port), m_clock(clock), m_events(events) {
    m_port.SetFailureHandler([this] { onPortFailure(); });
}

void CommandLink::BeginConnection(bool quietFailure) {
    m_replyTail.forget();
    m_linkLost = false;
    m_connected = false;
    m_connecting = true;
    m_quietFailure = quietFailure;
}

void CommandLink::ConnectionEstablished(const SerialDevice& device) {
    m_connecting = false;
    m_quietFailure = false;
    m_connected = true;
    for (LinkObserver* observer : m_observers) observer->OnLinkConnected(device);
}

void CommandLink::onPortFailure() { reportLostLink(); }

std::vector<std::uint8_t> CommandLink::Frame(int Command, int Param1, int Param2, int Param3, int Param4) {
    const int params[] = {Param1, Param2, Param3, Param4};
    std::vector<std::uint8_t> frame{byteOf(Command)};
    for (int i = 1; i < frameLength(Command); ++i) frame.push_back(byteOf(params[i - 1]));
    return frame;
}

void CommandLink::pace() {
    if (!m_lastFrameNs) return;
    const double sinceUs = static_cast<double>(m_clock.NowNanoseconds() - *m_lastFrameNs) / 1000.0;
    if (sinceUs >= kPacingMicroseconds) return;
    const ExchangeScope exchange(m_exchangeDepth);
    PreciseWait(m_clock, m_events, kPacingMicroseconds - sinceUs);
}

bool CommandLink::writeFrame(const std::vector<std::uint8_t>& frame) {
    SerialPort& port = m_port;
    // Emptied right before the frame, so the reply byte is the first byte after it.
    port.DiscardInput();
    const bool written = port.Write(frame);
    ++m_framesWritten;
    // Taken once the driver has the frame, so the next one is at least the interval behind it.
    m_lastFrameNs = m_clock.NowNanoseconds();
    if (!written) reportLostLink();
    return written;
}

int CommandLink::SendCommand(int Command, int Param1, int Param2, int Param3, int Param4, bool GetResponse) {
    pace();
    if (!m_port.IsOpen()) return 0;
    if (!writeFrame(Frame(Command, Param1, Param2, Param3, Param4))) return 0;
    if (!GetResponse) return -1;
    return ReadByte();
}

int CommandLink::SendCommandShort(int Command, int Param1, int Param2) {
    // Codes above 50 carry two parameters here whatever their range says.
    const int framed = Command > 50 ? 51 : Command;
    pace();
    if (!m_port.IsOpen()) return 0;
    std::vector<std::uint8_t> frame = Frame(framed, Param1, Param2, 0, 0);
    frame[0] = byteOf(Command);
    if (!writeFrame(frame)) return 0;
    return ReadByte();
}

std::size_t CommandLink::firstLook(std::size_t n) {
    // What the port holds may do without asking the driver: enough already (a block behind its
    // reply byte), or a frame has only just gone out, and the bridge ships nothing of the reply
    // before its first packet is full or its latency timer has run out.
    const std::size_t buffered = m_port.BytesBuffered();
    if (buffered >= n) return buffered;
    const bool justSent = m_lastFrameNs && m_clock.NowNanoseconds() - *m_lastFrameNs <
                                               static_cast<std::int64_t>(kPacketBytes * kByteMicroseconds * 1000);
    return justSent ? buffered : m_port.BytesWaiting();
}

bool CommandLink::WaitForBytes(std::size_t n, const std::function<bool()>& cancelled) {
    const ExchangeScope exchange(m_exchangeDepth);
    SerialPort& port = m_port;
    Clock& clock = m_clock;
    // The first pass counts as progress, so the time-out runs from the start of the wait.
    std::size_t seen = SIZE_MAX;
    std::int64_t lastProgress = clock.NowNanoseconds();
    const std::uint64_t framesAtStart = m_framesWritten;
    bool served = false;
    for (bool first = true;; first = false) {
        if (m_framesWritten != framesAtStart) return false;
        if (!port.IsOpen() || port.HasError()) break;
        const std::size_t waiting = first ? firstLook(n) : port.BytesWaiting();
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
            // The event queue is served first, while the bytes are on the wire: a repaint waiting
            // there then costs the link nothing. Once a wait, though, and then only when unserved
            // for kLongestUnservedNanoseconds: a long block is slept through in several turns, and
            // a pass at each one made seven passes a record. The next turn reads what came.
            if (served) {
                m_events.YieldIfUnservedFor(longestUnserved());
            } else {
                m_events.Yield();
                served = true;
            }
            sleepServing(now + sleepUs * 1000);
        } else {
            // The end of a reply is waited for on the port itself: an event-loop pass for it would
            // cost more than the wait. The queue is still served now and then, also across many
            // short waits in a row, and when nothing comes within the wait.
            if (port.WaitForIncoming(std::int64_t{kLongestSleepMilliseconds} * 1000)) {
                m_events.YieldIfUnservedFor(longestUnserved());
            } else {
                m_events.WaitForEvents(kWaitSliceMilliseconds);
            }
        }
    }
    reportLostLink();
    return false;
}

int CommandLink::ReadReplyWithBlock(std::size_t blockBytes, const std::function<bool()>& cancelled) {
    if (!m_port.IsOpen()) return 0;
    // Waiting for the block as well lets the wait sleep through its wire time instead of waking
    // for the reply byte alone; ReadString then finds the block there.
    // Cut short, the reply byte is still taken when it came; not after a nested exchange, whose
    // frame emptied the buffer for its own reply.
    const std::uint64_t framesBefore = m_framesWritten;
    const bool whole = WaitForReply(1 + blockBytes, 0, cancelled);
    if (!whole && (m_framesWritten != framesBefore || !m_port.IsOpen() || m_port.BytesWaiting() == 0)) return 0;
    const std::vector<std::uint8_t> bytes = m_port.Read(1);
    return bytes.empty() ? 0 : bytes[0];
}

int CommandLink::ReadReplyAhead(std::size_t followingBytes) {
    if (!m_port.IsOpen()) return 0;
    // A handler served before the sleep may have sent frames of its own (a window that stops the
    // run and uses the link): their emptying took this reply, which then never comes.
    const std::uint64_t framesBefore = m_framesWritten;
    sleepThroughReply(1 + followingBytes, 0);
    if (m_framesWritten != framesBefore) return 0;
    return ReadByte();
}

bool CommandLink::WaitForReply(std::size_t replyBytes, std::size_t taken, const std::function<bool()>& cancelled) {
    if (!m_port.IsOpen()) return false;
    // In already (slept through with its reply byte): nothing to wait for, nor to learn from.
    if (m_port.BytesBuffered() + taken >= replyBytes) return true;
    const std::uint64_t framesBefore = m_framesWritten;
    const std::optional<std::int64_t> frameNs = m_lastFrameNs;
    const bool slept = sleepThroughReply(replyBytes, taken);
    const bool whole = WaitForBytes(replyBytes - taken, cancelled);
    if (whole && !slept && frameNs && m_framesWritten == framesBefore)
        m_replyTail.observe(*frameNs, replyBytes, m_clock.NowNanoseconds());
    return whole;
}

bool CommandLink::sleepThroughReply(std::size_t bytes, std::size_t taken) {
    // Only a reply still missing bytes: they are counted from the frame.
    if (!m_lastFrameNs || m_port.BytesBuffered() + taken >= bytes) return false;
    const std::optional<std::int64_t> end = m_replyTail.expectedEnd(*m_lastFrameNs, bytes);
    if (!end || *end - m_clock.NowNanoseconds() > kLongestReplySleepNanoseconds) return false;
    // Due already (a poll's sleep ended before the part packet of its block): the wait goes on on
    // the port, without a pass of its own.
    if (*end <= m_clock.NowNanoseconds()) return true;
    const ExchangeScope exchange(m_exchangeDepth);
    const std::uint64_t framesBefore = m_framesWritten;
    // Served while the bytes are on the wire, when it went unserved for long: the poll pass serves
    // it and paints the last record, and the blocks come one after the other. A handler's frame
    // there has taken the reply; the wait then gives up at once.
    m_events.YieldIfUnservedFor(longestUnserved());
    if (m_framesWritten != framesBefore) return true;
    sleepServing(*end);
    return true;
}

std::int64_t CommandLink::longestUnserved() const { return m_events.LongestUnserved(kLongestUnservedNanoseconds); }

void CommandLink::sleepServing(std::int64_t until) {
    // One sleep; with a screen reader, turns of its shorter gap with a pass between, so that its
    // questions wait no longer. A handler's frame in a pass has taken the reply: the sleep ends there.
    const std::int64_t turn = longestUnserved();
    if (turn >= kLongestUnservedNanoseconds) return SleepUntil(m_clock, until);
    const std::uint64_t framesBefore = m_framesWritten;
    for (std::int64_t now = m_clock.NowNanoseconds(); now < until; now = m_clock.NowNanoseconds()) {
        if (until - now > turn) {
            SleepUntil(m_clock, now + turn);
            m_events.YieldIfUnservedFor(turn);
            if (m_framesWritten != framesBefore) return;
        } else {
            SleepUntil(m_clock, until);
            return;
        }
    }
}

std::vector<std::uint8_t> CommandLink::ReadString(int DataLength, const std::function<bool()>& stopped) {
    const std::size_t n = DataLength > 0 ? static_cast<std::size_t>(DataLength) : 0;
    SerialPort& port = m_port;
    std::vector<std::uint8_t> data;
    if (port.IsOpen() && WaitForBytes(n, stopped)) data = port.Read(n);
    // Anything late or extra must not shift the next block. After a whole block with nothing
    // behind it in the port the driver is left alone, which saves a system call a block: the
    // next frame empties it anyway (writeFrame).
    const bool whole = data.size() == n;
    m_lastReadHadSurplus = whole && port.IsOpen() && port.BytesBuffered() > 0;
    if (port.IsOpen() && (!whole || port.BytesBuffered() > 0)) port.DiscardInput();
    if (!whole) data.assign(n, 0);
    return data;
}

int CommandLink::ReadWord() {
    if (!m_port.IsOpen() || !WaitForBytes(2)) return 0;
    const std::vector<std::uint8_t> bytes = m_port.Read(2);
    if (bytes.size() != 2) return 0;
    return bytes[0] * 256 + bytes[1];
}

int CommandLink::ReadByte() {
    if (!m_port.IsOpen() || !WaitForBytes(1)) return 0;
    const std::vector<std::uint8_t> bytes = m_port.Read(1);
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
    SerialPort& port = m_port;
    Clock& clock = m_clock;
    const ExchangeScope exchange(m_exchangeDepth);
    SendCommand(command::kStop);
    const std::int64_t start = clock.NowNanoseconds();
    const std::int64_t quietNs = std::int64_t{kQuietMilliseconds} * 1'000'000;
    std::int64_t quietSince = start;
    std::size_t seen = port.IsOpen() ? port.BytesWaiting() : 0;
    while (port.IsOpen() && !port.HasError()) {
        const std::int64_t now = clock.NowNanoseconds();
        if (now - quietSince >= quietNs || now - start >= std::int64_t{kLongestSettleMilliseconds} * 1'000'000) break;
        m_events.WaitForEvents(static_cast<int>((quietNs - (now - quietSince) + 999'999) / 1'000'000));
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
    const bool tell = !m_quietFailure;
    m_connected = false;
    m_connecting = false;
    m_quietFailure = false;
    m_port.Close();
    if (!tell) return;
    for (LinkObserver* observer : m_observers) observer->OnLinkLost();
}

}  // namespace quarnix
