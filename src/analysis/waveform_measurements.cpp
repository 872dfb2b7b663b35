#include "analysis/waveform_measurements.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/state_levels.h"
#include "util/number_format.h"
#include "util/scales.h"

namespace quarnix {

namespace {

bool found(double position) { return position > 0; }

int integerPart(double position) { return static_cast<int>(std::floor(position)); }

// Half the width of the band around the middle that an edge crosses for its mid crossing to count,
// as a fraction of the distance between the state levels.
constexpr double kMidBand = 0.25;
// Fewer samples per period than this and a crossing may fall between any two samples: the
// interpolated times are no longer trustworthy.
constexpr double kMinSamplesPerPeriod = 5;
// Rise and fall spacings this close (as a share) time the same period.
constexpr double kSpacingAgreement = 0.1;
// Transitions of at least this many samples are timed again on an averaged record, over at most
// kMaxSmoothing samples.
constexpr double kSmoothFromSamples = 15;
constexpr int kMaxSmoothing = 25;
// The averaging width as a share of the shorter transition; more for a waveform of a few codes.
constexpr double kSmoothingShare = 8;
constexpr double kFewCodesSmoothingShare = 3;
// A waveform that is not two-state and spans fewer codes than this is quantised coarsely.
constexpr double kFewCodes = 8;
// The extremes of averaged noise lie about this many of its rms beyond the waveform.
constexpr double kNoisePull = 2;
constexpr char kNoSignalText[] = "---";
constexpr char kNotFoundText[] = "???";

// The last crossing of Level from `first` (a crossing found) on that lies at or before `limit`.
double lastCrossingUpTo(const OneBasedTable<double>& trace, int column, bool Rising, double Level, double first,
                        double limit, int End) {
    double last = first;
    for (;;) {
        const double next = FindCrossing(trace, Rising, Level, column, integerPart(last) + 1, End);
        if (!found(next) || next > limit) return last;
        last = next;
    }
}

// Period and widths from the mid crossings, with the rising edges as reference when there are two
// of them, else the falling edges.
void measurePeriod(WaveformResult& r) {
    double first = -1, opposite = -1, closing = -1;
    if (found(r.R1) && found(r.R2)) {
        first = r.R1;
        closing = r.R2;
        opposite = r.F1 >= r.R1 ? r.F1 : r.F2;
        r.PosWidth = opposite - first;
        r.NegWidth = closing - opposite;
    } else if (found(r.F1) && found(r.F2)) {
        first = r.F1;
        closing = r.F2;
        opposite = r.F1 <= r.R1 ? r.R1 : r.R2;
        r.PosWidth = closing - opposite;
        r.NegWidth = opposite - first;
    } else {
        if (found(r.R1)) {
            r.Edge1 = r.R1;
            if (found(r.F1)) r.Edge2 = r.F1;
        } else if (found(r.F1)) {
            r.Edge1 = r.F1;
        }
        return;
    }
    r.Period = closing - first;
    r.Frequency = r.Period > 0 ? 1 / r.Period : -1;
    r.Edge1 = first;
    r.Edge3 = closing;
    // A level touched without being crossed can leave the opposite edge missing or outside the
    // period; the widths would then be nonsense, so they count as not found.
    if (opposite < first || opposite > closing) {
        r.PosWidth = -1;
        r.NegWidth = -1;
        return;
    }
    r.Edge2 = opposite;
    r.Duty = r.PosWidth / r.Period;
}

// Every whole transition of rows 1..End in one direction, one after the other.
std::vector<Edge> allEdges(const OneBasedTable<double>& trace, int column, bool Rising, double From, double Level,
                           double To, int End) {
    std::vector<Edge> edges;
    for (int start = 1;;) {
        const Edge e = FindEdge(trace, column, Rising, From, Level, To, start, End);
        if (!found(e.End)) return edges;
        edges.push_back(e);
        start = integerPart(e.End) + 1;
    }
}

// The median duration of the transitions, -1 without any: one edge that noise stretched at its
// start or end does not move it.
double medianDuration(const std::vector<Edge>& edges) {
    std::vector<double> d;
    for (const Edge& e : edges) d.push_back(e.End - e.Begin);
    if (d.empty()) return -1;
    std::sort(d.begin(), d.end());
    const std::size_t n = d.size();
    return n % 2 == 1 ? d[n / 2] : (d[n / 2 - 1] + d[n / 2]) / 2;
}

// The edges with a mid crossing, less those that follow another sooner than half the median
// spacing: noise that swings through the whole band for a moment is no period. Of two such
// edges the one goes whose removal leaves its neighbours nearer the median spacing apart.
std::vector<Edge> periodEdges(const std::vector<Edge>& edges) {
    std::vector<double> at;
    for (const Edge& e : edges)
        if (found(e.Middle)) at.push_back(e.Middle);
    std::vector<Edge> kept;
    if (at.size() >= 3) {
        std::vector<double> spacings;
        for (std::size_t i = 1; i < at.size(); ++i) spacings.push_back(at[i] - at[i - 1]);
        std::nth_element(spacings.begin(), spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2),
                         spacings.end());
        const double median = spacings[spacings.size() / 2];
        // How far from the median spacing the neighbours of position i are once it is gone.
        auto costOfDropping = [&](std::size_t i) {
            if (i == 0 || i + 1 >= at.size()) return 0.0;
            return std::abs(at[i + 1] - at[i - 1] - median);
        };
        for (std::size_t i = 0; i + 1 < at.size();) {
            if (at[i + 1] - at[i] >= median / 2) {
                ++i;
                continue;
            }
            const std::size_t drop = costOfDropping(i) < costOfDropping(i + 1) ? i : i + 1;
            at.erase(at.begin() + static_cast<std::ptrdiff_t>(drop));
            if (i > 0) --i;
        }
    }
    for (double middle : at) {
        Edge e;
        e.Middle = middle;
        kept.push_back(e);
    }
    return kept;
}

// The mean distance between successive mid crossings of like transitions, -1 with fewer than two.
double meanSpacing(const std::vector<Edge>& edges) {
    if (edges.size() < 2) return -1;
    return (edges.back().Middle - edges.front().Middle) / static_cast<double>(edges.size() - 1);
}

// The mean time from each edge of `from` to the first edge of `to` after it, counted only when that
// comes before the next edge of `from`, and only when it lies within a tenth of the period of
// the median of those times (noise that crossed the whole band once is no width); -1 without any.
double meanWidth(const std::vector<Edge>& from, const std::vector<Edge>& to, double period) {
    std::vector<double> widths;
    for (std::size_t i = 0; i + 1 < from.size(); ++i) {
        const double start = from[i].Middle;
        const double next = from[i + 1].Middle;
        const auto after = std::find_if(to.begin(), to.end(), [&](const Edge& e) { return e.Middle > start; });
        if (after != to.end() && after->Middle < next) widths.push_back(after->Middle - start);
    }
    if (widths.empty()) return -1;
    std::vector<double> sorted = widths;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    double sum = 0;
    int count = 0;
    for (double w : widths) {
        if (std::abs(w - median) > 0.1 * period) continue;
        sum += w;
        ++count;
    }
    return sum / count;
}

// Period and widths as the means over all of the record's whole periods, which scatter less than
// the first period alone and skip no transition that comes faster than the 3-sample rule allows;
// the first period's edges stay as the annotation. Transitions at less than the resolvable
// spacing are marked.
void averageOverRecord(WaveformResult& r, const std::vector<Edge>& bandRises, const std::vector<Edge>& bandFalls) {
    const std::vector<Edge> rises = periodEdges(bandRises);
    const std::vector<Edge> falls = periodEdges(bandFalls);
    const double byRise = meanSpacing(rises), byFall = meanSpacing(falls);
    // Both kinds of edge where they agree: twice the crossings, half the scatter. Where they do
    // not (a record with a glitch and hardly a period), the kind nearer the first period.
    bool byRises = found(byRise);
    double period = byRises ? byRise : byFall;
    if (found(byRise) && found(byFall)) {
        if (std::abs(byRise - byFall) <= kSpacingAgreement * std::max(byRise, byFall)) {
            period = (byRise + byFall) / 2;
        } else if (found(r.Period) && std::abs(byFall - r.Period) < std::abs(byRise - r.Period)) {
            period = byFall;
            byRises = false;
        }
    }
    r.Coarse = r.Coarse || (found(period) && period < kMinSamplesPerPeriod) ||
               (found(r.Period) && r.Period < kMinSamplesPerPeriod);
    if (!found(period)) return;
    r.Period = period;
    r.Frequency = 1 / period;
    const double width = byRises ? meanWidth(rises, falls, period) : meanWidth(falls, rises, period);
    // The first period's rule finds no widths where the opposite edge lies outside the period.
    if (!found(width) || !found(r.PosWidth)) {
        r.PosWidth = r.NegWidth = r.Duty = -1;
        return;
    }
    r.PosWidth = byRises ? width : period - width;
    r.NegWidth = period - r.PosWidth;
    r.Duty = r.PosWidth / period;
}

// How many samples a swing from one state to the other and back takes at least, judged from how far
// the record moves from sample to sample: a waveform that swings once a period over `span` moves
// 2 span a period in all, so 2 span over the mean step is an upper bound of its samples a period.
// It sees transitions too fast to complete the band (a sine of 2.5 samples a period) as well.
double samplesPerSwing(const OneBasedTable<double>& trace, int column, int N, double span) {
    double moved = 0;
    for (int i = 1; i < N; ++i) moved += std::abs(trace(i + 1, column) - trace(i, column));
    return moved > 0 ? 2 * span * (N - 1) / moved : N;
}

void measureTransitions(const OneBasedTable<double>& trace, int column, int N, WaveformResult& r) {
    const std::vector<Edge> rises = allEdges(trace, column, true, r.LowThr, r.MidThr, r.HighThr, N);
    const std::vector<Edge> falls = allEdges(trace, column, false, r.HighThr, r.MidThr, r.LowThr, N);
    if (!rises.empty()) {
        r.RL = rises.front().Begin;
        r.RH = rises.front().End;
    }
    if (!falls.empty()) {
        r.FH = falls.front().Begin;
        r.FL = falls.front().End;
    }
    r.Rise = medianDuration(rises);
    r.Fall = medianDuration(falls);

    // The mid crossings of whole edges, each passing from one side of a band around the middle to
    // the other; the band is narrower than the thresholds, so a small trace whose extremes are
    // noise codes still completes its edges.
    const double span = r.Top - r.Base;
    const double bandLow = r.Base + (0.5 - kMidBand) * span;
    const double bandHigh = r.Base + (0.5 + kMidBand) * span;
    const std::vector<Edge> bandRises = allEdges(trace, column, true, bandLow, r.MidThr, bandHigh, N);
    const std::vector<Edge> bandFalls = allEdges(trace, column, false, bandHigh, r.MidThr, bandLow, N);
    // The next edge must be a whole transition of its own, at least 3 samples on (a glitch that
    // drops to the other level for a sample is no period).
    auto next = [](const Edge& e) {
        return std::max(integerPart(e.End), static_cast<int>(RoundHalfEven(e.Middle + 3)));
    };
    if (!bandRises.empty()) {
        r.R1 = bandRises.front().Middle;
        r.R2 = FindEdge(trace, column, true, bandLow, r.MidThr, bandHigh, next(bandRises.front()), N).Middle;
    }
    if (!bandFalls.empty()) {
        r.F1 = bandFalls.front().Middle;
        r.F2 = FindEdge(trace, column, false, bandHigh, r.MidThr, bandLow, next(bandFalls.front()), N).Middle;
    }
    measurePeriod(r);
    r.Coarse = samplesPerSwing(trace, column, N, r.Top - r.Base) < kMinSamplesPerPeriod;
    averageOverRecord(r, bandRises, bandFalls);
}

// A timing text: "---" without a signal, "???" when not found, marked when coarse.
std::string timingText(const WaveformResult& r, double value, const std::string& text) {
    if (r.NoSignal) return kNoSignalText;
    if (value < 0) return kNotFoundText;
    return (r.Coarse ? "~" : "") + text;
}

// Forgets the transitions found, keeping the levels and references.
void clearTransitions(WaveformResult& r) {
    r.R1 = r.R2 = r.F1 = r.F2 = r.RL = r.RH = r.FH = r.FL = -1;
    r.Period = r.Frequency = r.PosWidth = r.NegWidth = r.Duty = r.Rise = r.Fall = -1;
    r.Edge1 = r.Edge2 = r.Edge3 = -1;
    r.Coarse = false;
}

void setReferences(WaveformResult& r, int thresholdsIndex) {
    const double span = r.Top - r.Base;
    const double lowFraction = thresholdsIndex == 1 ? 0.2 : 0.1;
    r.LowThr = r.Base + lowFraction * span;
    r.HighThr = r.Base + (1 - lowFraction) * span;
    r.MidThr = r.Base + 0.5 * span;
}

// The shorter of the rise and fall found, in samples; -1 without either.
double shorterTransition(const WaveformResult& r) {
    return found(r.Rise) && found(r.Fall) ? std::min(r.Rise, r.Fall) : std::max(r.Rise, r.Fall);
}

// The odd averaging width nearest below `samples`, at most kMaxSmoothing.
int oddWidth(double samples) {
    const int width = std::min(kMaxSmoothing, static_cast<int>(samples));
    return width % 2 == 1 ? width : width - 1;
}

// The rms noise from the first differences: on a record of a few codes, slow against the sample
// rate, they are the noise and its flicker between codes.
double differenceNoise(const OneBasedTable<double>& trace, int column, int N) {
    if (N < 2) return 0;
    double sum = 0, sumSquares = 0;
    for (int i = 1; i < N; ++i) {
        const double d = trace(i + 1, column) - trace(i, column);
        sum += d;
        sumSquares += d * d;
    }
    const double n = N - 1;
    return std::sqrt(std::max(0.0, sumSquares / n - (sum / n) * (sum / n)) / 2);
}

std::string timeText(const WaveformResult& r, double value, const char* unit) {
    return timingText(r, value, value >= 0 ? FormatEng(value, unit) : "");
}

}  // namespace

