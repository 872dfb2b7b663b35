#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace quarnix {

// The serial port as the program uses it, with a recording of the wire traffic when asked for:
// every byte written to and read from the instrument, with its time and direction, in a text file
// a user can send with a problem report and `quarnix-emulator --replay` can play back.
//
// The file's lines (docs/wire-recording.md has the whole format):
//   # text                     header and notes (program, device, firmware, record geometry)
//   MICROSECONDS > HEX ...     bytes the program wrote to the instrument
//   MICROSECONDS < HEX ...     bytes the program read from the instrument
//   MICROSECONDS o PATH|-      the device was opened (- when the open failed)
//   MICROSECONDS c | d | e     closed, received bytes discarded, port failed
// Times count from the start of the recording. The file stops growing at kLimitBytes, with a note.
class WireTap : public SerialPort {
public:
    static constexpr std::int64_t kLimitBytes = 64LL << 20;
    static constexpr char kFormatLine[] = "# quarnix wire recording, format 1";

    WireTap(SerialPort& port, Clock& clock, std::int64_t limitBytes = kLimitBytes)
        : m_port(port), m_clock(clock), m_limitBytes(limitBytes) {}
    ~WireTap() override { Stop(); }
    WireTap(const WireTap&) = delete;
    WireTap& operator=(const WireTap&) = delete;

    // Starts a recording into the file (a regular file or a new name; anything else is refused),
    // with the header lines given; false when the file cannot be written.
    bool Start(const std::string& path, const std::vector<std::string>& header);
    // Ends the recording with a closing note; the file is complete once this returns.
    void Stop();
    bool Recording() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }
    // A note line ("# text") in the recording, if one is running.
    void Note(const std::string& text);

    bool Open(const std::string& device) override;
    void Close() override;
    bool IsOpen() const override { return m_port.IsOpen(); }
    std::size_t BytesWaiting() override { return m_port.BytesWaiting(); }
    std::size_t BytesBuffered() override { return m_port.BytesBuffered(); }
    std::vector<std::uint8_t> Read(std::size_t n) override;
    bool Write(const std::vector<std::uint8_t>& bytes) override;
    void DiscardInput() override;
    bool WaitForIncoming(std::int64_t maxMicroseconds) override { return m_port.WaitForIncoming(maxMicroseconds); }
    bool HasError() const override { return m_port.HasError(); }
    void SetFailureHandler(std::function<void()> handler) override;

private:
    void line(char direction, const std::string& rest);
    void bytesLine(char direction, const std::vector<std::uint8_t>& bytes);

    SerialPort& m_port;
    Clock& m_clock;
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::int64_t m_startNs = 0;
    std::int64_t m_written = 0;
    std::int64_t m_limitBytes;
};

}  // namespace quarnix
