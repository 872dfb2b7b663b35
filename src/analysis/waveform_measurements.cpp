#include "analysis/waveform_measurements.h"

#include <cmath>

#include "util/number_format.h"
#include "util/scales.h"

namespace quarnix {

namespace {

bool found(double position) { return position > 0; }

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

WaveformResult MeasureWaveform(const OneBasedTable<double>& trace, int column, int N, int thresholdsIndex) {
    WaveformResult r;
    r.Low = GetMin(trace, column, N);
    r.High = GetMax(trace, column, N);
    r.Mean = GetMean(trace, column, N);
    r.RMS = GetRMS(trace, column, N, r.Mean);
    r.Mid = (r.High + r.Low) / 2;
    r.Amplitude = r.High - r.Low;
    const double lowFraction = thresholdsIndex == 1 ? 0.2 : 0.1;
    r.LowThr = r.Low + lowFraction * r.Amplitude;
    r.HighThr = r.Low + (1 - lowFraction) * r.Amplitude;

    auto from = [](double position) { return static_cast<int>(RoundHalfEven(position)); };
    auto integerPart = [](double position) { return static_cast<int>(std::floor(position)); };
    r.R1 = FindCrossing(trace, true, r.Mid, column, 1, N);
    r.R2 = FindCrossing(trace, true, r.Mid, column, from(r.R1 + 3), N);
    r.F1 = FindCrossing(trace, false, r.Mid, column, 1, N);
    r.F2 = FindCrossing(trace, false, r.Mid, column, from(r.F1 + 3), N);
    r.RL = FindCrossing(trace, true, r.LowThr, column, 1, N);
    r.RH = FindCrossing(trace, true, r.HighThr, column, integerPart(r.RL), N);
    r.FH = FindCrossing(trace, false, r.HighThr, column, 1, N);
    r.FL = FindCrossing(trace, false, r.LowThr, column, integerPart(r.FH), N);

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
