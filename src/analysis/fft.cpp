#include "analysis/fft.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <numbers>

namespace quarnix {

namespace {

constexpr int kRecordPoints = 1024;

// The window constants as the display has always used them (2 pi and 4 pi to 15 digits).
constexpr double kTwoPi = 6.28318530717958;
constexpr double kFourPi = 12.56637061435916;

int log2Of(int n) {
    assert(n >= 1 && std::has_single_bit(static_cast<unsigned>(n)));
    return std::countr_zero(static_cast<unsigned>(n));
}

double windowFactor(int filter, int i, int m) {
    const double x = m > 0 ? static_cast<double>(i) / m : 0.0;
    switch (filter) {
        case FFT::kHamming:
            return 0.54 - 0.46 * std::cos(kTwoPi * x);
        case FFT::kHanning:
            return 0.5 - 0.5 * std::cos(kTwoPi * x);
        case FFT::kBlackman:
            return 0.42 - 0.5 * std::cos(kTwoPi * x) + 0.08 * std::cos(kFourPi * x);
        default:
            return 1.0;
    }
}

// One radix-2 squared butterfly block over four quarters a, b, c, d of h points each. The quarters
// never overlap, which the restrict qualifiers tell the compiler so that it can vectorise.
void radix22(double* __restrict ar, double* __restrict ai, double* __restrict br, double* __restrict bi,
             double* __restrict cr, double* __restrict ci, double* __restrict dr, double* __restrict di,
             const double* __restrict w1c, const double* __restrict w1s, const double* __restrict w2c,
             const double* __restrict w2s, int h) {
    for (int j = 0; j < h; ++j) {
        // First stage (half size h): b and d times W1.
        const double tbr = w1c[j] * br[j] - w1s[j] * bi[j], tbi = w1c[j] * bi[j] + w1s[j] * br[j];
        const double tdr = w1c[j] * dr[j] - w1s[j] * di[j], tdi = w1c[j] * di[j] + w1s[j] * dr[j];
        const double a1r = ar[j] + tbr, a1i = ai[j] + tbi, b1r = ar[j] - tbr, b1i = ai[j] - tbi;
        const double c1r = cr[j] + tdr, c1i = ci[j] + tdi, d1r = cr[j] - tdr, d1i = ci[j] - tdi;
        // Second stage (half size 2h): c1 times W2, d1 times W2 * -j.
        const double ur = w2c[j] * c1r - w2s[j] * c1i, ui = w2c[j] * c1i + w2s[j] * c1r;
        const double er = w2c[j] * d1r - w2s[j] * d1i, ei = w2c[j] * d1i + w2s[j] * d1r;
        ar[j] = a1r + ur, ai[j] = a1i + ui;
        cr[j] = a1r - ur, ci[j] = a1i - ui;
        br[j] = b1r + ei, bi[j] = b1i - er;
        dr[j] = b1r - ei, di[j] = b1i + er;
    }
}

// One radix-2 butterfly block over two halves p, q of h points each.
void radix2(double* __restrict pr, double* __restrict pi, double* __restrict qr, double* __restrict qi,
            const double* __restrict wc, const double* __restrict ws, int h) {
    for (int j = 0; j < h; ++j) {
        const double tr = wc[j] * qr[j] - ws[j] * qi[j];
        const double ti = wc[j] * qi[j] + ws[j] * qr[j];
        qr[j] = pr[j] - tr, qi[j] = pi[j] - ti;
        pr[j] += tr, pi[j] += ti;
    }
}

bool isWindowed(int filter) { return filter >= FFT::kHamming && filter <= FFT::kBlackman; }

}  // namespace

FFT::FFT() {
    // Everything the 1024-point spectrum needs, so the acquisition loop never builds a table.
    complexTables(kRecordPoints / 2);
    complexTables(kRecordPoints);
    realTables(kRecordPoints);
    for (int filter = kHamming; filter <= kBlackman; ++filter) window(filter, kRecordPoints);
}

const FFT::ComplexTables& FFT::complexTables(int n) {
    ComplexTables& t = m_complex[static_cast<std::size_t>(log2Of(n))];
    if (static_cast<int>(t.bitReverse.size()) == n) return t;
    const int bits = log2Of(n);
    t.bitReverse.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        std::uint32_t r = 0;
        for (int b = 0; b < bits; ++b) r |= ((static_cast<std::uint32_t>(i) >> b) & 1u) << (bits - 1 - b);
        t.bitReverse[static_cast<std::size_t>(i)] = r;
    }
    t.twCos.assign(static_cast<std::size_t>(std::max(n, 2)), 1.0);
    t.twSin.assign(static_cast<std::size_t>(std::max(n, 2)), 0.0);
    for (int h = 1; h < n; h *= 2) {
        for (int j = 0; j < h; ++j) {
            const double angle = std::numbers::pi * j / h;
            t.twCos[static_cast<std::size_t>(h + j)] = std::cos(angle);
            t.twSin[static_cast<std::size_t>(h + j)] = -std::sin(angle);
        }
    }
    return t;
}

