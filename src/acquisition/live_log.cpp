#include "acquisition/live_log.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "files/file_reason.h"

namespace quarnix {

namespace {

constexpr int kSignificantDigits = 15;

}  // namespace

bool LiveLog::Open(const std::string& path) {
    Close();
    m_path = path;
    // Binary mode: the line ends are CR LF on every system.
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        m_problem = ReasonForError(errno, path);
        return false;
    }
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
    // A full disk shows only when the buffer goes out.
    if (std::fputs(text.c_str(), m_file) >= 0 && std::fflush(m_file) == 0) return true;
    m_problem = ReasonForError(errno, m_path);
    return false;
}

bool LiveLog::StillThere() {
    if (m_file == nullptr) return false;
    struct stat open {};
    struct stat named {};
    if (::fstat(::fileno(m_file), &open) != 0) {
        m_problem = ReasonForError(errno, m_path);
        return false;
    }
    if (open.st_nlink == 0) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
        const bool folderGone = !folder.empty() && !std::filesystem::exists(folder, ec);
        m_problem = folderGone ? "the folder was removed" : "the file was removed";
        return false;
    }
    if (::stat(m_path.c_str(), &named) != 0) {
        m_problem = ReasonForError(errno, m_path);
        return false;
    }
    if (named.st_dev != open.st_dev || named.st_ino != open.st_ino) {
        m_problem = "another file has taken its name";
        return false;
    }
    return true;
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
