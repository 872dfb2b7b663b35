#pragma once

#include "util/one_based.h"

namespace quarnix {

// The two levels a record is taken to move between, found from the histogram of its samples as
// the pulse-measurement standard IEEE Std 181 defines them (docs/measurements.md has the method).
// All values are in the record's own units (display units).
struct StateLevels {
    double Base = 0;  // the low state
    double Top = 0;   // the high state
    // The record's noise (rms) and converter step as estimated from the record itself.
    double Noise = 0;
    double Step = 0;
    // The histogram is bimodal with two clear peaks (a square wave, a pulse train); otherwise the
    // levels are the record's extremes, less stray samples beyond them.
    bool TwoState = false;
    // The spread between the levels is within the record's noise: no waveform to time.
    bool NoSignal = true;
};

// The state levels of rows 1..N of the column. codeStep is one converter code in the record's
// units; 0 when unknown, and then it is estimated from the record's distinct values.
StateLevels FindStateLevels(const OneBasedTable<double>& trace, int column, int N, double codeStep = 0);

}  // namespace quarnix
