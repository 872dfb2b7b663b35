/*
 * Turns list indexes into nominal scale values and ratios into decibels. The axis functions share
 * one bounds-checked lookup, whose 0 for a bad index passes through their arithmetic unchanged. A
 * caller that divides by a scale therefore has to rule out 0 first.
 */
#include "util/scales.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace quarnix {

namespace {

constexpr std::array<double, 7> kFullScaleVolts{20, 10, 4, 2, 1, 0.4, 0.2};
constexpr std::array<double, 21> kScopeSecondsPerDiv{0.2e-6, 0.4e-6, 1e-6,   2e-6,   5e-6, 10e-6, 20e-6,
                                                     50e-6,  0.1e-3, 0.2e-3, 0.5e-3, 1e-3, 2e-3,  5e-3,
                                                     0.01,   0.02,   0.05,   0.1,    0.2,  0.5,   1};
constexpr std::array<double, 17> kRollSecondsPerDiv{0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1,    2,   5,
                                                    10,   20,   60,   120, 300, 600, 1200, 3600};
constexpr std::array<double, 21> kFFTHzPerDiv{1e6, 5e5, 2e5, 1e5, 4e4, 2e4, 1e4, 4e3, 2e3, 1e3, 400,
                                              200, 100, 40,  20,  10,  4,   2,   1,   0.4, 0.2};

template <std::size_t N>
double lookup(const std::array<double, N>& table, int index) {
    if (index < 0 || index >= static_cast<int>(N)) return 0;
    return table[static_cast<std::size_t>(index)];
}

}  // namespace

// Index 2 with a factor of 10 gives 4 / 100 * 10 = 0.4.
double VoltsPerUnit(int ampGainListIndex, double probeFactor) {
    return lookup(kFullScaleVolts, ampGainListIndex) / 100.0 * probeFactor;
}

// The roll table is shorter, so indexes 17 to 20 are valid in scope mode but give 0 in roll mode.
double SecondsPerDiv(int timeBaseListIndex, bool rollMode) {
    return rollMode ? lookup(kRollSecondsPerDiv, timeBaseListIndex) : lookup(kScopeSecondsPerDiv, timeBaseListIndex);
}

double FFTHzPerDiv(int timeBaseListIndex) { return lookup(kFFTHzPerDiv, timeBaseListIndex); }

// The comparison also fails for NaN, which therefore gives -1 too.
double ToDecibel(double x) { return x > 1e-30 ? 20.0 * std::log10(x) : -1.0; }

}  // namespace quarnix
