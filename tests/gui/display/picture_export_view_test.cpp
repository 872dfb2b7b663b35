/*
 * Runs the picture export from its menu entry and compares the PNG it writes with the plot on the
 * surface. The save dialog is answered in advance with a name in a temporary directory. The file
 * is then read back, first its description text and then its pixels, which are checked for traces,
 * cursor lines and the text strip.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cmath>

#include "display/plot_colors.h"
#include "platform/qt/qt_picture_encoder.h"
#include "platform/qt/qt_surface.h"
#include "program.h"
#include "support/program_rig.h"
#include "support/qt/qt_test_app.h"

namespace quarnix::test {
namespace {

// Export Picture on a HiDPI plot: the file has the plot's device pixels, traces where the screen
// shows them, and a strip of text under it that names the settings.
TEST(PictureExportView, PngAtDeviceResolutionHoldsTheTracesAndTheStrip) {
    QtTestApp();
    // Declared before the rig, which keeps a pointer to it, so that it is destroyed after the rig.
    QtPictureEncoder encoder;
    ProgramRig rig;
    rig.pictures = &encoder;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    QtSurface surface(mp.Plot_Display.Width(), mp.Plot_Display.Height());
    // 545 x 505 at ratio 2 makes 1090 x 1010 device pixels, the numbers the size checks below rely
    // on.
    surface.setDeviceGeometry(QSize(545, 505), 2);
    mp.Plot_Display.AttachSurface(&surface);
    mp.Init();
    for (int r = 1; r <= 2000; ++r) {
        prog.TraceData(r, 1) = prog.TraceData(r, 3) = r - 1;
        prog.TraceData(r, 2) = 75;
        prog.TraceData(r, 4) = 25;
    }
    mp.Cursors.setValue(1);
    mp.UpdatePlot();

    QTemporaryDir dir;
    const std::string name = dir.filePath(QStringLiteral("report")).toStdString();
    // The answer must be queued before the menu entry runs. The name has no extension, yet
    // report.png is read below, so the export has to add it.
    rig.dialogs.ExpectSaveFile(FileChoice{name});
    mp.MenuExportPicture->Invoke();
    ASSERT_TRUE(rig.dialogs.AllUsed());

    QImageReader reader(QString::fromStdString(name + ".png"));
    ASSERT_EQ(reader.format(), "png");
    const QString description = reader.text(QStringLiteral("Description"));
    const QImage picture = reader.read();
    const QImage plot = surface.image();
    ASSERT_EQ(picture.width(), 1090);
    ASSERT_GT(picture.height(), 1010 + 40);  // the strip: three lines of text
    EXPECT_TRUE(description.contains(QStringLiteral("CH1: 1 V/div, probe 1:1, DC"))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("Trigger: Auto, rising, continuous"))) << description.toStdString();

    const double lengthY = surface.Height() - 10;
    // Scales by the plot's height, not the picture's, because the strip makes the picture taller.
    auto rowOf = [&](double units) {
        return static_cast<int>(std::lround((lengthY - units * lengthY / 100) / surface.Height() * plot.height()));
    };
    auto colourNear = [&](int x, int row, Color c) {
        for (int dy = -3; dy <= 3; ++dy)
            if (picture.pixel(x, row + dy) == qRgb(c.r, c.g, c.b)) return true;
        return false;
    };
    // At a width of 1090 these are columns 218, 552 and 872; the 7 moves the middle one off the
    // exact centre.
    for (int x : {picture.width() / 5, picture.width() / 2 + 7, picture.width() * 4 / 5}) {
        EXPECT_TRUE(colourNear(x, rowOf(75), kCH1Color)) << x;
        EXPECT_TRUE(colourNear(x, rowOf(25), kCH2Color)) << x;
    }
    // Outside the cursors' lines, the picture's plot is the screen's, pixel for pixel.
    EXPECT_EQ(picture.pixel(300, 300), plot.pixel(300, 300));
    int cursorPixels = 0;
    int inkPixels = 0;
    for (int y = 0; y < plot.height(); ++y)
        for (int x = 0; x < plot.width(); ++x) cursorPixels += picture.pixel(x, y) == qRgb(0, 192, 0);
    for (int y = plot.height() + 2; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) inkPixels += qGray(picture.pixel(x, y)) < 128;
    // A line across the plot is at least 1010 pixels long, so about half of that per line is
    // enough.
    EXPECT_GT(cursorPixels, 4 * 500) << "four cursor lines across the plot";
    EXPECT_GT(inkPixels, 500) << "text in the strip";
}

}  // namespace
}  // namespace quarnix::test
