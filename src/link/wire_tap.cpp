/*
 * Passes calls on to the wrapped serial port and, while a recording runs, writes a timed text line
 * for the traffic and the port's events. Bytes go through bytesLine to line, other events straight
 * to line, and the open file handle is what marks a recording as running. At the size limit the
 * file is closed while the port goes on working.
 */
#include "link/wire_tap.h"

#include <sys/stat.h>

#include <cinttypes>

namespace quarnix {

namespace {

// Only a regular file, or a name not taken yet, is written: a recording is never pointed at a
// device or a FIFO by a mistyped name.
bool writableTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return true;
    // For a link, stat overwrites info with its target's data, so a link to a device is refused
    // and a dangling link counts as a free name.
    if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0) return true;
    return S_ISREG(info.st_mode);
}

}  // namespace

bool WireTap::Start(const std::string& path, const std::vector<std::string>& header) {
    Stop();
    if (!writableTarget(path)) return false;
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) return false;
    m_path = path;
    m_startNs = m_clock.NowNanoseconds();
    m_written = 0;
    // Note puts "# " in front itself, so the format line's own first two characters are skipped.
    Note(kFormatLine + 2);
    for (const std::string& text : header) Note(text);
    if (m_port.IsOpen()) line('o', "(already open)");
    return std::ferror(m_file) == 0;
}

void WireTap::Stop() {
    if (!m_file) return;
    Note("end of recording");
    std::fclose(m_file);
    m_file = nullptr;
}

void WireTap::Note(const std::string& text) {
    if (!m_file) return;
    m_written += std::fprintf(m_file, "# %s\n", text.c_str());
}

void WireTap::line(char direction, const std::string& rest) {
    if (!m_file) return;
    // Checked before a line is written, so the file can pass the limit by the last line and the
    // closing note.
    if (m_written >= m_limitBytes) {
        Note("stopped: the recording reached its limit of 64 MB");
        std::fclose(m_file);
        m_file = nullptr;
        return;
    }
    const std::int64_t micros = (m_clock.NowNanoseconds() - m_startNs) / 1000;
    m_written += std::fprintf(m_file, "%" PRId64 " %c%s%s\n", micros, direction, rest.empty() ? "" : " ", rest.c_str());
    // What a pulled cable leaves is worth most: it is on disk before the program reacts.
    if (direction == 'e' || direction == 'c') std::fflush(m_file);
}

void WireTap::bytesLine(char direction, const std::vector<std::uint8_t>& bytes) {
    if (!m_file || bytes.empty()) return;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        if (!hex.empty()) hex += ' ';
        // High nibble first: 0x3F gives 3 and 15, so "3f".
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    line(direction, hex);
}

bool WireTap::Open(const std::string& device) {
    const bool opened = m_port.Open(device);
    line('o', opened ? device : "-");
    return opened;
}

void WireTap::Close() {
    if (m_port.IsOpen()) line('c', {});
    m_port.Close();
}

std::vector<std::uint8_t> WireTap::Read(std::size_t n) {
    std::vector<std::uint8_t> bytes = m_port.Read(n);
    bytesLine('<', bytes);
    return bytes;
}

bool WireTap::Write(const std::vector<std::uint8_t>& bytes) {
    // Recorded before the port sends, so a failure raised during the write comes after the bytes
    // that were on their way.
    bytesLine('>', bytes);
    return m_port.Write(bytes);
}

void WireTap::DiscardInput() {
    line('d', {});
    m_port.DiscardInput();
}

void WireTap::SetFailureHandler(std::function<void()> handler) {
    m_port.SetFailureHandler([this, handler = std::move(handler)] {
        line('e', {});
        if (handler) handler();
    });
}

}  // namespace quarnix
