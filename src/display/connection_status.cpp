#include "display/connection_status.h"

#include <iostream>

#include "program.h"

namespace quarnix {

namespace {

// The first sentence of a doctor's finding ("Cannot open /dev/ttyUSB0: permission denied."); the
// rest, with the command that mends it, is in the Details window.
// A period ends a sentence only before a space or a line end: paths have periods of their own.
std::string firstSentence(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') return text.substr(0, i);
        if (text[i] == '.' && (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\n'))
            return text.substr(0, i + 1);
    }
    return text;
}

}  // namespace

ConnectionStatus::ConnectionStatus(Program& prog, MainPanel& panel) : m_prog(prog), m_panel(panel) {
    m_panel.NoticeTimer.setInterval(kNoticeMilliseconds);
    m_panel.NoticeTimer.setTimerEnabled(false);
    m_panel.NoticeTimer.OnTimer = [this] { endNotice(); };
    m_panel.ResumeTimer.setInterval(kResumeMilliseconds);
    m_panel.ResumeTimer.setTimerEnabled(false);
    m_panel.ResumeTimer.OnTimer = [this] { resume(); };
    m_panel.ConnectionDetails.Click = [this] {
        m_prog.ConnectionDetailsForm.SetText(DetailsText());
        m_prog.ConnectionDetailsForm.Show();
    };
    m_prog.Doctor.FindingsChanged = [this] {
        logNewFindings();
        showState();
    };
    showState();
}

std::string ConnectionStatus::ConnectedText(const SerialDevice& device) {
    return "Oscilloscope connected on " + device.path;
}

void ConnectionStatus::OnLinkLost() {
    m_resumePending = m_panel.ScanRunning;
    // As the Stop button: a running loop leaves at its next check and gives the controls back.
    m_panel.ScanRunning = false;
    m_prog.ComPortNo = -1;
    m_panel.RunScan.setEnabled(false);
    if (!m_notice.empty()) endNotice();
    m_state = State::Disconnected;
    std::cerr << "quarnix: " << kDisconnectedText << ' ' << kReconnectsByItselfText << std::endl;
    showState();
}

void ConnectionStatus::OnLinkConnected(const SerialDevice& device) {
    m_state = State::Connected;
    m_prog.Doctor.ClearFindings();
    showState();
    if (!m_panel.ScanRunning) m_panel.RunScan.setEnabled(true);
    if (m_notice.empty()) m_textBeforeNotice = m_panel.StatusBar.SimpleText();
    m_notice = ConnectedText(device);
    // Also for whoever started the program from a terminal (or a script waiting for the unit).
    std::cerr << "quarnix: " << m_notice << std::endl;
    m_panel.StatusBar.setSimpleText(m_notice);
    m_panel.NoticeTimer.setTimerEnabled(false);
    m_panel.NoticeTimer.setTimerEnabled(true);
    if (m_resumePending) m_panel.ResumeTimer.setTimerEnabled(true);
}

void ConnectionStatus::CancelResume() {
    if (!m_resumePending) return;
    m_resumePending = false;
    m_panel.ResumeTimer.setTimerEnabled(false);
    if (!m_panel.ScanRunning) m_panel.StopScan.setEnabled(false);
    showState();
}

void ConnectionStatus::resume() {
    // Lost again before the run started: the next connection starts it.
    if (!m_prog.Link.Connected()) return m_panel.ResumeTimer.setTimerEnabled(false);
    // The user started a run meanwhile: that one is the run.
    if (!m_resumePending || m_panel.ScanRunning) return CancelResume();
    // A question or a compensation run is open: it has the user's attention and may use the link.
    if (m_prog.Dlg.ModalOpen()) return;
    for (ui::Form* form : m_prog.Forms()) {
        if (form->Visible() && form->Modal()) return;
    }
    m_resumePending = false;
    m_panel.ResumeTimer.setTimerEnabled(false);
    if (m_panel.RollMode.Value()) m_panel.RollAcquisition.ContinueLogAfterGap();
    std::cerr << "quarnix: The run goes on." << std::endl;
    m_panel.RunScan.Press();
}

void ConnectionStatus::showState() {
    const bool connected = m_state == State::Connected;
    std::string hint = m_state == State::Disconnected ? kReconnectsByItselfText : kConnectsByItselfText;
    if (m_resumePending) hint += std::string(" ") + kRunResumesText;
    const std::string findings = findingsSummary();
    if (!findings.empty()) hint = findings + " " + hint;
    m_panel.ConnectionMessage.setCaption(m_state == State::Disconnected ? kDisconnectedText : kNotFoundText);
    m_panel.ConnectionHint.setCaption(hint);
    m_panel.ShowConnectionBanner(!connected);
    markMeasurementWindows(connected);
    if (connected) m_prog.ConnectionDetailsForm.Hide();
    if (m_prog.ConnectionDetailsForm.Visible()) m_prog.ConnectionDetailsForm.SetText(DetailsText());
}

void ConnectionStatus::markMeasurementWindows(bool connected) {
    for (ui::Form* form : std::initializer_list<ui::Form*>{&m_prog.Measurements, &m_prog.FFT_Measurements,
                                                           &m_prog.DMM_Display, &m_prog.ProbeCalibration}) {
        const std::string& own = m_ownCaptions.try_emplace(form, form->Caption()).first->second;
        form->setCaption(connected ? own : own + kNotConnectedSuffix);
    }
}

void ConnectionStatus::logNewFindings() {
    const std::vector<std::string>& findings = m_prog.Doctor.Findings();
    // Cleared at a connection: what comes after is new again.
    if (findings.size() < m_loggedFindings) m_loggedFindings = 0;
    for (; m_loggedFindings < findings.size(); ++m_loggedFindings)
        m_prog.DiagnosticLog.Add("connection doctor: " + findings[m_loggedFindings]);
}

std::string ConnectionStatus::findingsSummary() const {
    std::string summary;
    for (const std::string& finding : m_prog.Doctor.Findings())
        summary += (summary.empty() ? "" : " ") + firstSentence(finding);
    return summary;
}

std::string ConnectionStatus::DetailsText() const {
    if (m_state == State::Connected) return "The oscilloscope is connected.";
    std::vector<std::string> sections{m_panel.ConnectionMessage.Caption() + "\n" + m_panel.ConnectionHint.Caption()};
    const std::vector<std::string>& findings = m_prog.Doctor.Findings();
    if (findings.empty()) sections.push_back("No device answered as a Quarnix II, and none refused to open.");
    sections.insert(sections.end(), findings.begin(), findings.end());
    const std::vector<SerialPortInfo> ports = m_prog.Devices.ListSerialPorts();
    std::string list = ports.empty() ? "No serial device is present." : "Serial devices present:";
    for (const SerialPortInfo& port : ports) list += "\n    " + CommSetupForm::DeviceEntry(port);
    sections.push_back(list);
    sections.push_back("Utilities > Comm Setup connects to a device you choose.");
    std::string text;
    for (const std::string& section : sections) text += (text.empty() ? "" : "\n\n") + section;
    return text;
}

void ConnectionStatus::endNotice() {
    m_panel.NoticeTimer.setTimerEnabled(false);
    // The cursor read-out may have taken the line back meanwhile; then it stays.
    if (m_panel.StatusBar.SimpleText() == m_notice) m_panel.StatusBar.setSimpleText(m_textBeforeNotice);
    m_notice.clear();
}

}  // namespace quarnix
