/*
 * Exports the displayed record to a sigrok session file. ShownRecordVolts copies the traces out as
 * volts, SigrokSession turns them into file entries, and Write zips those and replaces the target.
 * The copy is made before the save dialog opens, so later changes to the trace data do not reach
 * the file.
 */
#include "files/sigrok_export.h"

#include "display/panel_scales.h"
#include "files/file_access.h"
#include "files/sigrok_session.h"
#include "program.h"
#include "util/trace_columns.h"

namespace quarnix {

RecordVolts ShownRecordVolts(const Program& prog) {
    const MainPanel& mp = prog.MainPanel;
    RecordVolts record;
    // Export Data's rows: ten a division, the record's first and last sample left out.
    record.samplesPerSecond = 10 / SecondsPerDiv(prog);
    for (int ch = 1; ch <= 2; ++ch) {
        if (!mp.ShowChan[ch].Checked()) continue;
        const double vpu = VoltsPerUnit(prog, ch);
        // The trace height of 0 V. With a ground position of 50, zero is 50, so a height of 75 at
        // 0.02 V per unit becomes 0.5 V.
        const double zero = 100 - mp.GetGndPos(ch);
        std::vector<double> volts;
        // 252 valid points give 250 samples; two or fewer give an empty channel.
        for (int i = 1; i <= prog.ValidPoints - 2; ++i)
            volts.push_back(vpu * (prog.TraceData(i, TraceColumn::ChannelY(ch)) - zero));
        record.names.push_back("CH" + std::to_string(ch));
        record.volts.push_back(std::move(volts));
    }
    return record;
}

bool SigrokExport::Write(Program& prog, const SigrokSession& session, const std::string& path) {
    // Without an archiver nothing is written.
    if (!prog.Archives) return false;
    const std::optional<std::string> bytes = prog.Archives->Zip(session.Entries());
    return bytes && ReplaceFileContents(path, *bytes);
}

void SigrokExport::menuExportSigrok_Click() {
    Dialogs& dlg = m_prog.Dlg;
    if (m_prog.MainPanel.DoFFT.Checked()) {
        dlg.MessageBox(kSpectrumText, MessageButtons::Ok, "Export sigrok Session", MessageIcon::Information);
        return;
    }
    const RecordVolts record = ShownRecordVolts(m_prog);
    if (record.names.empty()) {
        dlg.MessageBox(kNoChannelText, MessageButtons::Ok, "Export sigrok Session", MessageIcon::Information);
        return;
    }
    const auto choice = dlg.SaveFile("Export sigrok Session", kFilter, 1, "");
    if (!choice || choice->fileName.empty()) return;
    const std::string name = WithExtension(choice->fileName, ".sr");
    if (FileExists(name) && dlg.MessageBox("File " + name + " already exists! Overwrite?", MessageButtons::YesNo,
                                           "Warning", MessageIcon::Warning) != MessageResult::Yes)
        return;
    SigrokSession session(record.names);
    // The rate is set before any samples are added, and a refused rate leaves an existing file
    // untouched.
    if (!session.SetSampleRate(record.samplesPerSecond)) {
        dlg.MessageBox(kRateText, MessageButtons::Ok, "Export sigrok Session", MessageIcon::Information);
        return;
    }
    session.AppendChunk(record.volts);
    if (!Write(m_prog, session, name))
        dlg.MessageBox("Make sure the file is not already open in another program.", MessageButtons::Ok,
                       "Could not open file!", MessageIcon::Critical);
}

}  // namespace quarnix