OneBasedTable<double> MovingAverage(const OneBasedTable<double>& trace, int column, int N, int width) {
    OneBasedTable<double> out{std::max(N, 1), 1};
    const int half = width / 2;
    for (int i = 1; i <= N; ++i) {
        const int from = std::max(1, i - half), to = std::min(N, i + half);
        double sum = 0;
        for (int j = from; j <= to; ++j) sum += trace(j, column);
        out(i, 1) = sum / (to - from + 1);
    }
    return out;
}

double GetMin(const OneBasedTable<double>& trace, int column, int N) {
    double m = 1e30;
    for (int i = 1; i <= N; ++i)
        if (trace(i, column) < m) m = trace(i, column);
    return m;
}

double GetMax(const OneBasedTable<double>& trace, int column, int N) {
    double m = -1e30;
    for (int i = 1; i <= N; ++i)
        if (trace(i, column) > m) m = trace(i, column);
    return m;
}

double GetMean(const OneBasedTable<double>& trace, int column, int N) {
    if (N <= 0) return 0;
    double sum = 0;
    for (int i = 1; i <= N; ++i) sum += trace(i, column);
    return sum / N;
}

double GetRMS(const OneBasedTable<double>& trace, int column, int N, double mean) {
    if (N <= 0) return 0;
    double sum = 0;
    for (int i = 1; i <= N; ++i) sum += (trace(i, column) - mean) * (trace(i, column) - mean);
    return std::sqrt(sum / N);
}

