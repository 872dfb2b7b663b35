#pragma once

#include <array>
#include <string>

#include "util/one_based.h"

namespace quarnix {

// The level and timing measurements of one trace, computed on display units (0 bottom .. 100 top)
// and sample positions; nothing here reads a control, so every rule is testable on a table.

// The thirteen results in the order the window's rows and the DMM's measurement list use.
enum MeasurementRow {
    kRowLow,
    kRowHigh,
    kRowMid,
    kRowDCMean,
    kRowAmplitude,
    kRowACRMS,
    kRowRiseTime,
    kRowFallTime,
    kRowPeriod,
    kRowFrequency,
    kRowDutyCycle,
    kRowPosWidth,
    kRowNegWidth,
};
constexpr int kMeasurementRows = 13;
// Rows from here on are timing rows (blank with the channel when it is not active).
constexpr int kFirstTimeRow = kRowRiseTime;

// One channel's working values: levels in display units, times in samples, -1 for not found.
struct WaveformResult {
    // Rows measured; none (an empty roll window) reads "---" everywhere.
    int Samples = 0;
    double Low = 0;
    double High = 0;
    double Mid = 0;
    double Mean = 0;
    double Amplitude = 0;
    double RMS = 0;
    // The state levels and the reference levels between them (docs/measurements.md).
    double Base = 0;
    double Top = 0;
    bool TwoState = false;
    double LowThr = 0;
    double HighThr = 0;
    double MidThr = 0;
    // The record's spread is within its noise: nothing to time.
    bool NoSignal = true;
    // Transitions closer than the sample rate can resolve: the times are marked, not trusted.
    bool Coarse = false;
    // The eight crossings: of Mid (R1, R2, F1, F2) and of the rise/fall thresholds.
    double R1 = -1, R2 = -1, F1 = -1, F2 = -1, RL = -1, RH = -1, FH = -1, FL = -1;
    double Period = -1;
    double Frequency = -1;
    double PosWidth = -1;
    double NegWidth = -1;
    double Duty = -1;
    // The median over the record's whole transitions.
    double Rise = -1;
    double Fall = -1;
    // The edges that delimit the measured period, 1-based fractional sample positions.
    double Edge1 = -1, Edge2 = -1, Edge3 = -1;
};

// How a channel's display units become volts and its samples seconds.
struct ChannelScale {
    double VoltsPerUnit = 0;
    // Zero-volt position in percent of the plot height from the top (GetGndPos).
    double GndPos = 50;
    double SecondsPerSample = 0;
};

// Smallest / largest of rows 1..N of the column; +1e30 / -1e30 when N <= 0.
double GetMin(const OneBasedTable<double>& trace, int column, int N);
double GetMax(const OneBasedTable<double>& trace, int column, int N);
// Mean of rows 1..N; 0 when N <= 0.
double GetMean(const OneBasedTable<double>& trace, int column, int N);
// Population RMS of rows 1..N about the mean; 0 when N <= 0.
double GetRMS(const OneBasedTable<double>& trace, int column, int N, double mean);

// The first linearly interpolated crossing of Level at or after row Start (1 when Start <= 0),
// looking at row pairs up to End; -1 when none. A sample exactly on the level ends a crossing but
// never starts one.
double FindCrossing(const OneBasedTable<double>& trace, bool Rising, double Level, int column, int Start, int End);

// Rows 1..N of the column averaged over `width` (odd) samples centred on each row, fewer at the
// ends; one column.
OneBasedTable<double> MovingAverage(const OneBasedTable<double>& trace, int column, int N, int width);

// One edge found by FindEdge, as 1-based fractional sample positions, -1 for not found.
struct Edge {
    double Begin = -1;   // the last crossing of the starting level before End
    double Middle = -1;  // the last crossing of the middle level before End
    double End = -1;     // the crossing of the finishing level that completes the edge
};

// The first whole edge at or after row Start: it leaves level From (rising when To is above it)
// and is completed by the first crossing of To after that. Its begin and middle are the last
// crossings of From and Level before that end, so noise that touches From on the plateau before
// the edge cannot stretch it.
Edge FindEdge(const OneBasedTable<double>& trace, int column, bool Rising, double From, double Level, double To,
              int Start, int End);

// Everything for one channel from rows 1..N; thresholdsIndex 1 is "20%/80%", anything else "10%/90%".
// The rise/fall references lie at those shares of the state levels; period and widths come from
// crossings of the 50 % reference by whole transitions through the middle half between them.
// codeStep is one converter code in display units (0: estimated from the record).
WaveformResult MeasureWaveform(const OneBasedTable<double>& trace, int column, int N, int thresholdsIndex,
                               double codeStep = 0);

// The texts shown for the results, in MeasurementRow order: volts and seconds with engineering
// prefixes, "???" for a time that was not found, "---" for a time of a record without a signal
// (and for every row of an empty record), "~" before a time that the sample rate cannot resolve.
std::array<std::string, kMeasurementRows> MeasurementTexts(const WaveformResult& result, const ChannelScale& scale);

}  // namespace quarnix
