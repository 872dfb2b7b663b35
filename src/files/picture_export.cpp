/*
 * Saves the plot surface as a PNG together with the visible cursor lines and a few lines of text
 * describing the panel's settings. The menu handler settles the file name, then gives the surface,
 * CursorMarks and SettingsLines to the picture encoder and writes the bytes it returns. The text
 * is read from the controls at that moment, after the dialogs have closed, so it describes the
 * panel as it is then and not as it was when the menu was chosen.
 */
#include "files/picture_export.h"

#include <cstdio>

#include "files/file_access.h"
#include "program.h"

namespace quarnix {

std::string PictureExport::channelsLine() const {
    const MainPanel& mp = m_prog.MainPanel;
    std::string line;
    for (int ch = 1; ch <= 2; ++ch) {
        if (mp.ShowChan[ch].Value() != 1) continue;
        // The gap goes in only between two entries, so with channel 2 alone the line starts
        // directly with "CH2: ".
        if (!line.empty()) line += "    ";
        line += "CH" + std::to_string(ch) + ": " + mp.AmpGain[ch].Text() + ", probe " + mp.Attenuation[ch].Text() +
                ", " + mp.Coupling[ch].Text();
    }
    return line.empty() ? "No channel shown" : line;
}

std::string PictureExport::horizontalLine() const {
    const MainPanel& mp = m_prog.MainPanel;
    // Roll mode is tested first and so wins over a checked spectrum box. The X/Y and full-record
    // notes below are independent and may both follow.
    std::string line = mp.RollMode.Value() ? "Datalogger: " : mp.DoFFT.Checked() ? "Spectrum: " : "Time base: ";
    line += mp.TimeBase.Text();
    if (mp.ModeXY.Checked()) line += " (X/Y)";
    if (mp.ShowFullRecord.Checked()) line += ", full record";
    return line;
}

std::string PictureExport::triggerLine() const {
    const MainPanel& mp = m_prog.MainPanel;
    // Auto and rising are the fallbacks when none of the buttons tested here is set; TriggerAuto
    // and TriggerRising themselves are not consulted.
    const char* source = mp.TriggerCH1.Value() ? "CH1" : mp.TriggerCH2.Value() ? "CH2" : "Auto";
    const char* slope = mp.TriggerFalling.Value() ? "falling" : mp.TriggerBoth.Value() ? "both slopes" : "rising";
    std::string line =
        std::string("Trigger: ") + source + ", " + slope + ", " + (mp.RunSingle.Value() ? "single shot" : "continuous");
    if (mp.NoiseReject.Checked()) line += ", noise reject";
    return line;
}

std::string PictureExport::dateLine() const {
    const DateTime now = m_prog.SystemClock.LocalNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    return text;
}

std::vector<std::string> PictureExport::SettingsLines() const {
    return {channelsLine(), horizontalLine() + "    " + triggerLine(), dateLine()};
}

std::vector<PictureMark> PictureExport::CursorMarks() const {
    const MainPanel& mp = m_prog.MainPanel;
    std::vector<PictureMark> marks;
    for (const ui::LineOverlay* line :
         {&mp.PictHorCursor1, &mp.PictHorCursor2, &mp.PictVertCursor1, &mp.PictVertCursor2}) {
        // Hidden cursors are skipped, so the result holds between zero and four marks, horizontal
        // cursors first.
        if (!line->Visible()) continue;
        const ui::Geometry& g = line->GetGeometry();
        marks.push_back({static_cast<double>(g.left), static_cast<double>(g.top), static_cast<double>(g.width),
                         static_cast<double>(g.height), line->HasBackColor() ? line->BackColor() : line->ForeColor()});
    }
    return marks;
}

void PictureExport::menuExportPicture_Click() {
    const auto choice = m_prog.Dlg.SaveFile("Export Picture", kFilter, 1, "");
    if (!choice || choice->fileName.empty()) return;
    const std::string name = WithExtension(choice->fileName, ".png");
    if (FileExists(name) && m_prog.Dlg.MessageBox("File " + name + " already exists! Overwrite?", MessageButtons::YesNo,
                                                  "Warning", MessageIcon::Warning) != MessageResult::Yes)
        return;
    // A missing surface or encoder leaves png empty, which ends in the same message as a failed
    // write. Encoding comes before the file is touched, so a failure there leaves an existing
    // picture as it was.
    Surface* plot = m_prog.MainPanel.Plot_Display.GetSurface();
    std::optional<std::string> png;
    if (plot && m_prog.Pictures) png = m_prog.Pictures->EncodePng(*plot, CursorMarks(), SettingsLines());
    if (!png || !ReplaceFileContents(name, *png))
        m_prog.Dlg.MessageBox("Picture " + name + " could not be saved!", MessageButtons::Ok, "Cannot save picture",
                              MessageIcon::Critical);
}

}  // namespace quarnix
