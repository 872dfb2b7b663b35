/*
 * Drives a Spectrum without the rest of the program. A record of converter codes goes through
 * RealFFT into real and imaginary parts, and ProcessSpectrum averages these, scales them to a
 * reference bin that reads 100 and writes rows 1..512 of one trace column. The averages stay in
 * the Spectrum between calls, so the tests that average several series clear them before starting
 * the next.
 */
#include "analysis/frequency_domain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace quarnix {
namespace {

// Column numbers of the two channels, used for the trace table and for the averaging arrays alike.
constexpr int kCH1 = 2;
constexpr int kCH2 = 4;

// A spectrum display on its own: a record goes in as converter codes, the plot rows come out.
class SpectrumTest : public ::testing::Test {
protected:
    // Replaces the whole record, centred on code 128. The record counts from 1, so i - 1 puts the
    // given phase on the first sample.
    void loadSine(double cycles, double amplitude, double phase = 0) {
        for (int i = 1; i <= Spectrum::kPoints; ++i)
            spectrum.FFTRecord[i] = 128 + amplitude * std::sin(2 * std::numbers::pi * cycles * (i - 1) / 1024 + phase);
    }
    // Adds no offset of its own, so it has to follow loadSine, which would also wipe out an
    // earlier tone.
    void addSine(double cycles, double amplitude, double phase) {
        for (int i = 1; i <= Spectrum::kPoints; ++i)
            spectrum.FFTRecord[i] += amplitude * std::sin(2 * std::numbers::pi * cycles * (i - 1) / 1024 + phase);
    }
    void process(int column, int filter = 1) {
        spectrum.RealFFT(spectrum.FFTRecord, spectrum.FFT_Re, spectrum.FFT_Im, 1024, filter);
        spectrum.ProcessSpectrum(column, weightOld, weightNew, spectrum.FFT_Mag, spectrum.FFT_Re, spectrum.FFT_Im,
                                 settings, traceData);
    }
    double row(int i, int column = kCH1) const { return traceData(i, column); }

    Spectrum spectrum;
    SpectrumSettings settings;
    OneBasedTable<double> traceData{2000, 8, -1000.0};
    // -1 is no possible weight, so whatever the tests read here was set by ProcessSpectrum.
    double weightOld = -1, weightNew = -1;
};

TEST_F(SpectrumTest, IntegerCycleSineWithoutWindowIsOneFullScaleBin) {
    loadSine(50, 100);
    process(kCH1);
    EXPECT_NEAR(row(50), 100, 1e-9);
    // Fifty whole cycles fit the record, so nothing leaks into other bins. Row 1 is left out
    // because it repeats bin 2.
    for (int i = 2; i <= 512; ++i) {
        if (i == 50) continue;
        EXPECT_LT(row(i), 1e-9) << "row " << i;
    }
    EXPECT_EQ(row(1000), -1000) << "only rows 1..512 are written";
    EXPECT_EQ(row(50, kCH2), -1000) << "the other channel keeps its trace";
}

TEST_F(SpectrumTest, WindowsSpreadThePeakOverTheirMainLobe) {
    // Neighbour-to-peak ratio of a bin-centred tone: a1 / (2 a0) for w = a0 - a1 cos + ...
    struct Case {
        int filter;
        double neighbour;
    };
    for (const Case& c : {Case{2, 0.23 / 0.54}, Case{3, 0.5}, Case{4, 0.25 / 0.42}}) {
        loadSine(100, 100);
        process(kCH1, c.filter);
        EXPECT_NEAR(row(100), 100, 1e-9);
        EXPECT_NEAR(row(99), 100 * c.neighbour, 1.0) << "filter " << c.filter;
        EXPECT_NEAR(row(101), 100 * c.neighbour, 1.0) << "filter " << c.filter;
        // Four bins off the tone lies outside the main lobe of even the widest window, Blackman,
        // which ends three bins from the peak.
        EXPECT_LT(row(104), 1.0) << "filter " << c.filter;
    }
}

TEST_F(SpectrumTest, Bin512IsDrawnWithoutSettingTheReferenceAndBin1SetsItButShowsBin2) {
    std::fill(spectrum.FFT_Re.begin(), spectrum.FFT_Re.end(), 0.0);
    std::fill(spectrum.FFT_Im.begin(), spectrum.FFT_Im.end(), 0.0);
    spectrum.FFT_Re[512] = 50;
    spectrum.FFT_Re[300] = 10;
    spectrum.ProcessSpectrum(kCH1, weightOld, weightNew, spectrum.FFT_Mag, spectrum.FFT_Re, spectrum.FFT_Im, settings,
                             traceData);
    // Bin 300 is the reference although bin 512 is larger: 10 reads 100, and 50 reads 50 / 10 *
    // 100 = 500.
    EXPECT_DOUBLE_EQ(row(300), 100);
    EXPECT_DOUBLE_EQ(row(512), 500);

    spectrum.FFT_Im[1] = 20;
    spectrum.FFT_Re[2] = 5;
    spectrum.ProcessSpectrum(kCH1, weightOld, weightNew, spectrum.FFT_Mag, spectrum.FFT_Re, spectrum.FFT_Im, settings,
                             traceData);
    // Bin 1 now sets the reference at 20, so 10 reads 50 and bin 2 with 5 reads 25, which row 1
    // repeats.
    EXPECT_DOUBLE_EQ(row(300), 50);
    EXPECT_DOUBLE_EQ(row(2), 25);
    EXPECT_DOUBLE_EQ(row(1), 25);
}

TEST_F(SpectrumTest, VectorAveragingShrinksAPhaseRandomToneAndScalarAveragingDoesNot) {
    // A triggered tone (fixed phase) at bin 100 and an untriggered one of the same size at bin 50.
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
    for (bool vector : {false, true}) {
        spectrum.ClearAverages();
        settings.VectorAverage = vector;
        for (int record = 0; record < 50; ++record) {
            // Counts 0 and 1 both give the new record full weight, so the second record replaces
            // the first and averaging starts with the third.
            settings.AcqCount = std::min(record, 50);
            loadSine(100, 50, 0.3);
            addSine(50, 50, phase(gen));
            process(kCH1);
        }
        EXPECT_NEAR(row(100), 100, 1e-6);
        if (vector) {
            EXPECT_LT(row(50), 40) << "about 100 / sqrt(50) expected";
        } else {
            EXPECT_NEAR(row(50), 100, 1e-6);
        }
    }
}

TEST_F(SpectrumTest, WeightsFollowTheAcquisitionCount) {
    struct Case {
        double acqCount, weightOld, weightNew;
    };
    loadSine(10, 50);
    // From count 2 on, the new record weighs 1 / count and the old average the rest: count 4 gives
    // 0.25 and 0.75.
    for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 1}, Case{2, 0.5, 0.5}, Case{4, 0.75, 0.25}}) {
        settings.AcqCount = c.acqCount;
        process(kCH2);
        EXPECT_DOUBLE_EQ(weightOld, c.weightOld);
        EXPECT_DOUBLE_EQ(weightNew, c.weightNew);
    }
}

