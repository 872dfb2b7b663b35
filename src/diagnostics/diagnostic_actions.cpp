/*
 * Handles starting and stopping a wire recording and saving the report file. Both menu handlers
 * ask for a name, add the extension, confirm an overwrite and then write, showing a message if
 * that fails. Starting and stopping both end in showState, which keeps the menu tick and status
 * line in step with the recorder.
 */
#include "diagnostics/diagnostic_actions.h"

#include "diagnostics/diagnostic_report.h"
#include "files/file_access.h"
#include "program.h"

namespace quarnix {

namespace {

constexpr char kOpenFailedText[] = "Make sure the file is not already open in another program.";
constexpr char kOpenFailedTitle[] = "Could not open file!";

}  // namespace

// The question appears only when the file exists; any answer but Yes counts as a refusal.
bool DiagnosticActions::confirmOverwrite(const std::string& name) {
    return !FileExists(name) ||
           m_prog.Dlg.MessageBox("File " + name + " already exists! Overwrite?", MessageButtons::YesNo, "Warning",
                                 MessageIcon::Warning) == MessageResult::Yes;
}

bool DiagnosticActions::StartRecording(const std::string& path) {
    const bool started = m_prog.Wire.Start(path, m_prog.Journal.RecordingHeader());
    if (started) m_prog.DiagnosticLog.Add("wire recording started");
    // Runs after a failed start too, so the menu tick shows the recorder's real state.
    showState();
    return started;
}

void DiagnosticActions::StopRecording() {
    // Without a running recording nothing is logged, so each stop entry belongs to a real stop.
    if (!m_prog.Wire.Recording()) return;
    m_prog.Wire.Stop();
    m_prog.DiagnosticLog.Add("wire recording stopped");
    showState();
}

void DiagnosticActions::RecordWireTraffic_Click() {
    if (m_prog.Wire.Recording()) return StopRecording();
    const auto choice = m_prog.Dlg.SaveFile("Record Wire Traffic", kRecordFilter, 1, "");
    if (!choice || choice->fileName.empty()) return;
    // The extension comes before the overwrite check, so the question is about the file that will
    // be written.
    const std::string name = WithExtension(choice->fileName, ".txt");
    if (!confirmOverwrite(name)) return;
    if (!StartRecording(name))
        m_prog.Dlg.MessageBox(kOpenFailedText, MessageButtons::Ok, kOpenFailedTitle, MessageIcon::Critical);
}

void DiagnosticActions::showState() {
    MainPanel& mp = m_prog.MainPanel;
    const bool on = m_prog.Wire.Recording();
    // The menu entry is a pointer that may be null, while the status line is always updated.
    if (mp.MenuRecordWire) mp.MenuRecordWire->setChecked(on);
    mp.StatusBar.setPermanentText(on ? std::string(kRecordingText) : std::string());
}

void DiagnosticActions::SaveDiagnosticReport_Click() {
    const auto choice = m_prog.Dlg.SaveFile("Save Diagnostic Report", kReportFilter, 1, "quarnix-report.txt");
    if (!choice || choice->fileName.empty()) return;
    const std::string name = WithExtension(choice->fileName, ".txt");
    if (!confirmOverwrite(name)) return;
    if (!ReplaceFileContents(name, BuildDiagnosticReport(m_prog, m_prog.DiagnosticContext)))
        m_prog.Dlg.MessageBox(kOpenFailedText, MessageButtons::Ok, kOpenFailedTitle, MessageIcon::Critical);
}

}  // namespace quarnix
