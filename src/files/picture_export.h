#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/picture_encoder.h"

namespace quarnix {

class Program;

// "Export Picture": the plot as the screen shows it (traces, graticule, cursors) drawn afresh as a
// figure of the chosen width (the file dialog's filter, 1600 pixels by default, whatever the
// window's size), with numbered axes, a colour key, the offsets and trigger level named and a
// strip naming the settings it was taken with, so that the picture explains itself in a report.
class PictureExport {
public:
    explicit PictureExport(Program& prog) : m_prog(prog) {}

    // Menu "Export Picture". Does not stop a running acquisition.
    void menuExportPicture_Click();

    // The strip's lines: each shown channel's scale, probe and coupling; the horizontal scale (for a
    // spectrum its window, Voltage or Power, linear or logarithmic and the averaging); the trigger;
    // the date and time.
    std::vector<std::string> SettingsLines() const;
    // The cursor lines shown over the plot, scaled to a plot of width x height logical units.
    std::vector<PictureMark> CursorMarks(double width, double height) const;

    // One filter per width of kFigureWidths, in that order.
    static constexpr char kFilter[] =
        "PNG Picture, 1600 pixels wide (*.png)|*.png|PNG Picture, 2400 pixels wide (*.png)|*.png|"
        "PNG Picture, 3200 pixels wide (*.png)|*.png";

private:
    std::string channelsLine() const;
    std::string horizontalLine() const;
    std::string spectrumSettings() const;
    std::optional<std::string> figurePng(int width) const;
    std::string triggerLine() const;
    std::string dateLine() const;

    Program& m_prog;
};

}  // namespace quarnix
