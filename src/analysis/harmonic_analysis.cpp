/*
 * Finds the fundamental and harmonics in per-bin powers and derives the distortion ratios.
 * AnalyseSpectrum refines the largest bin with PeakCentroid, looks for harmonics at multiples of
 * that position and hands the sums to computeRatios. BinPower and FormatRatio convert values on
 * the way in and out.
 */
#include "analysis/harmonic_analysis.h"

#include <algorithm>
#include <cmath>

#include "util/number_format.h"
#include "util/scales.h"

namespace quarnix {

namespace {

constexpr double kTiny = 1e-30;

// Needs a fundamental above zero, which the caller checks. With T 110, H 4 and a fundamental of
// 100, THD is 0.04 and THDAudio, the amplitude ratio, is 0.2. An early return leaves the ratios at
// 0 and RatiosValid false.
void computeRatios(SpectrumResult& r) {
    const double fund = r.Pow[1];
    const double rest = r.T - fund;
    const double noise = r.T - r.H - fund;
    // Overlapping peak windows can count bins twice and leave a negative remainder.
    if (rest < 0 || noise < 0 || r.H < 0) return;
    r.THD = r.H / fund;
    r.THDAudio = std::sqrt(r.H) / std::sqrt(fund);
    r.THDN = rest / fund;
    r.THDNAudio = std::sqrt(rest) / std::sqrt(fund);
    r.Noise = noise / fund;
    r.NoiseAudio = std::sqrt(noise) / std::sqrt(fund);
    r.RatiosValid = true;
}

}  // namespace

double BinPower(double d, bool linearScale, bool powerDisplay) {
    // A display value of 80 gives 0.01, a hundredth of the largest bin's power.
    if (!linearScale) return std::pow(10.0, (d - 100) / 10);
    return powerDisplay ? d : d * d;
}

int FindPeakBin(const OneBasedArray<double>& P, int count) {
    int best = -1;
    // Starting below zero lets an all-zero spectrum yield bin 1, which PeakCentroid then rejects.
    double bestValue = -1;
    for (int i = 1; i <= count; ++i) {
        if (P[i] > bestValue) {
            bestValue = P[i];
            best = i;
        }
    }
    return best;
}

void PeakCentroid(int center, int width, const OneBasedArray<double>& P, int count, double& position, double& power) {
    position = -1;
    power = -1;
    if (center >= count || center <= 1) return;
    const int half = width / 2;
    double sum = 0;
    double moment = 0;
    for (int i = std::max(center - half, 1); i <= std::min(center + half, count); ++i) {
        sum += P[i];
        moment += i * P[i];
    }
    // An empty window has no centre of power; it is reported at its nominal bin with no power.
    power = sum;
    position = sum > 0 ? moment / sum : center;
}

void AnalyseSpectrum(const OneBasedArray<double>& P, int width, SpectrumResult& r) {
    constexpr int count = kSpectrumMeasBins;
    r.A.Fill(-1);
    r.T = 0;
    r.H = 0;
    r.RatiosValid = false;
    r.THD = r.THDAudio = r.THDN = r.THDNAudio = r.Noise = r.NoiseAudio = 0;
    PeakCentroid(FindPeakBin(P, count), width, P, count, r.Pos[1], r.Pow[1]);
    for (int n = 2; n <= kSpectrumMeasHarmonics; ++n) {
        // The fractional position keeps high harmonics on target: 10.3 puts the tenth at bin 103,
        // where whole bin 10 would give 100. A missing fundamental (-1) gives negative centres,
        // which are rejected.
        const int center = static_cast<int>(RoundHalfEven(n * r.Pos[1]));
        PeakCentroid(center, width, P, count, r.Pos[n], r.Pow[n]);
    }
    for (int i = 1; i <= count; ++i) r.T += P[i];
    for (int n = 2; n <= kSpectrumMeasHarmonics; ++n) {
        // Skips the -1 of harmonics that were not measured.
        if (r.Pow[n] > 0) r.H += r.Pow[n];
    }
    if (r.Pow[1] > kTiny) computeRatios(r);
    for (int n = 1; n <= kSpectrumMeasHarmonics; ++n) {
        if (r.Pow[n] >= 0 && r.Pow[1] > 0) r.A[n] = std::sqrt(r.Pow[n]) / std::sqrt(r.Pow[1]);
    }
}

std::string FormatRatio(double ratio, bool percent) {
    if (percent) return FormatFixed(ratio * 100, 2) + " %";
    return FormatFixed(ToDecibel(ratio), 2) + " dB";
}

}  // namespace quarnix
