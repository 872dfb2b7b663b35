#include <gtest/gtest.h>

#include <QRect>
#include <cmath>
#include <initializer_list>

#include "display/plot_colors.h"
#include "emulator/instrument.h"
#include "platform/qt/qt_surface.h"
#include "program.h"
#include "support/program_rig.h"
#include "support/qt/qt_test_app.h"

namespace quarnix::test {
namespace {

// Forwards every drawing call but keeps no layers, so the graticule is drawn afresh each time.
class FreshSurface : public Surface {
public:
    explicit FreshSurface(QtSurface& target) : m_target(target) {}
    double Width() const override { return m_target.Width(); }
    double Height() const override { return m_target.Height(); }
    void Clear(Color background) override { m_target.Clear(background); }
    void SetPen(int widthPixels, PenStyle style) override { m_target.SetPen(widthPixels, style); }
    void Point(double x, double y, Color color) override { m_target.Point(x, y, color); }
    void Line(double x1, double y1, double x2, double y2, Color color) override {
        m_target.Line(x1, y1, x2, y2, color);
    }
    void Polyline(const std::vector<PointF>& points, Color color) override { m_target.Polyline(points, color); }
    void Circle(double x, double y, double radius, Color color) override { m_target.Circle(x, y, radius, color); }
    void Dots(const std::vector<PointF>& centres, double radius, Color color) override {
        m_target.Dots(centres, radius, color);
    }
    void Commit() override { m_target.Commit(); }

private:
    QtSurface& m_target;
};

struct LayerCase {
    const char* name;
    bool spectrum;
    bool fullRecord;
    bool persist;
};

// The kept graticule gives the very pixels a fresh drawing gives, in every grid, after a switch
// between grids, with persistence, with a spectrum's channels changing in turn (the other one's
// pixels kept) and after the surface changes its pixel size; on ordinary and HiDPI screens alike.
class PlotLayer : public ::testing::TestWithParam<double> {};

TEST_P(PlotLayer, KeptGraticuleEqualsFreshDrawing) {
    QtTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    QtSurface kept(8175, 7575);
    QtSurface fresh(8175, 7575);
    kept.setDeviceGeometry(QSize(545, 505), GetParam());
    fresh.setDeviceGeometry(QSize(545, 505), GetParam());
    FreshSurface freshView(fresh);
    mp.Init();
    for (int r = 1; r <= 2000; ++r) {
        prog.TraceData(r, 1) = prog.TraceData(r, 3) = r - 1;
        prog.TraceData(r, 2) = 50 + 30 * std::sin(r * 0.07);
        prog.TraceData(r, 4) = 40 + 20 * std::cos(r * 0.05);
    }
    auto compare = [&](const char* name) {
        mp.Plot_Display.AttachSurface(&kept);
        mp.UpdatePlot();
        mp.Plot_Display.AttachSurface(&freshView);
        mp.UpdatePlot();
        mp.Plot_Display.AttachSurface(nullptr);
        EXPECT_TRUE(kept.image() == fresh.image()) << name;
    };
    const LayerCase cases[] = {{"time", false, false, false},
                               {"full record", false, true, false},
                               {"time again", false, false, false},
                               {"persist", false, false, true},
                               {"spectrum", true, false, false}};
    for (const LayerCase& c : cases) {
        mp.Persistence.setValue(c.persist);
        mp.ShowFullRecord.setValue(c.fullRecord);
        mp.DoFFT.setValue(c.spectrum);
        compare(c.name);
        compare(c.name);
    }
    // Spectrum records alternate channels: CH1, drawn over CH2, changes alone, then CH2 alone.
    for (int step = 0; step < 4; ++step) {
        const int column = step % 2 == 0 ? 2 : 4;
        for (int r = 1; r <= 1024; ++r) prog.TraceData(r, column) = 30 + 25 * std::sin(r * 0.01 * (step + 2));
        compare(step % 2 == 0 ? "spectrum, CH1 changed" : "spectrum, CH2 changed");
    }
    kept.setDeviceGeometry(QSize(700, 640), GetParam());
    fresh.setDeviceGeometry(QSize(700, 640), GetParam());
    compare("resized");
}

INSTANTIATE_TEST_SUITE_P(Ratios, PlotLayer, ::testing::Values(1.0, 1.5, 2.0));

// The bounding box of the pixels of any of the colours; empty when there are none.
QRect areaOf(const QImage& image, std::initializer_list<Color> colors) {
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (Color c : colors)
                if (image.pixel(x, y) == qRgb(c.r, c.g, c.b)) area |= QRect(x, y, 1, 1);
    return area;
}

// A continuous run on the emulated unit drawn at device-pixel ratio 2: once the graticule is a kept
// layer, it still spans the whole plot, the very width the live trace spans.
TEST(PlotAtRatioTwo, GraticuleAndTracesCoverTheSameAreaWhileAcquiring) {
    QtTestApp();
    ProgramRig rig{emulator::InstrumentConfig{}};
    Program& prog = rig.startUp();
    MainPanel& mp = prog.MainPanel;
    QtSurface surface(mp.Plot_Display.Width(), mp.Plot_Display.Height());
    const QSize logical(static_cast<int>(std::lround(mp.Plot_Display.Width() / 15)),
                        static_cast<int>(std::lround(mp.Plot_Display.Height() / 15)));
    surface.setDeviceGeometry(logical, 2);
    mp.Plot_Display.AttachSurface(&surface);
    // Stopped from inside the run once a few frames have been drawn and one shows the trace (or
    // after many, so that a plot without traces fails instead of running on).
    int frames = 0;
    bool traced = false;
    surface.setRepaint([&] {
        ++frames;
        if (!mp.ScanRunning) return;
        traced = traced || !areaOf(surface.image(), {kCH1Color}).isEmpty();
        if ((frames >= 3 && traced) || frames >= 200) mp.StopScan.Click();
    });
    mp.RunCont.Select();
    mp.RunScan.Press();
    mp.Plot_Display.AttachSurface(nullptr);
    ASSERT_TRUE(traced);

    const QImage image = surface.image();
    ASSERT_EQ(image.size(), logical * 2);
    const QRect grid = areaOf(image, {kGridColor, kGridCentreColor});
    const QRect trace = areaOf(image, {kCH1Color});
    ASSERT_FALSE(trace.isEmpty());
    // The outer grid lines lie on the plot's edges, give or take a pen.
    EXPECT_LE(grid.left(), 4);
    EXPECT_LE(grid.top(), 4);
    EXPECT_GE(grid.right(), image.width() - 5);
    EXPECT_GE(grid.bottom(), image.height() - 5);
    EXPECT_TRUE(grid.contains(trace)) << "trace " << trace.width() << "x" << trace.height();
    EXPECT_GE(trace.width(), grid.width() * 9 / 10);
}

}  // namespace
}  // namespace quarnix::test