double FindCrossing(const OneBasedTable<double>& trace, bool Rising, double Level, int column, int Start, int End) {
    for (int i = Start <= 0 ? 1 : Start; i < End; ++i) {
        const double y0 = trace(i, column);
        const double y1 = trace(i + 1, column);
        const bool crossing = Rising ? (y0 < Level && y1 >= Level) : (y0 > Level && y1 <= Level);
        if (crossing) return i + (Level - y0) / (y1 - y0);
    }
    return -1;
}

Edge FindEdge(const OneBasedTable<double>& trace, int column, bool Rising, double From, double Level, double To,
              int Start, int End) {
    Edge e;
    const double first = FindCrossing(trace, Rising, From, column, Start, End);
    if (!found(first)) return e;
    e.End = FindCrossing(trace, Rising, To, column, integerPart(first), End);
    if (!found(e.End)) return e;
    e.Begin = lastCrossingUpTo(trace, column, Rising, From, first, e.End, End);
    const double middle = FindCrossing(trace, Rising, Level, column, integerPart(e.Begin), End);
    if (found(middle) && middle <= e.End) e.Middle = lastCrossingUpTo(trace, column, Rising, Level, middle, e.End, End);
    return e;
}

WaveformResult MeasureWaveform(const OneBasedTable<double>& trace, int column, int N, int thresholdsIndex,
                               double codeStep) {
    WaveformResult r;
    r.Samples = std::max(N, 0);
    if (N <= 0) return r;
    r.Low = GetMin(trace, column, N);
    r.High = GetMax(trace, column, N);
    r.Mean = GetMean(trace, column, N);
    r.RMS = GetRMS(trace, column, N, r.Mean);
    r.Mid = (r.High + r.Low) / 2;
    r.Amplitude = r.High - r.Low;
    // On a square wave with noise the extremes are single noise samples; the references are
    // placed between the state levels instead, so one noise code cannot move them.
    // On a square wave with noise the extremes are single noise samples; the references are
    // placed between the state levels instead, so one noise code cannot move them.
    const StateLevels levels = FindStateLevels(trace, column, N, codeStep);
    r.Base = levels.Base;
    r.Top = levels.Top;
    r.TwoState = levels.TwoState;
    r.NoSignal = levels.NoSignal;
    setReferences(r, thresholdsIndex);
    if (r.NoSignal) return r;
    measureTransitions(trace, column, N, r);
    // Slow transitions step from code to code with noise flickering at each step, which moves
    // their crossings by several samples. They are timed again on the record averaged over a small
    // share of their duration: that leaves a smooth waveform's crossings where they are and the
    // corners it rounds far from them.
    const double shorter = shorterTransition(r);
    if (shorter < kSmoothFromSamples) return r;
    const bool fewCodes = !r.TwoState && r.Top - r.Base < kFewCodes * levels.Step;
    const int width = oddWidth(shorter / (fewCodes ? kFewCodesSmoothingShare : kSmoothingShare));
    if (width < 3) return r;
    const OneBasedTable<double> averaged = MovingAverage(trace, column, N, width);
    if (fewCodes) {
        // Over a few codes the extremes are whole codes, often one beyond the waveform: the levels
        // are the averaged record's extremes instead, less what the averaged noise adds to them.
        const double pull = kNoisePull * differenceNoise(trace, column, N) / std::sqrt(width);
        const double base = GetMin(averaged, 1, N) + pull;
        const double top = GetMax(averaged, 1, N) - pull;
        if (top <= base) return r;
        r.Base = base;
        r.Top = top;
        setReferences(r, thresholdsIndex);
    }
    clearTransitions(r);
    measureTransitions(averaged, 1, N, r);
    return r;
}

