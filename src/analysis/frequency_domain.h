#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

#include "analysis/fft.h"
#include "util/one_based.h"

namespace quarnix {

// Per-bin running averages, one column per channel by its TraceData y column (TraceColumn::ChannelY);
// bins 0..2000 are declared, 0..1024 are used.
class SpectrumAverages {
public:
    static constexpr int kBins = 2000;

    double& operator()(int bin, int column) { return m_data[index(bin, column)]; }
    double operator()(int bin, int column) const { return m_data[index(bin, column)]; }
    void Fill(double value) { std::fill(m_data.begin(), m_data.end(), value); }

private:
    static std::size_t index(int bin, int column) {
        assert(bin >= 0 && bin <= kBins && column >= 1 && column <= 4);
        return static_cast<std::size_t>(bin) * 4 + static_cast<std::size_t>(column - 1);
    }
    std::vector<double> m_data = std::vector<double>(static_cast<std::size_t>(kBins + 1) * 4, 0.0);
};

// What ProcessSpectrum reads from the windows: the acquisition count and the display options.
struct SpectrumSettings {
    double AcqCount = 0;    // numeric value of the AcqCount caption before this record is counted
    int FFTDisplayVal = 1;  // 1 magnitude, 2 power
    int FFTScaleVal = 1;    // 1 linear, 2 logarithmic
    bool VectorAverage = false;
};

// The spectrum display's buffers and its processing of one transformed record: averaging over
// records (scalar or vector), magnitude or power, and scaling into the plot's 0..100 range.
// All buffers have a fixed size; processing a record allocates nothing.
class Spectrum {
public:
    static constexpr int kPoints = 1024;
    static constexpr int kShownBins = 512;

    // The single-channel raw record (converter codes), elements 1..8 x BlockLength.
    OneBasedArray<double> FFTRecord{2000, 0.0};
    // Transform output and averaged values, bins 0..1024 (RealFFT writes 0..1023).
    std::vector<double> FFT_Re = std::vector<double>(kPoints + 1, 0.0);
    std::vector<double> FFT_Im = std::vector<double>(kPoints + 1, 0.0);
    std::vector<double> FFT_Mag = std::vector<double>(kPoints + 1, 0.0);
    SpectrumAverages FFT_AvgRe;
    SpectrumAverages FFT_AvgIm;

    // Transforms Input elements 1..N into Re and Im bins 0..N-1.
    void RealFFT(const OneBasedArray<double>& Input, std::vector<double>& Re, std::vector<double>& Im, int N,
                 int FFTFilterVal);

    // Averages the transformed record into Column's averages, turns them into Mag and writes the
    // scaled spectrum into rows 1..512 of TraceData's Column. WeightOld and WeightNew receive the
    // averaging weights used.
    void ProcessSpectrum(int Column, double& WeightOld, double& WeightNew, std::vector<double>& Mag,
                         const std::vector<double>& Re, const std::vector<double>& Im, const SpectrumSettings& settings,
                         OneBasedTable<double>& TraceData);

    // Bins 1..1024 of both channels' averages back to 0 (the Clear action).
    void ClearAverages();

    FFT Engine;
};

}  // namespace quarnix
