#pragma once

#include <string>

#include "util/one_based.h"

namespace quarnix {

// The arithmetic of the spectrum measurements, kept apart from the window: the power of each
// displayed bin, the peak search and the power-weighted peak centre, the fundamental and its
// harmonics, the distortion ratios, and the texts they are shown as.

constexpr int kSpectrumMeasBins = 512;
constexpr int kSpectrumMeasHarmonics = 100;

// A quantity proportional to the power in a bin, from its display value d (0..100) on the
// current scale: linear power d, linear voltage d², logarithmic 10^((d - 100)/10) (power relative
// to the largest bin, whether voltage or power is shown).
double BinPower(double d, bool linearScale, bool powerDisplay);

// Index of the largest of P[1..count]; the first of equal maxima wins; -1 for count <= 0.
int FindPeakBin(const OneBasedArray<double>& P, int count);

// Power-weighted centre and summed power of the window of `width` bins around `center`, cut at
// bins 1 and count. Both are -1 when the centre lies at or outside bins 1 and count. A window
// without any power has no centre; it gives the centre bin itself and power 0.
void PeakCentroid(int center, int width, const OneBasedArray<double>& P, int count, double& position, double& power);

// Everything one computation finds in a spectrum.
struct SpectrumResult {
    // Fractional bin and summed power of the fundamental (1) and harmonics 2..100; -1 where not measured.
    OneBasedArray<double> Pos{kSpectrumMeasHarmonics, -1.0};
    OneBasedArray<double> Pow{kSpectrumMeasHarmonics, -1.0};
    // Amplitude relative to the fundamental; -1 where not measured.
    OneBasedArray<double> A{kSpectrumMeasHarmonics, -1.0};
    double T = 0;  // total power
    double H = 0;  // harmonic power
    // False when there is no fundamental or a ratio cannot be computed (a negative remainder
    // under a root, from peak windows that overlap and count bins twice).
    bool RatiosValid = false;
    double THD = 0;
    double THDAudio = 0;
    double THDN = 0;
    double THDNAudio = 0;
    double Noise = 0;
    double NoiseAudio = 0;
};

// Analyses P[1..512] with peak windows of `width` bins into `result` (every field is rewritten;
// nothing is allocated).
void AnalyseSpectrum(const OneBasedArray<double>& P, int width, SpectrumResult& result);

// A ratio as "12.34 %" (percent) or as 20·log10 in "-12.34 dB".
std::string FormatRatio(double ratio, bool percent);

}  // namespace quarnix
