// UpdatePlot for four traces of 801 points ("full record", both channels and both references)
// on a 545 x 505 raster image, the size of the plot at 96 dpi.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cmath>

#include "program.h"
#include "support/program_rig.h"

namespace {

using namespace quarnix;

// A QPainter surface on a QImage, twips scaled to pixels, as the Qt view draws the plot.
class ImageSurface : public Surface {
public:
    ImageSurface() : m_image(545, 505, QImage::Format_RGB32), m_painter(&m_image) {}
    double Width() const override { return 8175; }
    double Height() const override { return 7575; }
    void Clear(Color background) override {
        m_painter.fillRect(m_image.rect(), QColor(background.r, background.g, background.b));
    }
    void SetPen(int widthPixels, PenStyle style) override {
        m_width = widthPixels;
        m_style = style == PenStyle::Solid ? Qt::SolidLine : style == PenStyle::Dot ? Qt::DotLine : Qt::DashDotDotLine;
    }
    void Point(double x, double y, Color color) override {
        QPainter& p = painter(color);
        p.drawPoint(QPointF(x / 15, y / 15));
    }
    void Line(double x1, double y1, double x2, double y2, Color color) override {
        QPainter& p = painter(color);
        p.drawLine(QPointF(x1 / 15, y1 / 15), QPointF(x2 / 15, y2 / 15));
    }
    void Polyline(const std::vector<PointF>& points, Color color) override {
        m_polygon.resize(static_cast<int>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i)
            m_polygon[static_cast<int>(i)] = QPointF(points[i].x / 15, points[i].y / 15);
        QPainter& p = painter(color);
        p.drawPolyline(m_polygon);
    }
    void Circle(double x, double y, double radius, Color color) override {
        QPainter& p = painter(color);
        p.drawEllipse(QPointF(x / 15, y / 15), radius / 15, radius / 15);
    }
    void Dots(const std::vector<PointF>& centres, double radius, Color color) override {
        QPainter& p = painter(color);
        for (const PointF& c : centres) p.drawEllipse(QPointF(c.x / 15, c.y / 15), radius / 15, radius / 15);
    }
    void Commit() override {}

private:
    QPainter& painter(Color color) {
        m_painter.setPen(QPen(QColor(color.r, color.g, color.b), m_width, m_style));
        return m_painter;
    }
    QImage m_image;
    QPainter m_painter;
    QPolygonF m_polygon;
    int m_width = 1;
    Qt::PenStyle m_style = Qt::SolidLine;
};

void BM_UpdatePlotFourTraces(benchmark::State& state) {
    test::ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    ImageSurface surface;
    mp.Plot_Display.AttachSurface(&surface);
    mp.Init();
    for (int r = 1; r <= 2000; ++r) {
        for (int c = 1; c <= 7; c += 2) {
            prog.TraceData(r, c) = r - 1;
            prog.TraceData(r, c + 1) = 50 + (10 + 5 * c) * std::sin(r * 0.05 + c);
        }
    }
    mp.ShowFullRecord.setValue(1);
    mp.ShowRef[1].setValue(1);
    mp.ShowRef[2].setValue(1);
    mp.LinesBold.setValue(state.range(0));
    for (auto _ : state) mp.UpdatePlot();
}
BENCHMARK(BM_UpdatePlotFourTraces)->Arg(0)->Arg(1)->ArgName("bold")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
