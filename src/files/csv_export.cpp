/*
 * Turns the waveform buffer into comma-separated text and saves it under a name chosen in a
 * dialog. The text is built anew from TraceData at each call, as volts over time or as a spectrum
 * depending on the DoFFT check, and both builders pass their rows through one five-number
 * formatter. The menu handler settles the name and the overwrite question before it builds the
 * text, so the file holds the buffer as it stands after the last answer.
 */
#include "files/csv_export.h"

#include <algorithm>
#include <charconv>

#include "display/panel_scales.h"
#include "files/file_access.h"
#include "files/file_reason.h"
#include "program.h"
#include "util/trace_columns.h"

namespace quarnix {

std::string FileNumber(double value) {
    if (value == 0) return "0";  // no "-0"
    // Fifteen digits with sign, period and exponent stay well under 32 characters, so the
    // conversion cannot run out of room and its error code is not looked at.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

namespace {

void appendLine(std::string& text, double a, double b, double c, double d, double e) {
    for (double v : {a, b, c, d, e}) {
        text += FileNumber(v);
        text += ',';
    }
    // Each number leaves a comma behind it; the last one becomes the CR, so a row ends "4,5" CR LF
    // with no empty sixth column.
    text.back() = '\r';
    text += '\n';
}

}  // namespace

std::string CsvExport::timeText() const {
    const MainPanel& mp = m_prog.MainPanel;
    const double secondsPerDiv = SecondsPerDiv(m_prog);
    const double vpu1 = VoltsPerUnit(m_prog, 1);
    const double vpu2 = VoltsPerUnit(m_prog, 2);
    // GetGndPos counts percent from the top while the samples count from the bottom. With ground
    // at 30, zero is 70, and a sample of 75 lies 5 units above it.
    const double zero1 = 100 - mp.GetGndPos(1);
    const double zero2 = 100 - mp.GetGndPos(2);
    const auto& data = m_prog.TraceData;
    std::string text = "\"time(s)\",\"CH1(V)\",\"REF1(V)\",\"CH2(V)\",\"REF2(V)\"\r\n";
    // The first and last samples of a record are not exported; of the roll window only the samples
    // received since it was cleared (it fills from its right end), never its empty rows.
    int first = 1, last = m_prog.ValidPoints - 2;
    // With ViewPoints 500 and 20 samples held, rows 482 to 501 are written. With none held, first
    // passes last and only the heading remains.
    if (!mp.ScopeMode.Value()) {
        last = m_prog.ViewPoints + 1;
        first = std::max(1, last - m_prog.RollSamplesHeld + 1);
    }
    for (int i = first; i <= last; ++i) {
        // Ten samples make one division, and row 1 is time 0. A reference is converted with the
        // present scale and zero of its channel.
        appendLine(text, (i - 1) * secondsPerDiv / 10, vpu1 * (data(i, TraceColumn::Ch1Y) - zero1),
                   vpu1 * (data(i, TraceColumn::Ref1Y) - zero1), vpu2 * (data(i, TraceColumn::Ch2Y) - zero2),
                   vpu2 * (data(i, TraceColumn::Ref2Y) - zero2));
    }
    return text;
}

std::string CsvExport::spectrumText() const {
    const bool linear = m_prog.FFTScaleVal == 1;
    // Logarithmic rows hold decibels shifted up by the display's 100 dB floor.
    const double shift = linear ? 0 : 100;
    const double hzPerDiv = FFTHzPerDiv(m_prog);
    const auto& data = m_prog.TraceData;
    std::string text = linear ? "\"freq(Hz)\",\"CH1(%)\",\"REF1(%)\",\"CH2(%)\",\"REF2(%)\"\r\n"
                              : "\"freq(Hz)\",\"CH1(dB)\",\"REF1(dB)\",\"CH2(dB)\",\"REF2(dB)\"\r\n";
    // Row 512 lies at 25 divisions, so at 1000 Hz per division row 256 is 12500 Hz. Row 0 is left
    // out.
    for (int i = 1; i <= 512; ++i) {
        appendLine(text, i * hzPerDiv * 25 / 512, data(i, TraceColumn::Ch1Y) - shift,
                   data(i, TraceColumn::Ref1Y) - shift, data(i, TraceColumn::Ch2Y) - shift,
                   data(i, TraceColumn::Ref2Y) - shift);
    }
    return text;
}

std::string CsvExport::ExportText() const { return m_prog.MainPanel.DoFFT.Checked() ? spectrumText() : timeText(); }

void CsvExport::menuExportData_Click() {
    const auto choice = m_prog.Dlg.SaveFile("Export Data", kFilter, 1, "");
    if (!choice || choice->fileName.empty()) return;
    // Completed before the existence check, so that the question names the very file that will be
    // replaced.
    const std::string name = WithExtension(choice->fileName, ".csv");
    if (FileExists(name) && m_prog.Dlg.MessageBox("File " + name + " already exists! Overwrite?", MessageButtons::YesNo,
                                                  "Warning", MessageIcon::Warning) != MessageResult::Yes)
        return;
    if (std::string reason; !ReplaceFileContents(name, ExportText(), &reason))
        m_prog.Dlg.MessageBox(WithReason("Make sure the file is not already open in another program.", reason),
                              MessageButtons::Ok, "Could not open file!", MessageIcon::Critical);
}

}  // namespace quarnix
