#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/link_observer.h"
#include "link/reply_tail.h"
#include "platform/clock.h"
#include "platform/device_finder.h"
#include "platform/event_queue.h"
#include "platform/serial_port.h"

namespace quarnix {

// The command link to the instrument: framing by code range, the reply byte, the read helpers
// and the pacing between frames. Every other window talks to the instrument only through it.
//
// Every wait for bytes yields to the event queue without spinning, and ends on a lost link: no new
// byte for two seconds, or a port error (cable pulled), also one reported by the port while nobody
// waits. A lost link closes the port and tells the observers once (the windows stop what they do,
// the main window tells the user); afterwards every operation returns at once as with a closed port,
// until a connection is made again. The link knows nothing of the windows: a wait that may be
// cancelled takes its stop condition from its caller.
class CommandLink {
public:
    static constexpr double kPacingMicroseconds = 100;
    static constexpr std::int64_t kLinkTimeoutNanoseconds = 2'000'000'000;
    // Longest single block in the event loop while waiting for bytes.
    static constexpr int kWaitSliceMilliseconds = 20;
    // The link's delivery: 10 us a byte on the wire, handed over by the USB bridge in 62-byte packets.
    static constexpr double kByteMicroseconds = 10;
    static constexpr std::size_t kPacketBytes = 62;
    // Longest sleep without serving the event queue while a block is on its way, so the window
    // stays responsive and Stop, a port error or a lost link end the wait promptly.
    static constexpr int kLongestSleepMilliseconds = 4;
    // Longest a wait goes on without serving the event queue (sleeping or blocked on the port):
    // a pass a frame of the display at 50 frames a second, and no more than the window needs.
    static constexpr std::int64_t kLongestUnservedNanoseconds = 20'000'000;
    // A reply expected complete later than this (a bridge with a long latency timer) is not
    // slept through: it is waited for on the port as it comes.
    static constexpr std::int64_t kLongestReplySleepNanoseconds = 8'000'000;

    CommandLink(SerialPort& port, Clock& clock, EventQueue& events);
    CommandLink(const CommandLink&) = delete;
    CommandLink& operator=(const CommandLink&) = delete;

    // Observers are told in the order they were added.
    void AddObserver(LinkObserver& observer) { m_observers.push_back(&observer); }

    // The connection steps are about to use the port. With quietFailure a link lost before
    // ConnectionEstablished closes the port without telling the observers again (a reconnection
    // attempt after a loss that has been reported already).
    void BeginConnection(bool quietFailure);
    // The connection steps are done: the observers hear of the device.
    void ConnectionEstablished(const SerialDevice& device);
    // An instrument is connected and its link has not been lost since.
    bool Connected() const { return m_connected; }
    // Inside a wait for the instrument (a handler runs in one of its yields).
    bool InExchange() const { return m_exchangeDepth > 0; }

    // The frame for a command: the code and as many parameter bytes as its code range takes.
    static std::vector<std::uint8_t> Frame(int Command, int Param1, int Param2, int Param3, int Param4);