std::array<std::string, kMeasurementRows> MeasurementTexts(const WaveformResult& r, const ChannelScale& scale) {
    const double v = scale.VoltsPerUnit;
    const double zero = 100 - scale.GndPos;
    const double s = scale.SecondsPerSample;
    auto level = [&](double x) { return FormatEng(v * (x - zero), "V"); };
    std::array<std::string, kMeasurementRows> t;
    if (r.Samples == 0) {
        t.fill(kNoSignalText);
        return t;
    }
    t[kRowLow] = level(r.Low);
    t[kRowHigh] = level(r.High);
    t[kRowMid] = level(r.Mid);
    t[kRowDCMean] = level(r.Mean);
    t[kRowAmplitude] = FormatEng(v * r.Amplitude, "V");
    t[kRowACRMS] = FormatEng(v * r.RMS, "V");
    t[kRowRiseTime] = timeText(r, r.Rise * s, "s");
    t[kRowFallTime] = timeText(r, r.Fall * s, "s");
    t[kRowPeriod] = timeText(r, r.Period * s, "s");
    t[kRowFrequency] = timeText(r, s > 0 ? r.Frequency / s : -1, "Hz");
    t[kRowDutyCycle] = timingText(r, r.Duty, r.Duty >= 0 ? FormatFixed(r.Duty * 100, 1) + "%" : "");
    t[kRowPosWidth] = timeText(r, r.PosWidth * s, "s");
    t[kRowNegWidth] = timeText(r, r.NegWidth * s, "s");
    return t;
}

}  // namespace quarnix
