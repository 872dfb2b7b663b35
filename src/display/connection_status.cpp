#include "display/connection_status.h"

#include <iostream>

#include "program.h"

namespace quarnix {

ConnectionStatus::ConnectionStatus(Program& prog, MainPanel& panel) : m_prog(prog), m_panel(panel) {
    m_panel.NoticeTimer.setInterval(kNoticeMilliseconds);
    m_panel.NoticeTimer.setTimerEnabled(false);
    m_panel.NoticeTimer.OnTimer = [this] { endNotice(); };
}

std::string ConnectionStatus::ConnectedText(const SerialDevice& device) {
    return "Oscilloscope connected on " + device.path;
}

void ConnectionStatus::OnLinkLost() {
    // As the Stop button: a running loop leaves at its next check and gives the controls back.
    m_panel.ScanRunning = false;
    m_prog.ComPortNo = -1;
    m_panel.RunScan.setEnabled(false);
    if (!m_notice.empty()) endNotice();
    std::cerr << "quarnix: " << kLostLinkText << std::endl;
    m_prog.Dlg.MessageBox(kLostLinkText, MessageButtons::Ok, kLostLinkTitle, MessageIcon::Critical);
}

void ConnectionStatus::OnLinkConnected(const SerialDevice& device) {
    if (!m_panel.ScanRunning) m_panel.RunScan.setEnabled(true);
    if (m_notice.empty()) m_textBeforeNotice = m_panel.StatusBar.SimpleText();
    m_notice = ConnectedText(device);
    // Also for whoever started the program from a terminal (or a script waiting for the unit).
    std::cerr << "quarnix: " << m_notice << std::endl;
    m_panel.StatusBar.setSimpleText(m_notice);
    m_panel.NoticeTimer.setTimerEnabled(false);
    m_panel.NoticeTimer.setTimerEnabled(true);
}

void ConnectionStatus::endNotice() {
    m_panel.NoticeTimer.setTimerEnabled(false);
    // The cursor read-out may have taken the line back meanwhile; then it stays.
    if (m_panel.StatusBar.SimpleText() == m_notice) m_panel.StatusBar.setSimpleText(m_textBeforeNotice);
    m_notice.clear();
}

}  // namespace quarnix
