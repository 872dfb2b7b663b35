#pragma once

#include <string>

namespace quarnix {

class Program;

// "Export Data": the waveforms held for display written as comma-separated text. The time
// displays give a time column and the two channels and references in volts (in roll mode only
// the rows of the samples received since the window was cleared); the spectrum
// display gives a frequency column and the four spectra in percent or decibels. Numbers always
// use a period, whatever the user's locale.
class CsvExport {
public:
    explicit CsvExport(Program& prog) : m_prog(prog) {}

    // Menu "Export Data" (Ctrl+E). Does not stop a running acquisition.
    void menuExportData_Click();

    // The file's text for the buffer as it is now (CR LF line ends).
    std::string ExportText() const;

    static constexpr char kFilter[] = "ASCII Data Files (*.csv)|*.csv";

private:
    std::string timeText() const;
    std::string spectrumText() const;

    Program& m_prog;
};

// A number as the data files write it: up to 15 significant digits, a period as decimal
// separator, exponent notation for very small or large magnitudes ("0.5", "-210", "1e-05").
std::string FileNumber(double value);

}  // namespace quarnix