const FFT::RealTables& FFT::realTables(int n) {
    RealTables& t = m_real[static_cast<std::size_t>(log2Of(n))];
    const std::size_t size = static_cast<std::size_t>(n / 4 + 1);
    if (t.wCos.size() == size) return t;
    t.wCos.resize(size);
    t.wSin.resize(size);
    for (std::size_t k = 0; k < size; ++k) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / n;
        t.wCos[k] = std::cos(angle);
        t.wSin[k] = -std::sin(angle);
    }
    return t;
}

const std::vector<double>& FFT::window(int filter, int length) {
    std::vector<double>& w = m_windows[static_cast<std::size_t>(filter)];
    if (static_cast<int>(w.size()) == length) return w;
    w.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) w[static_cast<std::size_t>(i)] = windowFactor(filter, i, length - 1);
    return w;
}

// The decimation-in-time stages over data already in bit-reversed order. Two radix-2 stages at a
// time are done in one pass (a radix-2 squared butterfly: three twiddle products per four points
// instead of four, and half the passes over memory); a last single stage when log2 N is odd.
void FFT::butterflies(double* re, double* im, int n, const ComplexTables& t) {
    int h = 1;
    if (n >= 4) {
        // Stages of half size 1 and 2: twiddles 1 and -j only.
        for (int i = 0; i < n; i += 4) {
            const double ar = re[i] + re[i + 1], ai = im[i] + im[i + 1];
            const double br = re[i] - re[i + 1], bi = im[i] - im[i + 1];
            const double cr = re[i + 2] + re[i + 3], ci = im[i + 2] + im[i + 3];
            const double dr = re[i + 2] - re[i + 3], di = im[i + 2] - im[i + 3];
            re[i] = ar + cr, im[i] = ai + ci;
            re[i + 2] = ar - cr, im[i + 2] = ai - ci;
            re[i + 1] = br + di, im[i + 1] = bi - dr;
            re[i + 3] = br - di, im[i + 3] = bi + dr;
        }
        h = 4;
    }
    for (; 4 * h <= n; h *= 4) {
        const double* w1c = t.twCos.data() + h;
        const double* w1s = t.twSin.data() + h;
        const double* w2c = t.twCos.data() + 2 * h;
        const double* w2s = t.twSin.data() + 2 * h;
        for (int g = 0; g < n; g += 4 * h) {
            radix22(re + g, im + g, re + g + h, im + g + h, re + g + 2 * h, im + g + 2 * h, re + g + 3 * h,
                    im + g + 3 * h, w1c, w1s, w2c, w2s, h);
        }
    }
    for (; h < n; h *= 2) {
        const double* wc = t.twCos.data() + h;
        const double* ws = t.twSin.data() + h;
        for (int g = 0; g < n; g += 2 * h) radix2(re + g, im + g, re + g + h, im + g + h, wc, ws, h);
    }
}

