// The spectrum display's per-record work: RealFFT (mean removal, window, 1024-point transform) and
// ProcessSpectrum, beside FFTW3's real transform of the same windowed data as the yardstick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/frequency_domain.h"

#ifdef QUARNIX_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

using quarnix::Spectrum;
using quarnix::SpectrumSettings;

std::vector<double> recordCodes() {
    std::mt19937 gen(1);
    std::normal_distribution<double> noise(0, 2);
    std::vector<double> v(1024);
    for (int i = 0; i < 1024; ++i)
        v[i] = std::round(128 + 90 * std::sin(2 * std::numbers::pi * 37.3 * i / 1024) + noise(gen));
    return v;
}

void BM_RealFFT(benchmark::State& state) {
    Spectrum s;
    const std::vector<double> codes = recordCodes();
    for (int i = 1; i <= 1024; ++i) s.FFTRecord[i] = codes[i - 1];
    const int filter = static_cast<int>(state.range(0));
    for (auto _ : state) {
        s.RealFFT(s.FFTRecord, s.FFT_Re, s.FFT_Im, 1024, filter);
        benchmark::DoNotOptimize(s.FFT_Re.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RealFFT)->Arg(1)->Arg(2)->ArgName("FFTFilterVal");

// The whole per-record spectrum path: transform, averaging, scaling into TraceData.
void BM_RealFFTAndProcessSpectrum(benchmark::State& state) {
    Spectrum s;
    quarnix::OneBasedTable<double> traceData(2000, 8);
    const std::vector<double> codes = recordCodes();
    for (int i = 1; i <= 1024; ++i) s.FFTRecord[i] = codes[i - 1];
    SpectrumSettings settings;
    settings.FFTScaleVal = static_cast<int>(state.range(0));
    settings.AcqCount = 10;
    double weightOld = 0, weightNew = 0;
    for (auto _ : state) {
        s.RealFFT(s.FFTRecord, s.FFT_Re, s.FFT_Im, 1024, 2);
        s.ProcessSpectrum(2, weightOld, weightNew, s.FFT_Mag, s.FFT_Re, s.FFT_Im, settings, traceData);
        benchmark::DoNotOptimize(&traceData(1, 2));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RealFFTAndProcessSpectrum)->Arg(1)->Arg(2)->ArgName("FFTScaleVal");

#ifdef QUARNIX_HAVE_FFTW
// FFTW's real-to-complex transform with the same mean removal and Hamming window done in the loop,
// so that the ratio to BM_RealFFT/FFTFilterVal:2 compares like with like.
void BM_FFTW_r2c(benchmark::State& state) {
    const std::vector<double> codes = recordCodes();
    double* in = fftw_alloc_real(1024);
    fftw_complex* out = fftw_alloc_complex(513);
    fftw_plan plan = fftw_plan_dft_r2c_1d(1024, in, out, FFTW_MEASURE);
    std::vector<double> window(1024);
    for (int i = 0; i < 1024; ++i) window[i] = 0.54 - 0.46 * std::cos(6.28318530717958 * i / 1023);
    for (auto _ : state) {
        double sum = 0;
        for (double c : codes) sum += c;
        const double mean = sum / 1024;
        for (int i = 0; i < 1024; ++i) in[i] = (codes[i] - mean) * window[i];
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_FFTW_r2c);
#endif

}  // namespace

BENCHMARK_MAIN();
