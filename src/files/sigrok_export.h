#pragma once

#include <string>
#include <vector>

namespace quarnix {

class Program;
class SigrokSession;

// The record on display as the shown channels' volts, the rows and time steps Export Data writes.
struct RecordVolts {
    std::vector<std::string> names;
    std::vector<std::vector<double>> volts;
    double samplesPerSecond = 0;
};
RecordVolts ShownRecordVolts(const Program& prog);

// File "Export sigrok Session...": the record on display as a sigrok session file, for the
// sigrok tools (sigrok-cli, PulseView and its decoders).
class SigrokExport {
public:
    explicit SigrokExport(Program& prog) : m_prog(prog) {}

    void menuExportSigrok_Click();

    // Zips the session and puts it in place as the other exports do; false when it could not.
    static bool Write(Program& prog, const SigrokSession& session, const std::string& path);

    static constexpr char kFilter[] = "sigrok Sessions (*.sr)|*.sr";
    static constexpr char kSpectrumText[] =
        "A sigrok session holds waveforms over time. Switch the spectrum (FFT) off to export one.";
    static constexpr char kRateText[] =
        "sigrok sessions hold sample rates of 1 Hz or more; choose a faster time base to export this one.";
    static constexpr char kNoChannelText[] = "No channel is shown: there is nothing to export.";

private:
    Program& m_prog;
};

}  // namespace quarnix