TEST_F(SpectrumTest, ScalarAveragingOfMagnitudesAndPowersDiffersOnceAveraged) {
    // Record 1: tone at 20 of 100 and at 30 of 50; record 2 the other way round.
    auto run = [&](int display, double acqCount, double a20, double a30) {
        settings.FFTDisplayVal = display;
        settings.AcqCount = acqCount;
        loadSine(20, a20);
        addSine(30, a30, 0);
        process(kCH1);
    };
    settings.FFTScaleVal = 2;
    for (int display : {1, 2}) {
        spectrum.ClearAverages();
        run(display, 0, 100, 50);
        EXPECT_NEAR(row(30), 100 + 20 * std::log10(0.5), 1e-9) << "a single record reads the same in both";
        run(display, 2, 100, 80);
    }
    // Magnitudes average to 100 : 65, powers to 10000 : 4450.
    const double power = row(30);
    spectrum.ClearAverages();
    run(1, 0, 100, 50);
    run(1, 2, 100, 80);
    EXPECT_NEAR(row(30), 100 + 20 * std::log10(65.0 / 100), 1e-9);
    EXPECT_NEAR(power, 100 + 10 * std::log10(4450.0 / 10000), 1e-9);
}

TEST_F(SpectrumTest, IdenticallyZeroSpectrumIsZeroOnBothScales) {
    for (int scale : {1, 2}) {
        settings.FFTScaleVal = scale;
        // A constant record has nothing left once its mean is removed, so there is no reference to
        // divide by and no logarithm to take.
        for (int i = 1; i <= 1024; ++i) spectrum.FFTRecord[i] = 77;
        process(kCH1, 2);
        for (int i = 1; i <= 512; ++i) ASSERT_EQ(row(i), 0) << "scale " << scale << " row " << i;
    }
}

TEST_F(SpectrumTest, ClearAveragesEmptiesBothChannelsOfBothArrays) {
    spectrum.FFT_AvgRe(5, kCH1) = 1;
    spectrum.FFT_AvgIm(1024, kCH2) = 2;
    spectrum.FFT_AvgRe(1025, kCH1) = 3;
    spectrum.ClearAverages();
    EXPECT_EQ(spectrum.FFT_AvgRe(5, kCH1), 0);
    EXPECT_EQ(spectrum.FFT_AvgIm(1024, kCH2), 0);
    EXPECT_EQ(spectrum.FFT_AvgRe(1025, kCH1), 3) << "bins beyond 1024 are not in use";
}

}  // namespace
}  // namespace quarnix
