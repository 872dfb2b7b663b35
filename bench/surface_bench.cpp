// One plot frame on the Qt drawing surface at the plot's size (8175 × 7575 twips, 545 × 505 pixels):
// the dotted graticule with its ticks, four 801-point traces as lines of width 1 and 3, and as dots.
// Every display option should stay well under a millisecond, since a record arrives every 20 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "platform/qt/qt_surface.h"

namespace {

using quarnix::Color;
using quarnix::PenStyle;
using quarnix::PointF;
using quarnix::QtSurface;
using quarnix::Rgb;

constexpr double kWidth = 8175;
constexpr double kHeight = 7575;
constexpr int kPoints = 801;
const Color kTraceColors[4] = {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(255, 128, 128), Rgb(128, 128, 255)};

// Four noisy traces of a few periods each, in twips.
std::vector<std::vector<PointF>> traces() {
    std::mt19937 gen(1);
    std::normal_distribution<double> noise(0, 40);
    std::vector<std::vector<PointF>> all(4);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < kPoints; ++i) {
            const double x = kWidth * i / (kPoints - 1);
            const double phase = 2 * std::numbers::pi * (3 + t) * i / kPoints;
            all[t].push_back({x, kHeight / 2 + 2500 * std::sin(phase) + noise(gen)});
        }
    }
    return all;
}

// Ten by eight divisions of dotted lines, five ticks a division on the centre lines.
void drawGraticule(QtSurface& surface) {
    const Color grey = Rgb(128, 128, 128);
    surface.SetPen(1, PenStyle::Dot);
    for (int i = 1; i < 10; ++i) surface.Line(kWidth * i / 10, 0, kWidth * i / 10, kHeight, grey);
    for (int i = 1; i < 8; ++i) surface.Line(0, kHeight * i / 8, kWidth, kHeight * i / 8, grey);
    surface.SetPen(1, PenStyle::Solid);
    for (int i = 1; i < 50; ++i)
        surface.Line(kWidth * i / 50, kHeight / 2 - 60, kWidth * i / 50, kHeight / 2 + 60, grey);
    for (int i = 1; i < 40; ++i)
        surface.Line(kWidth / 2 - 60, kHeight * i / 40, kWidth / 2 + 60, kHeight * i / 40, grey);
}

void BM_Graticule(benchmark::State& state) {
    QtSurface surface(kWidth, kHeight);
    for (auto _ : state) {
        surface.Clear(quarnix::kWindowBackground);
        drawGraticule(surface);
        surface.Commit();
    }
}
BENCHMARK(BM_Graticule)->Unit(benchmark::kMicrosecond);

// A whole frame of lines; the argument is the pen width.
void BM_FrameLines(benchmark::State& state) {
    QtSurface surface(kWidth, kHeight);
    const auto all = traces();
    const int width = static_cast<int>(state.range(0));
    for (auto _ : state) {
        surface.Clear(quarnix::kWindowBackground);
        drawGraticule(surface);
        surface.SetPen(width, PenStyle::Solid);
        for (int t = 0; t < 4; ++t) surface.Polyline(all[t], kTraceColors[t]);
        surface.Commit();
    }
}
BENCHMARK(BM_FrameLines)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// A whole frame of dots: radius 25 twips with pen width 1, as the plot draws them.
void BM_FrameDots(benchmark::State& state) {
    QtSurface surface(kWidth, kHeight);
    const auto all = traces();
    for (auto _ : state) {
        surface.Clear(quarnix::kWindowBackground);
        drawGraticule(surface);
        surface.SetPen(1, PenStyle::Solid);
        for (int t = 0; t < 4; ++t) surface.Dots(all[t], 25, kTraceColors[t]);
        surface.Commit();
    }
}
BENCHMARK(BM_FrameDots)->Unit(benchmark::kMicrosecond);

// Lines of width 3 on a screen of device pixel ratio 2 (1090 × 1010 device pixels).
void BM_FrameLinesHiDpi(benchmark::State& state) {
    QtSurface surface(kWidth, kHeight);
    surface.setDeviceGeometry(QSize(545, 505), 2);
    const auto all = traces();
    for (auto _ : state) {
        surface.Clear(quarnix::kWindowBackground);
        drawGraticule(surface);
        surface.SetPen(3, PenStyle::Solid);
        for (int t = 0; t < 4; ++t) surface.Polyline(all[t], kTraceColors[t]);
        surface.Commit();
    }
}
BENCHMARK(BM_FrameLinesHiDpi)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // QPainter wants a GUI application for its pens; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