void FFT::ComplexFFT(std::span<double> Re, std::span<double> Im, int N) {
    assert(static_cast<int>(Re.size()) >= N && static_cast<int>(Im.size()) >= N);
    const ComplexTables& t = complexTables(N);
    for (int i = 0; i < N; ++i) {
        const int j = static_cast<int>(t.bitReverse[static_cast<std::size_t>(i)]);
        if (i < j) {
            std::swap(Re[static_cast<std::size_t>(i)], Re[static_cast<std::size_t>(j)]);
            std::swap(Im[static_cast<std::size_t>(i)], Im[static_cast<std::size_t>(j)]);
        }
    }
    butterflies(Re.data(), Im.data(), N, t);
}

void FFT::RealFFT(std::span<const double> Input, std::span<double> Re, std::span<double> Im, int FFTFilterVal) {
    const int n = static_cast<int>(Input.size());
    const int half = n / 2;
    assert(n >= 2 && Re.size() >= Input.size() && Im.size() >= Input.size());
    double sum = 0;
    for (double v : Input) sum += v;
    const double mean = sum / n;

    // Even samples become the real parts, odd samples the imaginary parts of a half-length
    // complex sequence, written straight into bit-reversed order for the butterflies.
    const ComplexTables& ct = complexTables(half);
    const bool windowed = isWindowed(FFTFilterVal);
    const double* w = windowed ? window(FFTFilterVal, n).data() : nullptr;
    double* re = Re.data();
    double* im = Im.data();
    for (int i = 0; i < half; ++i) {
        const std::size_t r = ct.bitReverse[static_cast<std::size_t>(i)];
        const double even = Input[static_cast<std::size_t>(2 * i)] - mean;
        const double odd = Input[static_cast<std::size_t>(2 * i + 1)] - mean;
        re[r] = windowed ? even * w[2 * i] : even;
        im[r] = windowed ? odd * w[2 * i + 1] : odd;
    }
    butterflies(re, im, half, ct);

    // Split the half-length spectrum Z into the spectra of the even (E) and odd (O) samples and
    // combine them: X[k] = E[k] + W^k O[k], X[N/2 - k] = conj(E[k] - W^k O[k]), and the upper
    // half by conjugate symmetry of a real input.
    const RealTables& rt = realTables(n);
    const double z0r = re[0], z0i = im[0];
    for (int k = 1; k <= half / 2; ++k) {
        const int k2 = half - k;
        const double ar = re[k], ai = im[k], br = re[k2], bi = -im[k2];
        const double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
        const double orr = 0.5 * (ai - bi), oi = -0.5 * (ar - br);
        const double wr = rt.wCos[static_cast<std::size_t>(k)], wi = rt.wSin[static_cast<std::size_t>(k)];
        const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
        re[k] = er + tr, im[k] = ei + ti;
        re[n - k] = er + tr, im[n - k] = -(ei + ti);
        re[k2] = er - tr, im[k2] = ti - ei;
        re[half + k] = er - tr, im[half + k] = ei - ti;
    }
    re[0] = z0r + z0i, im[0] = 0;
    re[half] = z0r - z0i, im[half] = 0;
}

void FFT::applyWindow(int filter, std::span<double> data, int m) {
    assert(m >= 0 && static_cast<int>(data.size()) > m);
    const std::vector<double>& w = window(filter, m + 1);
    for (int i = 0; i <= m; ++i) data[static_cast<std::size_t>(i)] *= w[static_cast<std::size_t>(i)];
}

void FFT::ApplyHamming(std::span<double> Data, int M) { applyWindow(kHamming, Data, M); }
void FFT::ApplyHanning(std::span<double> Data, int M) { applyWindow(kHanning, Data, M); }
void FFT::ApplyBlackman(std::span<double> Data, int M) { applyWindow(kBlackman, Data, M); }

}  // namespace quarnix
