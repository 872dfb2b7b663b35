#pragma once

#include <string>
#include <vector>

#include "platform/picture_encoder.h"

namespace quarnix {

class Program;

// "Export Picture": the plot as the screen shows it (traces, graticule, cursors), at the screen's
// resolution, as a PNG with a strip under it naming the settings it was taken with, so that the
// picture explains itself in a report.
class PictureExport {
public:
    explicit PictureExport(Program& prog) : m_prog(prog) {}

    // Menu "Export Picture". Does not stop a running acquisition.
    void menuExportPicture_Click();

    // The strip's lines: each shown channel's scale, probe and coupling; the horizontal scale; the
    // trigger; the date and time.
    std::vector<std::string> SettingsLines() const;
    // The cursor lines shown over the plot.
    std::vector<PictureMark> CursorMarks() const;

    static constexpr char kFilter[] = "PNG Pictures (*.png)|*.png";

private:
    std::string channelsLine() const;
    std::string horizontalLine() const;
    std::string triggerLine() const;
    std::string dateLine() const;

    Program& m_prog;
};

}  // namespace quarnix
