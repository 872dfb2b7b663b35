#include "analysis/state_levels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarnix {

namespace {

// The median absolute deviation of Gaussian noise is 0.6745 of its rms.
constexpr double kMadToRms = 1.4826;
// The bins are never finer than this share of the record's range, whatever its noise.
constexpr int kMaxBins = 200;
// Two clear peaks: the emptiest bin between them holds at most this share of the smaller one...
constexpr double kValleyShare = 0.25;
// ...most of the record lies within the noise of one of them...
constexpr double kStateShare = 0.75;
// ...and each holds at least this share of it (a pulse train of 1 % duty still has two states).
constexpr double kMinStateShare = 0.005;
constexpr int kMinStateSamples = 3;
// A bin at an end of a record that is not two-state holding less than this share of its half's
// largest bin holds stray samples (noise on a converter code beyond the waveform's peak).
constexpr double kStrayShare = 0.25;
// Levels closer together than this many converter steps are no signal.
constexpr double kSignalSteps = 3;
// A record whose histogram is bell-shaped like Gaussian noise (kurtosis 3) is noise about one
// level; a sine has 1.5, a triangle 1.8, and a sine still 2.3 under noise of half its amplitude.
constexpr double kNoiseKurtosis = 2.5;
// The noise sets the bin width up to this share of the range, so a fast waveform whose second
// differences are all signal still gets a histogram.
constexpr double kMaxNoiseBinShare = 1.0 / 8;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

// The rms of the noise from the second differences: a waveform that is smooth over three samples
// hardly contributes, and the few samples at a step are outliers that the median ignores.
double noiseRms(const std::vector<double>& y) {
    std::vector<double> d;
    for (std::size_t i = 1; i + 1 < y.size(); ++i) d.push_back(std::abs(y[i + 1] - 2 * y[i] + y[i - 1]));
    return kMadToRms * median(std::move(d)) / std::sqrt(6.0);
}

// The typical distance between neighbouring distinct values: one converter code for a plain
// record with codes enough, much less for an averaged one. A clean square has just two values, so
// the guess never exceeds a sixteenth of the range.
double estimatedStep(std::vector<double> y, double range) {
    std::sort(y.begin(), y.end());
    std::vector<double> gaps;
    for (std::size_t i = 1; i < y.size(); ++i)
        if (y[i] - y[i - 1] > 1e-9 * range) gaps.push_back(y[i] - y[i - 1]);
    return std::min(median(std::move(gaps)), range / 16);
}

// The fourth standardised moment: 3 for Gaussian noise, 1 for a square wave of half duty.
double kurtosis(const std::vector<double>& y) {
    double mean = 0;
    for (double v : y) mean += v;
    mean /= static_cast<double>(y.size());
    double m2 = 0, m4 = 0;
    for (double v : y) {
        const double d = (v - mean) * (v - mean);
        m2 += d;
        m4 += d * d;
    }
    m2 /= static_cast<double>(y.size());
    m4 /= static_cast<double>(y.size());
    return m2 > 0 ? m4 / (m2 * m2) : 0;
}

struct Bin {
    int count = 0;
    double sum = 0;
    double min = 0;
    double max = 0;
};

class Histogram {
public:
    Histogram(const std::vector<double>& y, double low, double width) : m_low(low), m_width(width) {
        const double high = *std::max_element(y.begin(), y.end());
        m_bins.resize(static_cast<std::size_t>(index(high)) + 1);
        for (double v : y) {
            Bin& b = m_bins[static_cast<std::size_t>(index(v))];
            b.min = b.count == 0 ? v : std::min(b.min, v);
            b.max = b.count == 0 ? v : std::max(b.max, v);
            ++b.count;
            b.sum += v;
        }
    }

