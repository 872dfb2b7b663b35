/*
 * Averages transformed records and scales them into the columns the spectrum plot draws. RealFFT
 * fills the Re and Im bins, and ProcessSpectrum blends them into per-channel averages that persist
 * from record to record. ClearAverages restarts that averaging.
 */
#include "analysis/frequency_domain.h"

#include <cmath>
#include <span>

#include "util/trace_columns.h"

namespace quarnix {

namespace {

// Bins at or below this are drawn at the bottom of a logarithmic plot instead of taking the
// logarithm of (nearly) zero.
constexpr double kLogFloor = 1e-10;

}  // namespace

void Spectrum::RealFFT(const OneBasedArray<double>& Input, std::vector<double>& Re, std::vector<double>& Im, int N,
                       int FFTFilterVal) {
    assert(N <= Input.Upper() && static_cast<int>(Re.size()) >= N && static_cast<int>(Im.size()) >= N);
    Engine.RealFFT(std::span<const double>(&Input[1], static_cast<std::size_t>(N)), Re, Im, FFTFilterVal);
}

void Spectrum::ProcessSpectrum(int Column, double& WeightOld, double& WeightNew, std::vector<double>& Mag,
                               const std::vector<double>& Re, const std::vector<double>& Im,
                               const SpectrumSettings& settings, OneBasedTable<double>& TraceData) {
    // The weights sum to 1: a count of 4 gives 0.75 and 0.25. A count of 0 gives 0 and 1, which
    // avoids the division and replaces whatever was stored.
    const double a = settings.AcqCount;
    WeightOld = a > 0 ? (a - 1) / a : 0.0;
    WeightNew = a > 0 ? 1 / a : 1.0;
    const bool power = settings.FFTDisplayVal == 2;

    if (settings.VectorAverage) {
        // Real and imaginary parts are averaged with their signs, so content whose phase varies
        // between records cancels out.
        for (int k = 1; k <= kPoints; ++k) {
            FFT_AvgRe(k, Column) = Re[k] * WeightNew + FFT_AvgRe(k, Column) * WeightOld;
            FFT_AvgIm(k, Column) = Im[k] * WeightNew + FFT_AvgIm(k, Column) * WeightOld;
        }
        for (int k = 0; k <= kPoints; ++k) {
            const double p = FFT_AvgRe(k, Column) * FFT_AvgRe(k, Column) + FFT_AvgIm(k, Column) * FFT_AvgIm(k, Column);
            Mag[k] = power ? p : std::sqrt(p);
        }
    } else {
        // Here FFT_AvgRe holds averaged magnitudes or powers, not real parts, so averages from
        // another mode must be cleared first.
        for (int k = 0; k <= kPoints; ++k) {
            const double p = Re[k] * Re[k] + Im[k] * Im[k];
            const double v = power ? p : std::sqrt(p);
            FFT_AvgRe(k, Column) = v * WeightNew + FFT_AvgRe(k, Column) * WeightOld;
            Mag[k] = FFT_AvgRe(k, Column);
        }
    }

    // Bin 512 is drawn but does not set the reference.
    double max = 0;
    for (int k = 1; k < kShownBins; ++k) max = std::max(max, Mag[k]);
    // An all-zero spectrum would otherwise divide by zero below.
    if (max == 0) max = 1;

    // Both factors give the same decibels: a tenth of the largest magnitude, or a hundredth of the
    // largest power, lands at 80.
    const double decibelFactor = power ? 10.0 : 20.0;
    for (int i = 1; i <= kShownBins; ++i) {
        if (settings.FFTScaleVal == 1) {
            TraceData(i, Column) = 100 * Mag[i] / max;
        } else {
            TraceData(i, Column) = Mag[i] > kLogFloor ? decibelFactor * std::log10(Mag[i] / max) + 100 : 0.0;
        }
    }
    TraceData(1, Column) = TraceData(2, Column);
}

void Spectrum::ClearAverages() {
    for (int column : TraceColumn::ChannelsY) {
        for (int k = 1; k <= kPoints; ++k) {
            FFT_AvgRe(k, column) = 0;
            FFT_AvgIm(k, column) = 0;
        }
    }
}

}  // namespace quarnix
