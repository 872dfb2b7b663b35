/*
 * Drives the picture export from the menu command to the PNG on disk, then checks the layout
 * behind it without any file. The first test feeds two flat traces to the program, answers the
 * save dialog, reads the picture back and counts coloured pixels in areas worked out from
 * BuildFigure. The second reads the tick texts of the same Figure directly, first in time mode and
 * then as a spectrum. Both rely on BuildFigure giving the layout that the current settings
 * produce.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

#include "display/plot_colors.h"
#include "files/picture_figure.h"
#include "platform/qt/qt_picture_encoder.h"
#include "platform/qt/qt_surface.h"
#include "program.h"
#include "support/program_rig.h"
#include "support/qt/qt_test_app.h"
#include "util/scales.h"

namespace quarnix::test {
namespace {

// Export Picture makes a figure of the chosen width whatever the window's plot: traces where the
// settings put them, the cursor lines, numbers on the axes in the channels' colours, and the strip.
TEST(PictureExportView, AFigureOfTheChosenWidthWithAxesTracesCursorsAndStrip) {
    QtTestApp();
    QtPictureEncoder encoder;
    ProgramRig rig;
    rig.pictures = &encoder;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    QtSurface surface(mp.Plot_Display.Width(), mp.Plot_Display.Height());
    // The window's plot is 545 pixels wide, far below either exported width, so a picture that
    // merely copied the screen would fail the width check.
    surface.setDeviceGeometry(QSize(545, 505), 1);
    mp.Plot_Display.AttachSurface(&surface);
    mp.Init();
    // Flat levels at 75 and 25 make each trace's row predictable in every column.
    for (int r = 1; r <= 2000; ++r) {
        prog.TraceData(r, 1) = prog.TraceData(r, 3) = r - 1;
        prog.TraceData(r, 2) = 75;
        prog.TraceData(r, 4) = 25;
    }
    mp.Cursors.setValue(1);
    mp.UpdatePlot();

    QTemporaryDir dir;
    struct Case {
        int filterIndex;
        int width;
    };
    for (const Case& c : {Case{1, 1600}, Case{3, 3200}}) {
        SCOPED_TRACE(c.width);
        const std::string name = dir.filePath(QStringLiteral("report%1").arg(c.width)).toStdString();
        // The answer has to be queued before the command runs. The name carries no extension, yet
        // the file is read back with ".png", so the export must add it.
        rig.dialogs.ExpectSaveFile(FileChoice{name, c.filterIndex});
        mp.MenuExportPicture->Invoke();
        ASSERT_TRUE(rig.dialogs.AllUsed());
        QImageReader reader(QString::fromStdString(name + ".png"));
        ASSERT_EQ(reader.format(), "png");
        const QString description = reader.text(QStringLiteral("Description"));
        const QImage picture = reader.read();
        // Both cases write to the same path, so the 3200-pixel picture is the one left there.
        if (const char* keep = std::getenv("QUARNIX_KEEP_FIGURE")) picture.save(QString::fromUtf8(keep));
        ASSERT_EQ(picture.width(), c.width);
        EXPECT_TRUE(description.contains(QStringLiteral("CH1: 1 V/div, probe 1:1, DC"))) << description.toStdString();

        // Rebuilt from unchanged settings to learn where the plot lies; multiplying by pixelRatio
        // turns the figure's units into picture pixels.
        const Figure figure = BuildFigure(prog, c.width);
        const double ratio = figure.pixelRatio;
        const int left = static_cast<int>(std::lround(figure.plotLeft * ratio));
        const int top = static_cast<int>(std::lround(figure.plotTop * ratio));
        const int height = static_cast<int>(std::lround(figure.plotHeight * ratio));
        const int width = static_cast<int>(std::lround(figure.plotWidth * ratio));
        ASSERT_GT(picture.height(), top + height + 60 * ratio);
        // Levels run from 0 at the bottom to 100 at the top, over the plot's height in twips less
        // 10. With plotHeight 505 and ratio 2, level 75 lies 1891.25 of 7575 twips down, which is
        // row 252 of 1010.
        auto rowOf = [&](double units) {
            const double lengthY = figure.plotHeight * 15.0 - 10;
            return top + static_cast<int>(
                             std::lround((lengthY - units * lengthY / 100) / (figure.plotHeight * 15.0) * height));
        };
        // The colour must match exactly, but four rows either way absorb rounding and the pen's
        // thickness.
        auto colourNear = [&](int x, int row, Color colour) {
            for (int dy = -4; dy <= 4; ++dy)
                if (picture.pixel(x, row + dy) == qRgb(colour.r, colour.g, colour.b)) return true;
            return false;
        };
        for (int x : {left + width / 5, left + width / 2 + 7, left + width * 4 / 5}) {
            EXPECT_TRUE(colourNear(x, rowOf(75), kCH1Color)) << x;
            EXPECT_TRUE(colourNear(x, rowOf(25), kCH2Color)) << x;
        }
        // QRect's bottom() and right() are the last row and column inside it, hence the inclusive
        // loops.
        auto countIn = [&](QRect area, auto test) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) n += test(picture.pixel(x, y));
            return n;
        };
        // Loose thresholds rather than exact colours, so that blended glyph edges can count too.
        auto reddish = [](QRgb p) { return qRed(p) > 160 && qGreen(p) < 120 && qBlue(p) < 120; };
        auto bluish = [](QRgb p) { return qBlue(p) > 160 && qRed(p) < 120 && qGreen(p) < 120; };
        auto ink = [](QRgb p) { return qGray(p) < 128; };
        EXPECT_GT(countIn(QRect(0, top, left - 4, height), reddish), 100) << "CH1's volts on the left";
        EXPECT_GT(countIn(QRect(left + width + 4, top, picture.width() - left - width - 4, height), bluish), 100)
            << "CH2's volts on the right";
        EXPECT_GT(countIn(QRect(left, top + height + 4, width, static_cast<int>(30 * ratio)), ink), 100)
            << "times under the plot";
        EXPECT_GT(countIn(QRect(0, top + height + static_cast<int>(48 * ratio), picture.width(),
                                picture.height() - top - height - static_cast<int>(48 * ratio)),
                          ink),
                  500)
            << "the strip";
        // Crossings count once, so four one-pixel lines would give 2 * (width + height) - 4 and
        // fail; the lines must be thicker than that.
        EXPECT_GT(countIn(QRect(left, top, width, height), [](QRgb p) { return p == qRgb(0, 192, 0); }),
                  2 * (width + height))
            << "four cursor lines across the plot";
    }
}

// The numbers beside the plot follow the settings: the channel's volts from its offset, time from
// the time base, frequency for a spectrum.
TEST(PictureFigure, AxisNumbersFollowTheSettings) {
    QtTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    mp.Init();
    Figure figure = BuildFigure(prog, 1600);
    // Eleven ticks make ten steps, listed from the top down, so index 5 is the middle.
    ASSERT_EQ(figure.left.ticks.size(), 11u);
    // Offsets centred: the middle line is 0 V, at 1 V/div the top is ten divisions up.
    EXPECT_EQ(figure.left.ticks[5].text, "0 V");
    // 10 * 10 / 2 is 50 units, half of the 100-unit scale.
    EXPECT_EQ(figure.left.ticks.front().text,
              AxisNumber(10 * VoltsPerUnit(mp.AmpGain[1].ListIndex(), 1) * 10 / 2, 10, "V"));
    EXPECT_EQ(figure.bottom.ticks.front().text, "0 ms");
    // 0.1 ms/div over 20 divisions.
    EXPECT_EQ(mp.TimeBase.Text(), "0.1 ms/div");
    // Each tick spans two divisions: 2 * 0.1 ms.
    EXPECT_EQ(figure.bottom.ticks[1].text, "0.2 ms");
    EXPECT_EQ(figure.bottom.ticks.back().text, "2 ms");
    ASSERT_EQ(figure.levels.size(), 3u);
    EXPECT_EQ(figure.levels[0].text, "CH1 0 V");
    mp.DoFFT.setValue(1);
    // The earlier figure is a snapshot, so the switch to a spectrum shows only after a rebuild.
    figure = BuildFigure(prog, 1600);
    EXPECT_EQ(figure.bottom.title, "Frequency");
    EXPECT_EQ(mp.TimeBase.Text(), "2 kHz/div");
    // Five divisions a tick at 2 kHz each; the last tick, 50 kHz, is 25 divisions along.
    EXPECT_EQ(figure.bottom.ticks[1].text, "10 kHz");
    EXPECT_EQ(figure.bottom.ticks.back().text, "50 kHz");
    // Fits a scale falling by 10 a tick from 100 at the top: 100 - 7 * 10.
    EXPECT_EQ(figure.left.ticks[7].text, "30");
    EXPECT_TRUE(figure.right.ticks.empty());
    EXPECT_EQ(AxisNumber(0.0005, 0.002, "s"), "0.5 ms");
    EXPECT_EQ(AxisNumber(-2.5, 10, "V"), "-2.5 V");
}

}  // namespace
}  // namespace quarnix::test