    int size() const { return static_cast<int>(m_bins.size()); }
    const Bin& operator[](int k) const { return m_bins[static_cast<std::size_t>(k)]; }
    // Bins below and above the middle of the range; an odd count leaves the middle bin to neither.
    bool lowerHalf(int k) const { return 2 * k < size() - 1; }
    bool upperHalf(int k) const { return 2 * k > size() - 1; }
    // The fullest bin of a half; of equal ones the one nearest that half's end.
    int mode(bool upper) const {
        int best = upper ? size() - 1 : 0;
        for (int k = 0; k < size(); ++k) {
            if (!(upper ? upperHalf(k) : lowerHalf(k))) continue;
            if (m_bins[static_cast<std::size_t>(k)].count > (*this)[best].count ||
                (upper && m_bins[static_cast<std::size_t>(k)].count == (*this)[best].count))
                best = k;
        }
        return best;
    }
    // Samples and their sum within `radius` bins of bin k.
    Bin around(int k, int radius) const {
        Bin total;
        for (int j = std::max(0, k - radius); j <= std::min(size() - 1, k + radius); ++j) {
            total.count += (*this)[j].count;
            total.sum += (*this)[j].sum;
        }
        return total;
    }

private:
    // Bins centred on low + k * width, so samples on converter codes fall in the middle of one.
    int index(double v) const { return static_cast<int>(std::floor((v - m_low) / m_width + 0.5)); }

    double m_low;
    double m_width;
    std::vector<Bin> m_bins;
};

// Whether the histogram has two clear peaks at the modes of its halves, and if so the levels.
bool twoStateLevels(const Histogram& h, int radius, int samples, StateLevels& levels) {
    const int low = h.mode(false);
    const int high = h.mode(true);
    if (high - low < 2) return false;
    int valley = h[low + 1].count;
    for (int k = low + 1; k < high; ++k) valley = std::min(valley, h[k].count);
    const int smaller = std::min(h[low].count, h[high].count);
    if (valley > kValleyShare * smaller) return false;
    // Each neighbourhood reaches at most a quarter of the way to the other peak: a fast waveform,
    // whose second differences make its noise look large, has no wide peaks on that account.
    const int reach = std::min(radius, (high - low) / 4);
    const Bin base = h.around(low, reach);
    const Bin top = h.around(high, reach);
    const double least = std::max<double>(kMinStateSamples, kMinStateShare * samples);
    if (base.count < least || top.count < least || base.count + top.count < kStateShare * samples) return false;
    levels.Base = base.sum / base.count;
    levels.Top = top.sum / top.count;
    return true;
}

// The extremes of the record without the stray samples beyond its outermost well-filled bins.
void extremeLevels(const Histogram& h, StateLevels& levels) {
    const int lowerMode = h[h.mode(false)].count;
    const int upperMode = h[h.mode(true)].count;
    int low = 0;
    while (low + 1 < h.size() && h.lowerHalf(low + 1) && h[low].count < kStrayShare * lowerMode) ++low;
    int high = h.size() - 1;
    while (high - 1 > low && h.upperHalf(high - 1) && h[high].count < kStrayShare * upperMode) --high;
    levels.Base = h[low].count > 0 ? h[low].min : h[0].min;
    levels.Top = h[high].count > 0 ? h[high].max : h[h.size() - 1].max;
}

}  // namespace

StateLevels FindStateLevels(const OneBasedTable<double>& trace, int column, int N, double codeStep) {
    StateLevels levels;
    if (N <= 0) return levels;
    std::vector<double> y;
    y.reserve(static_cast<std::size_t>(N));
    for (int i = 1; i <= N; ++i) y.push_back(trace(i, column));
    const auto [lowest, highest] = std::minmax_element(y.begin(), y.end());
    levels.Base = *lowest;
    levels.Top = *highest;
    const double range = *highest - *lowest;
    if (range <= 0) return levels;
    levels.Noise = noiseRms(y);
    levels.Step = codeStep > 0 ? codeStep : estimatedStep(y, range);
    // Bins as wide as the noise, so a noisy plateau is one peak, and never finer than a code.
    const double width = std::max({std::min(levels.Noise, kMaxNoiseBinShare * range), levels.Step, range / kMaxBins});
    const Histogram h(y, *lowest, width);
    // The samples within twice the noise of a peak belong to that state.
    const int radius = std::max(1, static_cast<int>(std::ceil(2 * levels.Noise / width)));
    levels.TwoState = twoStateLevels(h, radius, N, levels);
    if (!levels.TwoState) extremeLevels(h, levels);
    const double spread = levels.Top - levels.Base;
    levels.NoSignal = !levels.TwoState && (spread < kSignalSteps * levels.Step || kurtosis(y) > kNoiseKurtosis);
    return levels;
}

}  // namespace quarnix
