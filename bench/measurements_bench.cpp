// The waveform measurements' per-record work on one channel of an 800-row scope record: a noisy
// square (plateaus found, edges paired) and a sine (no plateaus).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

#include "analysis/waveform_measurements.h"

namespace {

constexpr int kColumn = 2;
constexpr int kRows = 800;

quarnix::OneBasedTable<double> record(bool square) {
    std::mt19937 gen(1);
    std::normal_distribution<double> noise(0, 0.4);
    quarnix::OneBasedTable<double> t{2000, 8};
    for (int i = 1; i <= 2000; ++i) {
        const double phase = 2 * std::numbers::pi * i / 100.0;
        const double y = square ? (std::sin(phase) >= 0 ? 56.0 : 44.0) : 50 + 30 * std::sin(phase);
        t(i, kColumn) = std::round((y + noise(gen)) * 2.318) / 2.318;
    }
    return t;
}

void BM_MeasureWaveform(benchmark::State& state) {
    const quarnix::OneBasedTable<double> t = record(state.range(0) == 1);
    for (auto _ : state) benchmark::DoNotOptimize(quarnix::MeasureWaveform(t, kColumn, kRows, 0));
}
BENCHMARK(BM_MeasureWaveform)->Arg(1)->Arg(0)->ArgName("square");

}  // namespace

BENCHMARK_MAIN();
