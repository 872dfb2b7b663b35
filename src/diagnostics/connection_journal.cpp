/*
 * Follows the link's connects and losses through one remembered device path. The path is set on
 * connect and cleared on loss, and the description lines for the wire recording are built from it
 * together with the program's current firmware and geometry values.
 */
#include "diagnostics/connection_journal.h"

#include "about/frm_about.h"
#include "program.h"

namespace quarnix {

// The path is cleared last because the log entry still names it.
void ConnectionJournal::OnLinkLost() {
    m_prog.DiagnosticLog.Add("link lost" + (m_device ? " on " + *m_device : std::string()));
    m_prog.Wire.Note("link lost");
    m_device.reset();
}

// The path must be stored before instrumentLines runs, which otherwise reports no device.
void ConnectionJournal::OnLinkConnected(const SerialDevice& device) {
    m_device = device.path;
    m_prog.DiagnosticLog.Add("connected on " + DescribeDevice(FactsOf(device.path, Folders)) + ", " +
                             m_prog.FirmwareLabel);
    for (const std::string& line : instrumentLines()) m_prog.Wire.Note(line);
}

// Looks the device's facts up afresh on each call.
std::vector<std::string> ConnectionJournal::instrumentLines() const {
    if (!m_device) return {"device none (not connected)"};
    const SerialDeviceFacts facts = FactsOf(*m_device, Folders);
    return {"device " + DescribeDevice(facts),
            "firmware " + std::to_string(m_prog.FirmwareMajor) + "." + std::to_string(m_prog.FirmwareMinor) +
                " block " + std::to_string(m_prog.BlockLength) + " record " + std::to_string(m_prog.RecordPoints) +
                " valid " + std::to_string(m_prog.ValidPoints)};
}

std::vector<std::string> ConnectionJournal::RecordingHeader() const {
    std::vector<std::string> header{std::string("program ") + frmAbout::kVersionText, "started " + EventLog::UtcNow()};
    for (const std::string& line : instrumentLines()) header.push_back(line);
    return header;
}

}  // namespace quarnix
