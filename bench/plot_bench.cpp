// UpdatePlot on the Qt drawing surface the window uses (QtSurface, 545 x 505 pixels at ratio 1) for
// every display option, each frame with a new record: four traces of 801 points ("full record",
// both channels and both references) as lines of width 1 and 3, as dots, with persistence, and the
// 512-bin spectrum and the X/Y figure. A record arrives every 20 to 40 ms, so each option should
// stay well under 1 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "platform/qt/qt_surface.h"
#include "program.h"
#include "support/program_rig.h"

// Every operator new of the process is counted, Qt's included, to show what a frame allocates.
namespace {
long g_allocations = 0;
}

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace quarnix;

enum class Option { Lines, Bold, Dots, Persist, Spectrum, XY };

// A display of four traces: x in each x column, the references' y fixed.
void fillTestPattern(Program& prog) {
    for (int r = 1; r <= 2000; ++r) {
        for (int c = 1; c <= 7; c += 2) {
            prog.TraceData(r, c) = r - 1;
            prog.TraceData(r, c + 1) = 50 + (10 + 5 * c) * std::sin(r * 0.05 + c);
        }
    }
}

// What a record brings: in the time displays both channels anew (their phase moves), in the
// spectrum display one channel's 512 bins (a noise floor and a row of peaks), the channels in turn.
// A bench of the same frame again would time only what the surface keeps of the last one.
class Records {
public:
    explicit Records(bool spectrum) : m_spectrum(spectrum) {
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> noise(0, 2);
        for (std::vector<double>& record : m_records) {
            const double phase = noise(gen);
            for (int r = 1; r <= 2000; ++r) {
                const bool peak = r % 42 == 0 && r <= 512;
                record.push_back(spectrum ? (peak ? 90.0 - r / 10.0 : 0) + noise(gen)
                                          : 50 + 25 * std::sin(r * 0.05 + phase) + noise(gen));
            }
        }
    }
    void next(Program& prog) {
        ++m_count;
        const std::vector<double>& record = m_records[m_count % m_records.size()];
        const int rows = m_spectrum ? 512 : 2000;
        for (int channel = 1; channel <= 2; ++channel) {
            if (m_spectrum && channel != 1 + m_count % 2) continue;
            for (int r = 1; r <= rows; ++r) prog.TraceData(r, 2 * channel) = record[r - 1];
        }
    }

private:
    bool m_spectrum;
    long m_count = 0;
    std::array<std::vector<double>, 8> m_records;
};

void choose(MainPanel& mp, Option option) {
    mp.ShowFullRecord.setValue(1);
    mp.ShowRef[1].setValue(1);
    mp.ShowRef[2].setValue(1);
    mp.Cursors.setValue(1);
    switch (option) {
        case Option::Lines:
            break;
        case Option::Bold:
            mp.LinesBold.setValue(1);
            break;
        case Option::Dots:
            mp.DisplayVectors.setValue(0);
            mp.DisplayDots.setValue(1);
            break;
        case Option::Persist:
            mp.Persistence.setValue(1);
            break;
        case Option::Spectrum:
            mp.DoFFT.setValue(1);
            break;
        case Option::XY:
            mp.ModeXY.setValue(1);
            break;
    }
}

void BM_UpdatePlot(benchmark::State& state, Option option) {
    test::ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    QtSurface surface(8175, 7575);
    mp.Plot_Display.AttachSurface(&surface);
    mp.Init();
    choose(mp, option);
    // The handlers above may have cleared or rescaled TraceData; the pattern goes in last.
    fillTestPattern(prog);
    Records records(option == Option::Spectrum);
    records.next(prog);
    mp.UpdatePlot();
    const long before = g_allocations;
    for (auto _ : state) {
        records.next(prog);
        mp.UpdatePlot();
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
    mp.Plot_Display.AttachSurface(nullptr);
}
BENCHMARK_CAPTURE(BM_UpdatePlot, lines, Option::Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdatePlot, bold, Option::Bold)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdatePlot, dots, Option::Dots)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdatePlot, persist, Option::Persist)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdatePlot, spectrum, Option::Spectrum)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdatePlot, xy, Option::XY)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
