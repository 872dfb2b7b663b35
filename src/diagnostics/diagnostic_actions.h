#pragma once

#include <string>

namespace quarnix {

class Program;

// The menu entries that help with a problem report: Utilities > "Record Wire Traffic..." (on and
// off; the status line says while it records) and Help > "Save Diagnostic Report...".
class DiagnosticActions {
public:
    explicit DiagnosticActions(Program& prog) : m_prog(prog) {}

    static constexpr char kRecordFilter[] = "Wire Recordings (*.txt)|*.txt";
    static constexpr char kReportFilter[] = "Text Files (*.txt)|*.txt";
    static constexpr char kRecordingText[] = "Recording wire traffic";

    void RecordWireTraffic_Click();
    void SaveDiagnosticReport_Click();

    // Starts a recording into the file; false when it cannot be written.
    bool StartRecording(const std::string& path);
    void StopRecording();

private:
    void showState();
    bool confirmOverwrite(const std::string& name);

    Program& m_prog;
};

}  // namespace quarnix
