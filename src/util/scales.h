#pragma once

namespace quarnix {

// The instrument's nominal scale tables, indexed as the main panel's lists are, and the decibel
// conversion the spectrum and harmonic views share.

// Volts per display unit for a gain-list index and probe factor; an index outside 0..6 gives 0.
double VoltsPerUnit(int ampGainListIndex, double probeFactor);

// Nominal seconds per division for a time-base list index; 0 outside the table.
double SecondsPerDiv(int timeBaseListIndex, bool rollMode);
// Nominal spectrum hertz per division for a time-base list index 0..20; 0 outside the table.
double FFTHzPerDiv(int timeBaseListIndex);

// 20 log10(x) above 1e-30, exactly -1 otherwise.
double ToDecibel(double x);

}  // namespace quarnix
