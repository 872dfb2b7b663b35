#include "acquisition/live_log.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace quarnix {

namespace {

constexpr int kSignificantDigits = 15;

}  // namespace

bool LiveLog::Open(const std::string& path) {
    Close();
    // Binary mode: the line ends are CR LF on every system.
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) return false;
    if (!write(kHeader)) {
        Close();
        return false;
    }
    return true;
}

bool LiveLog::Append(double seconds, double ch1Volts, double ch2Volts) {
    if (m_file == nullptr) return false;
    return write(FormatNumber(seconds) + "," + FormatNumber(ch1Volts) + "," + FormatNumber(ch2Volts) + "\r\n");
}

bool LiveLog::AppendGap(double seconds) {
    if (m_file == nullptr) return false;
    return write(FormatNumber(seconds) + ",,\r\n");
}

void LiveLog::Close() {
    if (m_file == nullptr) return;
    std::fclose(m_file);
    m_file = nullptr;
}

bool LiveLog::write(const std::string& text) {
    if (std::fputs(text.c_str(), m_file) < 0) return false;
    // A full disk shows only when the buffer goes out.
    return std::fflush(m_file) == 0;
}

std::string LiveLog::FormatNumber(double value) {
    // The log holds numbers only; a value the converter cannot produce is written as 0.
    if (!std::isfinite(value)) value = 0;
    // to_chars ignores the locale, so the separator is always a period.
    char buffer[40];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kSignificantDigits);
    if (result.ec != std::errc{}) return "0";
    std::string text(buffer, result.ptr);
    // "-0" reads oddly in a column of volts.
    if (text == "-0") text = "0";
    return text;
}

}  // namespace quarnix
