/*
 * Compares the FFT class with a slow direct DFT in long double that shares no code with it. Random
 * input from fixed seeds takes both paths, and the worst bin error, relative to the largest
 * expected bin, must stay below 1e-9. The window functions are also checked alone, at their ends,
 * their centre and one sample off centre.
 */
#include "analysis/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace quarnix {
namespace {

using Spectrum = std::vector<std::complex<long double>>;

// Independent reference: the textbook window of length m + 1 and a direct DFT in long double.
double referenceWindow(int filter, int i, int m) {
    // x makes one full turn while i goes from 0 to m, so both end samples get equal weight. With m
    // = 10, i = 5 gives cos(x) = -1 and the three windows reach 1, e.g. 0.54 + 0.46.
    const long double x = 2 * std::numbers::pi_v<long double> * i / m;
    switch (filter) {
        case 2:
            return static_cast<double>(0.54L - 0.46L * std::cos(x));
        case 3:
            return static_cast<double>(0.5L - 0.5L * std::cos(x));
        case 4:
            return static_cast<double>(0.42L - 0.5L * std::cos(x) + 0.08L * std::cos(2 * x));
        default:
            return 1.0;
    }
}

Spectrum directDFT(const std::vector<long double>& re, const std::vector<long double>& im) {
    const std::size_t n = re.size();
    Spectrum roots(n), out(n);
    for (std::size_t i = 0; i < n; ++i)
        roots[i] = std::polar(1.0L, -2 * std::numbers::pi_v<long double> * static_cast<long double>(i) / n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<long double> sum = 0;
        // The exponent repeats after n steps, so n roots are enough: k = 3, t = 3, n = 8 uses root
        // 9 % 8 = 1.
        for (std::size_t t = 0; t < n; ++t) sum += std::complex<long double>(re[t], im[t]) * roots[(k * t) % n];
        out[k] = sum;
    }
    return out;
}

// Dividing by the largest expected bin keeps near-zero bins from inflating the error; expected
// needs at least one nonzero bin.
double relativeError(const Spectrum& expected, const std::vector<double>& re, const std::vector<double>& im) {
    long double maxRef = 0, maxErr = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        maxRef = std::max(maxRef, std::abs(expected[k]));
        maxErr = std::max(maxErr, std::abs(expected[k] - std::complex<long double>(re[k], im[k])));
    }
    return static_cast<double>(maxErr / maxRef);
}

std::vector<double> randomCodes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(0, 255);
    std::vector<double> v(n);
    for (double& x : v) x = dist(gen);
    return v;
}

TEST(RealFFT, MatchesDirectDFTOfMeanFreeWindowedInputForEveryWindowAndSize) {
    FFT fft;
    for (int n : {4, 8, 64, 1024}) {
        for (int filter = 1; filter <= 4; ++filter) {
            const std::vector<double> input = randomCodes(static_cast<std::size_t>(n), 17u * n + filter);
            long double mean = 0;
            for (double v : input) mean += v;
            mean /= n;
            std::vector<long double> x(input.size()), zero(input.size(), 0);
            // The mean comes off before the window is applied; the other order would leave a
            // different DC content.
            for (int i = 0; i < n; ++i) x[i] = (input[i] - mean) * referenceWindow(filter, i, n - 1);

            std::vector<double> re(n), im(n);
            fft.RealFFT(input, re, im, filter);
            EXPECT_LT(relativeError(directDFT(x, zero), re, im), 1e-9) << "N " << n << " filter " << filter;
        }
    }
}

TEST(RealFFT, TakesTheSameResultOnRepeatedCallsAndIgnoresUnknownFilterValues) {
    FFT fft;
    const std::vector<double> input = randomCodes(1024, 5);
    std::vector<double> re1(1024), im1(1024), re2(1024), im2(1024);
    fft.RealFFT(input, re1, im1, 1);
    // Filter 0 must act like 1, no window. Exact equality also shows that the first call leaves
    // nothing in fft that alters the second.
    fft.RealFFT(input, re2, im2, 0);
    EXPECT_EQ(re1, re2);
    EXPECT_EQ(im1, im2);
}

TEST(ComplexFFT, MatchesDirectDFTInPlace) {
    FFT fft;
    for (int n : {1, 2, 4, 32, 512}) {
        std::vector<double> re = randomCodes(static_cast<std::size_t>(n), 3u * n);
        std::vector<double> im = randomCodes(static_cast<std::size_t>(n), 7u * n);
        // Taken before the transform, which overwrites re and im.
        const Spectrum expected = directDFT({re.begin(), re.end()}, {im.begin(), im.end()});
        fft.ComplexFFT(re, im, n);
        EXPECT_LT(relativeError(expected, re, im), 1e-9) << "N " << n;
    }
}

TEST(Windows, MultiplyElementsZeroToMByTheSymmetricWindowAndLeaveTheRest) {
    FFT fft;
    struct Case {
        void (FFT::*apply)(std::span<double>, int);
        int filter;
        double end, centre;
    };
    for (const Case& c : {Case{&FFT::ApplyHamming, 2, 0.08, 1.0}, Case{&FFT::ApplyHanning, 3, 0.0, 1.0},
                          Case{&FFT::ApplyBlackman, 4, 0.0, 1.0}}) {
        const int m = 10;
        // Elements 0..m are windowed; the extra one at m + 1 is a guard that must keep its 2.0.
        std::vector<double> data(m + 2, 2.0);
        (fft.*c.apply)(data, m);
        EXPECT_NEAR(data[0], 2 * c.end, 1e-12);
        EXPECT_NEAR(data[m], 2 * c.end, 1e-12);
        EXPECT_NEAR(data[m / 2], 2 * c.centre, 1e-12);
        EXPECT_NEAR(data[3], 2 * referenceWindow(c.filter, 3, m), 1e-12);
        EXPECT_EQ(data[m + 1], 2.0);
    }
}

}  // namespace
}  // namespace quarnix
