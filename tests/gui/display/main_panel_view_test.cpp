/*
 * Draws known trace data in the real main window and checks the resulting pixels. The test fills
 * TraceData, has the panel redraw, takes the plot surface's image and looks for red and blue at
 * rows computed from the data. With QUARNIX_SCREENSHOT set, the same program and view then go to a
 * helper that overwrites the data and saves three pictures of the window.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QMainWindow>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/qt/form_view.h"
#include "platform/qt/qt_surface.h"
#include "program.h"
#include "support/program_rig.h"
#include "support/qt/qt_test_app.h"

namespace quarnix::test {
namespace {

void saveScreenshots(Program& prog, FormView& view, const std::string& name) {
    MainPanel& mp = prog.MainPanel;
    // Draws whatever TraceData holds at the time of the call, so the data and the mode must be set
    // before it.
    auto shoot = [&](const std::string& file) {
        mp.UpdatePlot();
        QApplication::processEvents();
        view.window()->grab().save(QString::fromStdString(file));
    };
    for (int r = 1; r <= 2000; ++r) {
        prog.TraceData(r, 2) = 70 + 15 * std::sin(r * 2 * M_PI / 50);
        prog.TraceData(r, 4) = 30 + 12 * (((r / 25) % 2) ? 1 : -1);
    }
    shoot(name + ".png");
    mp.ModeXY.setValue(1);
    // Column 1 loses the test's r - 1 values here and does not get them back.
    for (int r = 1; r <= 2000; ++r) {
        prog.TraceData(r, 1) = 50 + 30 * std::cos(r * 2 * M_PI / 200);
        prog.TraceData(r, 2) = 50 + 30 * std::sin(r * 4 * M_PI / 200);
    }
    shoot(name + "_xy.png");
    mp.ModeXY.setValue(0);
    mp.DoFFT.setValue(1);
    // Rows 513 to 2000 keep their older values. CH1 peaks at row 40 with 10 + 70 = 80, CH2 at row
    // 80 with 8 + 50 = 58.
    for (int r = 1; r <= 512; ++r) {
        prog.TraceData(r, 2) =
            10 + 70 * std::exp(-std::pow((r - 40) / 3.0, 2)) + 25 * std::exp(-std::pow((r - 120) / 3.0, 2));
        prog.TraceData(r, 4) = 8 + 50 * std::exp(-std::pow((r - 80) / 4.0, 2));
    }
    shoot(name + "_spectrum.png");
}

// The main window rendered offscreen: the CH1 trace is red and the CH2 trace blue exactly where
// TraceData puts them.
TEST(MainPanelView, TracesAppearInTheirColoursWhereTraceDataPutsThem) {
    QtTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    FormView view(mp);
    mp.Init();
    // CH1 flat at 75 units, CH2 flat at 25 units.
    for (int r = 1; r <= 2000; ++r) {
        prog.TraceData(r, 1) = prog.TraceData(r, 3) = r - 1;
        prog.TraceData(r, 2) = 75;
        prog.TraceData(r, 4) = 25;
    }
    mp.Cursors.setValue(1);
    mp.Show();
    mp.UpdatePlot();
    QApplication::processEvents();

    auto* surface = dynamic_cast<QtSurface*>(mp.Plot_Display.GetSurface());
    ASSERT_NE(surface, nullptr);
    const QImage image = surface->image();
    const double lengthY = surface->Height() - 10;
    // 100 units lie at the top and 0 at lengthY. With a surface height of 1010 and an image of 505
    // rows, 75 units give (1000 - 750) / 1010 * 505 = row 125.
    auto rowOf = [&](double units) {
        return static_cast<int>(std::lround((lengthY - units * lengthY / 100) / surface->Height() * image.height()));
    };
    auto colourNear = [&](int x, int row, QRgb wanted) {
        for (int dy = -2; dy <= 2; ++dy)
            if (image.pixel(x, row + dy) == wanted) return true;
        return false;
    };
    for (int x : {image.width() / 5, image.width() / 3, image.width() * 3 / 5}) {
        EXPECT_TRUE(colourNear(x, rowOf(75), qRgb(255, 0, 0))) << x;
        EXPECT_TRUE(colourNear(x, rowOf(25), qRgb(0, 0, 255))) << x;
        // Guards against a match by chance: red must be missing where no trace runs.
        EXPECT_FALSE(colourNear(x, rowOf(60), qRgb(255, 0, 0))) << x;
    }
    // For a look at the whole window: QUARNIX_SCREENSHOT=name saves name.png (idle, test pattern,
    // cursors on), name_spectrum.png and name_xy.png.
    if (const char* path = std::getenv("QUARNIX_SCREENSHOT")) saveScreenshots(prog, view, path);
}

}  // namespace
}  // namespace quarnix::test
