// CPU per frame of the plot on a shown window: a frame drawn on the plot's surface, then one pass
// of the event loop that paints it into the window and flushes it to the display, as during a
// run. Three kinds of frame: a moving time trace, a spectrum whose peaks change, and a roll
// display that scrolls. Run on an X display (xvfb-run -a ...) and offscreen to see what the
// display's share is; the figures are process CPU (user + system) over all frames.
//
//   window_paint_bench [--frames N] [--platform xcb|offscreen]
#include <sys/resource.h>

#include <QApplication>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "platform/qt/allocator_tuning.h"
#include "platform/qt/picture_widget.h"
#include "platform/qt/qt_surface.h"
#include "platform/ui/form.h"
#include "platform/ui/picture_box.h"

namespace {

using quarnix::Color;
using quarnix::PenStyle;
using quarnix::PointF;
using quarnix::QtSurface;
using quarnix::Rgb;

constexpr double kWidth = 8175;
constexpr double kHeight = 7575;
const Color kCh1 = Rgb(255, 0, 0);
const Color kCh2 = Rgb(0, 0, 255);
const Color kGrid = Rgb(160, 160, 160);

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void drawGrid(QtSurface& s) {
    if (s.DrawLayer(1)) return;
    s.BeginLayer(1);
    s.SetPen(1, PenStyle::Dot);
    for (int i = 1; i < 10; ++i) s.Line(kWidth * i / 10, 0, kWidth * i / 10, kHeight, kGrid);
    for (int i = 1; i < 8; ++i) s.Line(0, kHeight * i / 8, kWidth, kHeight * i / 8, kGrid);
    s.EndLayer();
}

// Two channels of 201 points: a sine whose phase moves and a square wave, as at "5 us/div".
void timeFrame(QtSurface& s, int frame) {
    std::vector<PointF> sine, square;
    for (int i = 0; i <= 200; ++i) {
        const double x = kWidth * i / 200;
        const double phase = 2 * std::numbers::pi * (2.0 * i / 200 + 0.05 * frame);
        sine.push_back({x, kHeight / 2 + 1500 * std::sin(phase)});
        square.push_back({x, kHeight / 2 + ((i / 25 + frame) % 2 ? -900 : 0)});
    }
    s.SetPen(1, PenStyle::Solid);
    s.Polyline(sine, kCh1);
    s.Polyline(square, kCh2);
}

// 512 bins from the bottom edge: peaks at the odd harmonics of a square wave over a noise floor.
void spectrumFrame(QtSurface& s, int frame) {
    std::vector<PointF> bins;
    for (int i = 0; i < 512; ++i) {
        double level = 150 + 60 * std::sin(i * 1.7 + frame);
        if (i % 24 == 3) level = 6500.0 / (1 + (i / 24) * 0.7);
        bins.push_back({kWidth * i / 511, kHeight - level});
    }
    s.SetPen(1, PenStyle::Solid);
    s.Polyline(bins, kCh1);
}

// 201 points scrolled by 20 samples a frame, as roll mode at 1000 samples/s.
void rollFrame(QtSurface& s, int frame) {
    std::vector<PointF> a, b;
    for (int i = 0; i <= 200; ++i) {
        const int sample = i + 20 * frame;
        const double x = kWidth * i / 200;
        a.push_back({x, kHeight / 2 + 1200 * std::sin(sample * 0.01)});
        b.push_back({x, kHeight / 3 + 40 * std::sin(sample * 0.7)});
    }
    s.SetPen(1, PenStyle::Solid);
    s.Polyline(a, kCh1);
    s.Polyline(b, kCh2);
}

struct Kind {
    const char* name;
    void (*draw)(QtSurface&, int);
};

}  // namespace

int main(int argc, char** argv) {
    int frames = 2000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
    // As the program runs.
    quarnix::KeepFrameBuffersOnTheHeap();
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 620);
    quarnix::ui::Form form("Scope");
    quarnix::ui::PictureBox picture(&form, "Plot");
    picture.setGeometry(0, 0, kWidth, kHeight);
    auto* plot = new quarnix::PictureWidget(picture, &window);
    plot->setGeometry(20, 40, 545, 505);
    window.show();
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    QtSurface& surface = *plot->surface();
    const Kind kinds[] = {{"time", timeFrame}, {"spectrum", spectrumFrame}, {"roll", rollFrame}};
    std::printf("%-10s %-9s CPU per frame\n", qPrintable(QGuiApplication::platformName()), "frame");
    const auto paintFrames = [&surface](const Kind& kind, int count) {
        for (int i = 0; i < count; ++i) {
            surface.Clear(quarnix::kWindowBackground);
            drawGrid(surface);
            kind.draw(surface, i);
            surface.Commit();
            QCoreApplication::processEvents();
        }
    };
    for (const Kind& kind : kinds) {
        paintFrames(kind, 20);
        const double start = cpuSeconds();
        paintFrames(kind, frames);
        std::printf("%-10s %-9s %.1f us\n", qPrintable(QGuiApplication::platformName()), kind.name,
                    1e6 * (cpuSeconds() - start) / frames);
    }
    return 0;
}
