/*
 * Saves the plot as a PNG together with lines of settings text and the cursor marks. The menu
 * handler obtains a name and a width, figurePng lays out the figure, has the plot drawn on a fresh
 * surface and encodes the two together, and the bytes then replace the file in one step. The texts
 * and marks are read from the panel's controls and the program's values during the export. A
 * picture that could not be made ends in the same message as a failed write.
 */
#include "files/picture_export.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include "files/file_access.h"
#include "files/file_reason.h"
#include "files/picture_figure.h"
#include "program.h"

namespace quarnix {

std::string PictureExport::channelsLine() const {
    const MainPanel& mp = m_prog.MainPanel;
    std::string line;
    for (int ch = 1; ch <= 2; ++ch) {
        // Only a value of exactly 1 counts as shown; a channel in any other state is left out of
        // the line.
        if (mp.ShowChan[ch].Value() != 1) continue;
        if (!line.empty()) line += "    ";
        line += "CH" + std::to_string(ch) + ": " + mp.AmpGain[ch].Text() + ", probe " + mp.Attenuation[ch].Text() +
                ", " + mp.Coupling[ch].Text();
    }
    return line.empty() ? "No channel shown" : line;
}

std::string PictureExport::horizontalLine() const {
    const MainPanel& mp = m_prog.MainPanel;
    // Roll mode is tested first, so it names the line even while DoFFT is checked.
    std::string line = mp.RollMode.Value() ? "Datalogger: " : mp.DoFFT.Checked() ? "Spectrum: " : "Time base: ";
    line += mp.TimeBase.Text();
    if (mp.DoFFT.Checked()) line += spectrumSettings();
    if (mp.ModeXY.Checked()) line += " (X/Y)";
    if (mp.ShowFullRecord.Checked()) line += ", full record";
    return line;
}

std::string PictureExport::spectrumSettings() const {
    static const char* const kWindows[] = {"no window", "Hamming window", "Hanning window", "Blackman window"};
    // FFTFilterVal counts from 1: 3 gives index 2, the Hanning window. The clamp keeps the index
    // inside the table, so 0 reads as no window and 9 as Blackman.
    const int window = std::clamp(m_prog.FFTFilterVal, 1, 4) - 1;
    const MainPanel& mp = m_prog.MainPanel;
    std::string line = std::string(", ") + kWindows[window] + ", " + (m_prog.FFTDisplayVal == 2 ? "Power" : "Voltage") +
                       ", " + (m_prog.FFTScaleVal == 2 ? "logarithmic" : "linear") + ", ";
    // Entry 0 of the list stands for no averaging, and an index below 0 is treated the same way.
    line += mp.AcqAvg.ListIndex() > 0 ? "averaging " + mp.AcqAvg.Text() : std::string("no averaging");
    if (m_prog.FFTSetupPanel.VectorAverage.Checked()) line += " (vector)";
    return line;
}

std::string PictureExport::triggerLine() const {
    const MainPanel& mp = m_prog.MainPanel;
    // The source falls back to Auto when neither channel button is set, and the slope to rising
    // when neither of its two is.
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
    // Zero-padded fields in fixed order, 19 characters for a four-digit year, whatever the user's
    // locale.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    return text;
}

std::vector<std::string> PictureExport::SettingsLines() const {
    return {channelsLine(), horizontalLine() + "    " + triggerLine(), dateLine()};
}

std::vector<PictureMark> PictureExport::CursorMarks(double width, double height) const {
    const MainPanel& mp = m_prog.MainPanel;
    // The cursor lines are placed in the units of Plot_Display and are stretched to the figure.
    // For a display 6000 wide and a figure 12000 wide the factor is 2, and a cursor at 1500 goes
    // to 3000. A display without size gives factor 1 instead of a division by zero.
    const double scaleX = mp.Plot_Display.Width() > 0 ? width / mp.Plot_Display.Width() : 1;
    const double scaleY = mp.Plot_Display.Height() > 0 ? height / mp.Plot_Display.Height() : 1;
    std::vector<PictureMark> marks;
    for (const ui::LineOverlay* line :
         {&mp.PictHorCursor1, &mp.PictHorCursor2, &mp.PictVertCursor1, &mp.PictVertCursor2}) {
        if (!line->Visible()) continue;
        const ui::Geometry& g = line->GetGeometry();
        // Width and height are scaled as well, so a line keeps its thickness relative to the plot.
        // Its background colour is used when it has one, otherwise its foreground colour.
        marks.push_back({g.left * scaleX, g.top * scaleY, g.width * scaleX, g.height * scaleY,
                         line->HasBackColor() ? line->BackColor() : line->ForeColor()});
    }
    return marks;
}

std::optional<std::string> PictureExport::figurePng(int width) const {
    // Without a picture maker there is no image; the caller gets nothing and reports the failure.
    if (!m_prog.Pictures) return std::nullopt;
    Figure figure = BuildFigure(m_prog, width);
    // The strip is filled in before the figure goes to CreateSurface; the marks are needed only by
    // EncodeFigure.
    figure.strip = SettingsLines();
    // Twips at 15 a logical pixel of the figure, as the screen's plot is drawn.
    const double logicalWidth = figure.plotWidth * 15.0;
    const double logicalHeight = figure.plotHeight * 15.0;
    std::unique_ptr<Surface> plot = m_prog.Pictures->CreateSurface(figure, logicalWidth, logicalHeight);
    if (!plot) return std::nullopt;
    m_prog.MainPanel.DrawFigure(*plot);
    // Given the same logical size as the surface, so that the marks and the drawn traces share one
    // coordinate system.
    figure.marks = CursorMarks(logicalWidth, logicalHeight);
    return m_prog.Pictures->EncodeFigure(*plot, figure);
}

void PictureExport::menuExportPicture_Click() {
    const auto choice = m_prog.Dlg.SaveFile("Export Picture", kFilter, 1, "");
    if (!choice || choice->fileName.empty()) return;
    const std::string name = WithExtension(choice->fileName, ".png");
    if (FileExists(name) && m_prog.Dlg.MessageBox("File " + name + " already exists! Overwrite?", MessageButtons::YesNo,
                                                  "Warning", MessageIcon::Warning) != MessageResult::Yes)
        return;
    const int sizes = static_cast<int>(std::size(kFigureWidths));
    // The chosen file filter selects the width. Its index counts from 1, and one outside the table
    // takes the nearest end, so 0 gives the first width.
    const int width = kFigureWidths[std::clamp(choice->filterIndex, 1, sizes) - 1];
    const std::optional<std::string> png = figurePng(width);
    // Stays empty when no PNG was made, as the write is then never tried; the message appears
    // without a reason line.
    std::string reason;
    if (!png || !ReplaceFileContents(name, *png, &reason))
        m_prog.Dlg.MessageBox(WithReason("Picture " + name + " could not be saved!", reason), MessageButtons::Ok,
                              "Cannot save picture", MessageIcon::Critical);
}

}  // namespace quarnix
