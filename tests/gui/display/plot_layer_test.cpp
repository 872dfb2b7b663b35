#include <gtest/gtest.h>

#include <cmath>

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
// between grids, with persistence, and after the surface changes its pixel size.
TEST(PlotLayer, KeptGraticuleEqualsFreshDrawing) {
    QtTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    QtSurface kept(8175, 7575);
    QtSurface fresh(8175, 7575);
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
    kept.setDeviceGeometry(QSize(700, 640), 1);
    fresh.setDeviceGeometry(QSize(700, 640), 1);
    compare("resized");
}

}  // namespace
}  // namespace quarnix::test