    // Sends one frame after the pacing wait (what remains of kPacingMicroseconds since the previous
    // frame, nothing when more has passed), emptying the receive buffer first. With GetResponse
    // the reply byte is returned; otherwise -1. A closed port (or a lost link) sends nothing and gives 0.
    int SendCommand(int Command, int Param1 = 0, int Param2 = 0, int Param3 = 0, int Param4 = 0,
                    bool GetResponse = true);
    // At most three bytes (code, Param1, Param2), always waiting for the reply.
    int SendCommandShort(int Command, int Param1 = 0, int Param2 = 0);
    // The reply byte of a request whose reply goes on with a block of blockBytes (the record
    // blocks), once the block is in as well, or earlier when `cancelled` returns true or the link
    // is lost (0 when no reply byte came). The block is left for ReadString. Once the bridge's
    // hold-back of a last part packet is learned (ReplyTail), the wait sleeps through to the end.
    int ReadReplyWithBlock(std::size_t blockBytes, const std::function<bool()>& cancelled = {});
    // The reply byte of a request whose reply, when not 0, goes on with `followingBytes` more (a
    // poll's: the position word and the record's first block). Once the bridge's hold-back is
    // learned it sleeps through to the end of all of it first, serving the event queue before when
    // it went unserved for long (the poll pass has just served it); a reply of 0 comes alone, and
    // is read once that sleep is over.
    int ReadReplyAhead(std::size_t followingBytes);
    // Waits until the reply to the last frame is in whole: `replyBytes` in all, of which `taken`
    // were read already (a poll's reply byte and the position word before its first block).
    // Slept through to its end once the bridge's hold-back is known, as ReadReplyWithBlock does.
    // False when cancelled or the link is lost first.
    bool WaitForReply(std::size_t replyBytes, std::size_t taken, const std::function<bool()>& cancelled);
    // DataLength bytes, or DataLength zero bytes when `stopped` returned true first (the scan was
    // stopped) or the link was lost. Empties the receive buffer afterwards.
    std::vector<std::uint8_t> ReadString(int DataLength, const std::function<bool()>& stopped = {});
    // Whether the last ReadString found bytes beyond the ones it was to read (dropped with them).
    bool LastReadHadSurplus() const { return m_lastReadHadSurplus; }
    // Big-endian 16-bit word; 0 on a lost link.
    int ReadWord();
    // 0 on a lost link.
    int ReadByte();
    void SFR_Write(int sfr_addr, int sfr_data);
    int SFR_Read(int sfr_addr);

    // Waits, yielding, until at least n bytes are buffered; false when the link is lost first.
    // While whole packets are still missing it serves the event queue and then sleeps for their
    // wire time (at most kLongestSleepMilliseconds at a time), instead of waking for every packet;
    // the end of the reply it waits for on the port (SerialPort::WaitForIncoming), or in the event
    // queue for a port that takes its bytes there.
    // Also ends early (false, link intact) once `cancelled` returns true, when given, or once a
    // handler running inside one of its yields has sent a frame of its own: that frame's discard
    // took the bytes this wait was for, so they will never come (a window that stops a running
    // acquisition and uses the link opens inside the loop's wait).
    bool WaitForBytes(std::size_t n, const std::function<bool()>& cancelled = {});

    // Stops the instrument (command 6) and waits, yielding, until the line has been quiet for
    // kQuietMilliseconds (at most kLongestSettleMilliseconds), then empties the receive buffer.
    // A window that stops a running acquisition and then uses the link calls it, so the rest of a
    // record block still on the wire is not read as the reply to its own commands.
    void StopInstrument();

    bool LinkLost() const { return m_linkLost; }

    static constexpr int kQuietMilliseconds = 20;
    static constexpr int kLongestSettleMilliseconds = 500;

private:
    void reportLostLink();
    void onPortFailure();
    // Waits out what remains of the pacing interval since the previous frame went out.
    void pace();
    bool writeFrame(const std::vector<std::uint8_t>& frame);
    // A wait's first count of the bytes waiting for it, asking the driver only when that can matter.
    std::size_t firstLook(std::size_t n);
    // Sleeps until the whole reply of `bytes` to the last frame is expected in, when that is known
    // and soon; false when the reply is to be waited for as it comes, and learned from.
    bool sleepThroughReply(std::size_t bytes, std::size_t taken);
    // The longest the event queue goes unserved in a wait (shorter with a screen reader).
    std::int64_t longestUnserved() const;
    // Sleeps until the clock reads `until`, serving the queue at least every longestUnserved().
    void sleepServing(std::int64_t until);

    SerialPort& m_port;
    Clock& m_clock;
    EventQueue& m_events;
    std::vector<LinkObserver*> m_observers;
    bool m_linkLost = false;
    bool m_connected = false;
    bool m_connecting = false;
    bool m_quietFailure = false;
    int m_exchangeDepth = 0;
    std::optional<std::int64_t> m_lastFrameNs;
    ReplyTail m_replyTail;
    bool m_lastReadHadSurplus = false;
    // Frames written so far; a wait that sees it move was overtaken by a nested exchange.
    std::uint64_t m_framesWritten = 0;
};

}  // namespace quarnix
