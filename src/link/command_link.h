#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarnix {

class Program;

// The command link to the instrument: framing by code range, the reply byte, the read helpers
// and the pacing between frames. Every other window talks to the instrument only through it.
//
// Every wait for bytes yields to the event queue without spinning, and ends on a lost link: no new
// byte for two seconds, or a port error (cable pulled). A lost link stops a running acquisition,
// closes the port, leaves the program without an instrument (ComPortNo -1, Run disabled) and tells
// the user once; afterwards every operation returns at once as with a closed port.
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

    explicit CommandLink(Program& prog) : m_prog(prog) {}

    // The frame for a command: the code and as many parameter bytes as its code range takes.
    static std::vector<std::uint8_t> Frame(int Command, int Param1, int Param2, int Param3, int Param4);

    // Sends one frame after the pacing wait (what remains of kPacingMicroseconds since the previous
    // frame, nothing when more has passed), emptying the receive buffer first. With GetResponse
    // the reply byte is returned; otherwise -1. A closed port (or a lost link) sends nothing and gives 0.
    int SendCommand(int Command, int Param1 = 0, int Param2 = 0, int Param3 = 0, int Param4 = 0,
                    bool GetResponse = true);
    // At most three bytes (code, Param1, Param2), always waiting for the reply.
    int SendCommandShort(int Command, int Param1 = 0, int Param2 = 0);
    // DataLength bytes, or DataLength zero bytes when the scan was stopped (ScanRunning cleared) or
    // the link was lost first. Empties the receive buffer afterwards.
    std::vector<std::uint8_t> ReadString(int DataLength);
    // Big-endian 16-bit word; 0 on a lost link.
    int ReadWord();
    // 0 on a lost link.
    int ReadByte();
    void SFR_Write(int sfr_addr, int sfr_data);
    int SFR_Read(int sfr_addr);

    // Waits, yielding, until at least n bytes are buffered; false when the link is lost first.
    // While whole packets are still missing it sleeps for their wire time (at most
    // kLongestSleepMilliseconds) and then yields, instead of waking for every packet.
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
    // Waits out what remains of the pacing interval since the previous frame went out.
    void pace();
    bool writeFrame(const std::vector<std::uint8_t>& frame);

    Program& m_prog;
    bool m_linkLost = false;
    std::optional<std::int64_t> m_lastFrameNs;
    // Frames written so far; a wait that sees it move was overtaken by a nested exchange.
    std::uint64_t m_framesWritten = 0;
};

}  // namespace quarnix
