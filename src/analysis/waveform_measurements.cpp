#include "analysis/waveform_measurements.h"

#include <algorithm>
#include <cmath>

#include "util/number_format.h"
#include "util/scales.h"

namespace quarnix {

namespace {

bool found(double position) { return position > 0; }

int integerPart(double position) { return static_cast<int>(std::floor(position)); }

// Fewer samples than this at one level are a few noise codes, not a plateau.
constexpr int kPlateauMinSamples = 8;
// Half the width of the band around the middle that an edge crosses for its mid crossing to count,
// as a fraction of the distance between the plateaus.
constexpr double kMidBand = 0.25;
// The share of a record in its outer quarters from which on it is taken to dwell at two levels.
constexpr double kPlateauShare = 0.8;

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

std::string timeText(double seconds, const char* unit) { return seconds >= 0 ? FormatEng(seconds, unit) : "???"; }

}  // namespace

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

Plateaus FindPlateaus(const OneBasedTable<double>& trace, int column, int N) {
    const double low = GetMin(trace, column, N);
    const double high = GetMax(trace, column, N);
    const Plateaus extremes{low, high};
    const double amplitude = high - low;
    if (N <= 0 || amplitude <= 0) return extremes;
    // Bins of 1 % of the amplitude over each outer quarter: finer than a converter code on any
    // trace of more than a few codes, coarse enough to hold an averaged plateau together.
    constexpr int kBins = 26;
    struct Quarter {
        std::array<int, kBins> count{};
        std::array<double, kBins> sum{};
        int samples = 0;
    };
    Quarter bottom, top;
    for (int i = 1; i <= N; ++i) {
        const double y = trace(i, column);
        const double depthFromTop = (high - y) / amplitude * 100;
        const double depthFromBottom = (y - low) / amplitude * 100;
        Quarter& q = depthFromTop <= 25 ? top : bottom;
        const double depth = depthFromTop <= 25 ? depthFromTop : depthFromBottom;
        if (depth > 25) continue;
        const auto bin = static_cast<std::size_t>(std::min(static_cast<int>(depth), kBins - 1));
        ++q.count[bin];
        q.sum[bin] += y;
        ++q.samples;
    }
    // Only a record that dwells at its two levels (a square wave, a pulse train) has plateaus; a
    // triangle spends half its time, a sine two thirds, in the outer quarters.
    if (bottom.samples + top.samples < kPlateauShare * N) return extremes;
    auto level = [](const Quarter& q, double extreme) {
        // The first of equal counts is the one nearest the extreme.
        std::size_t mode = 0;
        for (std::size_t b = 1; b < kBins; ++b)
            if (q.count[b] > q.count[mode]) mode = b;
        const bool plateau = q.count[mode] >= kPlateauMinSamples && 4 * q.count[mode] >= q.samples;
        return plateau ? q.sum[mode] / q.count[mode] : extreme;
    };
    return Plateaus{level(bottom, low), level(top, high)};
}

WaveformResult MeasureWaveform(const OneBasedTable<double>& trace, int column, int N, int thresholdsIndex) {
    WaveformResult r;
    r.Low = GetMin(trace, column, N);
    r.High = GetMax(trace, column, N);
    r.Mean = GetMean(trace, column, N);
    r.RMS = GetRMS(trace, column, N, r.Mean);
    r.Mid = (r.High + r.Low) / 2;
    r.Amplitude = r.High - r.Low;
    // On a square wave with noise the extremes are single noise samples; the thresholds are placed
    // between the plateaus instead, so one noise code cannot move them into a plateau.
    const Plateaus plateaus = FindPlateaus(trace, column, N);
    const double base = plateaus.Bottom;
    const double top = plateaus.Top;
    const double lowFraction = thresholdsIndex == 1 ? 0.2 : 0.1;
    r.LowThr = base + lowFraction * (top - base);
    r.HighThr = base + (1 - lowFraction) * (top - base);

    const Edge rise = FindEdge(trace, column, true, r.LowThr, r.Mid, r.HighThr, 1, N);
    const Edge fall = FindEdge(trace, column, false, r.HighThr, r.Mid, r.LowThr, 1, N);
    r.RL = rise.Begin;
    r.RH = rise.End;
    r.FH = fall.Begin;
    r.FL = fall.End;

    // The mid crossings of whole edges, each passing from one side of a band around the middle to
    // the other; the band is narrower than the thresholds, so a small trace whose extremes are
    // noise codes still completes its edges.
    const double bandLow = base + (0.5 - kMidBand) * (top - base);
    const double bandHigh = base + (0.5 + kMidBand) * (top - base);
    const Edge rise1 = FindEdge(trace, column, true, bandLow, r.Mid, bandHigh, 1, N);
    const Edge fall1 = FindEdge(trace, column, false, bandHigh, r.Mid, bandLow, 1, N);
    // The next edge must be a whole transition of its own, at least 3 samples on (a glitch that
    // drops to the other level for a sample is no period).
    auto next = [](const Edge& e) {
        return std::max(integerPart(e.End), static_cast<int>(RoundHalfEven(e.Middle + 3)));
    };
    r.R1 = rise1.Middle;
    r.F1 = fall1.Middle;
    if (found(r.R1)) r.R2 = FindEdge(trace, column, true, bandLow, r.Mid, bandHigh, next(rise1), N).Middle;
    if (found(r.F1)) r.F2 = FindEdge(trace, column, false, bandHigh, r.Mid, bandLow, next(fall1), N).Middle;

    measurePeriod(r);
    r.Rise = found(r.RL) && found(r.RH) ? r.RH - r.RL : -1;
    r.Fall = found(r.FH) && found(r.FL) ? r.FL - r.FH : -1;
    return r;
}

std::array<std::string, kMeasurementRows> MeasurementTexts(const WaveformResult& r, const ChannelScale& scale) {
    const double v = scale.VoltsPerUnit;
    const double zero = 100 - scale.GndPos;
    const double s = scale.SecondsPerSample;
    auto level = [&](double x) { return FormatEng(v * (x - zero), "V"); };
    std::array<std::string, kMeasurementRows> t;
    t[kRowLow] = level(r.Low);
    t[kRowHigh] = level(r.High);
    t[kRowMid] = level(r.Mid);
    t[kRowDCMean] = level(r.Mean);
    t[kRowAmplitude] = FormatEng(v * r.Amplitude, "V");
    t[kRowACRMS] = FormatEng(v * r.RMS, "V");
    t[kRowRiseTime] = timeText(r.Rise * s, "s");
    t[kRowFallTime] = timeText(r.Fall * s, "s");
    t[kRowPeriod] = timeText(r.Period * s, "s");
    t[kRowFrequency] = timeText(s > 0 ? r.Frequency / s : -1, "Hz");
    t[kRowDutyCycle] = r.Duty >= 0 ? FormatFixed(r.Duty * 100, 1) + "%" : "???";
    t[kRowPosWidth] = timeText(r.PosWidth * s, "s");
    t[kRowNegWidth] = timeText(r.NegWidth * s, "s");
    return t;
}

}  // namespace quarnix
