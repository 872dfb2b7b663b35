#pragma once

#include <cstdio>
#include <string>

namespace quarnix {

// The roll mode's live-log file: a CSV text with the header "time(s)","CH1(V)","CH2(V)" and one
// line of numbers per sample, comma-separated, a period as decimal separator and CR LF line ends,
// whatever the user's locale. The file stays open between samples and runs; every line is pushed
// to the operating system as it is written, so a crash or a pulled cable loses nothing logged.
// Where the instrument was away, one line has the time the link was lost and both channels
// empty ("12.34,,"): spreadsheets and plotting tools read it as missing values and break the
// trace there, and the next line's time shows how long the gap lasted.
class LiveLog {
public:
    static constexpr char kHeader[] = "\"time(s)\",\"CH1(V)\",\"CH2(V)\"\r\n";

    LiveLog() = default;
    LiveLog(const LiveLog&) = delete;
    LiveLog& operator=(const LiveLog&) = delete;
    ~LiveLog() { Close(); }

    // Creates (or empties) the file and writes the header; false, with no file open, when it cannot.
    bool Open(const std::string& path);
    // Appends one sample line; false when the line could not be written.
    bool Append(double seconds, double ch1Volts, double ch2Volts);
    // The line that marks a gap in the samples, starting at that time; false when it could not be written.
    bool AppendGap(double seconds);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    // Whether the open file is still the one its name leads to. A file removed (with its folder,
    // say) or unmounted takes every later line, and nobody will ever find them; false then.
    bool StillThere();
    // Why the last Open, Append or StillThere failed, in plain words (file_reason.h).
    const std::string& Problem() const { return m_problem; }

    // A number as the log writes it: up to 15 significant digits, period as decimal separator,
    // exponent form only for very small or large values ("0.3", "-1.25", "1e-05").
    static std::string FormatNumber(double value);

private:
    bool write(const std::string& text);

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_problem;
};

}  // namespace quarnix
