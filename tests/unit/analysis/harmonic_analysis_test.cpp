/*
 * Checks distortion measurement on spectra in two stages. The first tests pass sparse, hand-made
 * power spectra straight to the analysis functions: find the largest bin, take the power-weighted
 * centre around it, place harmonic windows at multiples of that centre, then form ratios from the
 * summed powers. The later tests write display values into the program's TraceData and read the
 * texts, colours and visibility of the measurement window after it recomputes. In both, -1 stands
 * for a position, power or amplitude that could not be measured; the window shows it as "---".
 */
#include "analysis/harmonic_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "analysis/fft_measurements.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bins = std::map<int, double>;

// Bins not named hold zero power. Keys are 1-based bin numbers and must lie in
// 1..kSpectrumMeasBins, because they index the array directly.
OneBasedArray<double> spectrumOf(const Bins& bins) {
    OneBasedArray<double> P(kSpectrumMeasBins, 0.0);
    for (const auto& [bin, power] : bins) P[bin] = power;
    return P;
}

// Takes linear powers, not display values, so the scale conversion of BinPower plays no part in
// tests that go through here.
SpectrumResult analyse(const Bins& bins, int width) {
    SpectrumResult r;
    AnalyseSpectrum(spectrumOf(bins), width, r);
    return r;
}

TEST(SpectrumMeasurementsTest, BinPowerFollowsTheDisplayedScale) {
    // On a linear scale a power display is used as it stands, while an amplitude display is
    // squared: 50 becomes 2500.
    EXPECT_DOUBLE_EQ(BinPower(50, true, true), 50);
    EXPECT_DOUBLE_EQ(BinPower(50, true, false), 2500);
    // Logarithmic: dB below the top, as a power ratio, either display.
    EXPECT_DOUBLE_EQ(BinPower(100, false, false), 1);
    // One display unit is one dB and 100 is the top: 80 lies at -20 dB, a power of 10^-2, and 0 at
    // -100 dB, a power of 10^-10.
    EXPECT_NEAR(BinPower(80, false, true), 0.01, 1e-15);
    EXPECT_NEAR(BinPower(0, false, false), 1e-10, 1e-24);
}

TEST(SpectrumMeasurementsTest, PeakSearchTakesTheFirstOfEqualMaxima) {
    EXPECT_EQ(FindPeakBin(spectrumOf({{7, 3}, {9, 3}, {300, 2}}), 512), 7);
    EXPECT_EQ(FindPeakBin(spectrumOf({{7, 3}, {9, 4}}), 8), 7) << "only bins 1..count take part";
    EXPECT_EQ(FindPeakBin(spectrumOf({}), 512), 1) << "all zero: bin 1";
    // With no bins to search there is no answer, unlike the all-zero spectrum above, where bin 1
    // wins as the first of equals.
    EXPECT_EQ(FindPeakBin(spectrumOf({{5, 1}}), 0), -1);
}

TEST(SpectrumMeasurementsTest, PeakCentroidWindows) {
    struct Case {
        const char* what;
        Bins bins;
        int center;
        int width;
        double position;
        double power;
    };
    // The window reaches width / 2 bins, in integer division, to each side. Width 7 at bin 50
    // covers 47..53, so the large value at 54 stays out and the centre is 202 / 4 = 50.5. A window
    // without power reports its own centre instead of dividing 0 by 0.
    const Case cases[] = {
        {"width 1 is the peak bin alone", {{49, 5}, {50, 10}, {51, 5}}, 50, 1, 50, 10},
        {"width 7, power-weighted centre", {{49, 1}, {50, 2}, {53, 1}, {54, 8}}, 50, 7, (49 + 100 + 53) / 4.0, 4},
        {"width 29 sums 14 bins each side", {{86, 1}, {100, 1}, {114, 2}, {115, 50}}, 100, 29, 414 / 4.0, 4},
        {"even width truncates its half", {{48, 1}, {49, 1}, {50, 1}, {51, 1}, {52, 1}}, 50, 4, 50, 5},
        {"cut at bin 1", {{1, 1}, {2, 2}, {5, 1}, {6, 9}}, 2, 7, 10 / 4.0, 4},
        {"cut at the last bin", {{511, 1}, {512, 3}}, 511, 7, (511 + 1536) / 4.0, 4},
        {"centre at bin 1 is no peak", {{1, 9}}, 1, 7, -1, -1},
        {"centre at the last bin is no peak", {{512, 9}}, 512, 7, -1, -1},
        {"negative centre", {{2, 9}}, -3, 7, -1, -1},
        {"empty window sits at its centre", {{300, 9}}, 200, 7, 200, 0},
    };
    for (const Case& c : cases) {
        // Starting from 0 shows that the -1 of the rejected centres is written by PeakCentroid and
        // not left over from the caller.
        double position = 0, power = 0;
        PeakCentroid(c.center, c.width, spectrumOf(c.bins), 512, position, power);
        EXPECT_DOUBLE_EQ(position, c.position) << c.what;
        EXPECT_DOUBLE_EQ(power, c.power) << c.what;
    }
}

TEST(SpectrumMeasurementsTest, KnownHarmonicsGiveTheirDistortion) {
    // Fundamental at bin 40 (power 1, spread over three bins), harmonics 2..5 with amplitude
    // ratios 0.1, 0.05, 0.02, 0.01 and one noise bin between harmonics.
    const double a[] = {0, 0, 0.1, 0.05, 0.02, 0.01};
    // With width 7 the fundamental covers 37..43 and harmonics 2 and 3 cover 77..83 and 117..123,
    // so bin 100 belongs to no window and counts as noise.
    Bins bins{{39, 0.25}, {40, 0.5}, {41, 0.25}, {100, 1e-4}};
    double h = 0;
    for (int n = 2; n <= 5; ++n) {
        // An amplitude ratio squared is a power ratio. The fundamental has power 1, so h sums to
        // 0.01 + 0.0025 + 0.0004 + 0.0001 = 0.013.
        bins[40 * n] = a[n] * a[n];
        h += a[n] * a[n];
    }
    const SpectrumResult r = analyse(bins, 7);
    EXPECT_DOUBLE_EQ(r.Pos[1], 40);
    EXPECT_DOUBLE_EQ(r.Pow[1], 1);
    for (int n = 2; n <= 5; ++n) {
        EXPECT_DOUBLE_EQ(r.Pos[n], 40 * n) << n;
        EXPECT_NEAR(r.A[n], a[n], 1e-12) << n;
    }
    EXPECT_EQ(r.A[1], 1);
    EXPECT_DOUBLE_EQ(r.A[6], 0) << "harmonic 6 has no power";
    // 12 * 40 = 480 is still inside the spectrum; its empty window reports the centre itself, with
    // zero power.
    EXPECT_DOUBLE_EQ(r.Pos[12], 480);
    EXPECT_EQ(r.Pos[13], -1) << "bin 520 lies beyond the spectrum";
    EXPECT_EQ(r.Pow[13], -1);
    ASSERT_TRUE(r.RatiosValid);
    // THD is a ratio of powers, and the Audio variant is its square root: 0.013 gives about 0.114.
    // THDN counts all power outside the fundamental, here 0.013 + 0.0001.
    EXPECT_NEAR(r.THD, h, 1e-15);
    EXPECT_NEAR(r.THDAudio, std::sqrt(h), 1e-15);
    EXPECT_NEAR(r.THDN, h + 1e-4, 1e-15);
    EXPECT_NEAR(r.THDNAudio, std::sqrt(h + 1e-4), 1e-15);
    EXPECT_NEAR(r.Noise, 1e-4, 1e-15);
    EXPECT_NEAR(r.NoiseAudio, 0.01, 1e-13);
    EXPECT_NEAR(r.Noise, r.THDN - r.THD, 1e-15);
}

TEST(SpectrumMeasurementsTest, PureToneHasNoDistortion) {
    const SpectrumResult r = analyse({{33, 1}, {34, 3}}, 7);
    EXPECT_DOUBLE_EQ(r.Pos[1], (33 + 3 * 34) / 4.0) << "interpolated between bins";
    ASSERT_TRUE(r.RatiosValid);
    // Exact comparison is possible because the powers 1 and 3 and their sum are exact in binary,
    // so total minus fundamental leaves exactly 0.
    EXPECT_EQ(r.THD, 0);
    EXPECT_EQ(r.THDN, 0);
    EXPECT_EQ(r.Noise, 0);
    EXPECT_DOUBLE_EQ(r.A[2], 0);
}

TEST(SpectrumMeasurementsTest, HarmonicCentresRoundHalfToEvenAndStopAtTheLastBin) {
    // Fundamental centre 100.25: harmonic 2 lies at 200.5, which rounds to 200 (window 199..201),
    // not 201 (window 200..202).
    const SpectrumResult r = analyse({{100, 3}, {101, 1}, {199, 0.01}, {202, 0.04}}, 3);
    // (3 * 100 + 1 * 101) / 4 = 100.25. Harmonic positions are multiples of this centre, not of
    // peak bin 100, which would put harmonic 2 on 200 without any rounding.
    EXPECT_DOUBLE_EQ(r.Pos[1], 100.25);
    EXPECT_DOUBLE_EQ(r.Pos[2], 199);
    // Bin 199 gives sqrt(0.01 / 4) = 0.05. Rounding up to 201 would have caught bin 202 instead
    // and given sqrt(0.04 / 4) = 0.1.
    EXPECT_NEAR(r.A[2], 0.05, 1e-12);
    // A fundamental at 170.5 puts harmonic 3 on 511.5, which rounds to 512: not measured.
    const SpectrumResult high = analyse({{170, 1}, {171, 1}}, 3);
    EXPECT_DOUBLE_EQ(high.Pos[1], 170.5);
    EXPECT_DOUBLE_EQ(high.Pos[2], 341);
    EXPECT_EQ(high.Pos[3], -1);
    EXPECT_EQ(high.A[3], -1);
}

TEST(SpectrumMeasurementsTest, NoFundamentalOrOverlappingWindowsGiveNoRatios) {
    struct Case {
        const char* what;
        Bins bins;
        int width;
        bool fundamental;
    };
    const Case cases[] = {
        {"identically zero spectrum", {}, 7, false},
        {"largest bin is bin 1", {{1, 5}, {50, 4}}, 7, false},
        {"largest bin is bin 512", {{512, 5}, {50, 4}}, 7, false},
        // Window 1..5 of the fundamental and 1..7 of harmonic 2 both count bin 2: T - H - Pow1 < 0.
        {"fundamental in bin 2 overlaps harmonic 2", {{1, 0.5}, {2, 1}}, 7, true},
    };
    for (const Case& c : cases) {
        const SpectrumResult r = analyse(c.bins, c.width);
        EXPECT_FALSE(r.RatiosValid) << c.what;
        // Overlapping windows withhold only the ratios; positions and amplitudes are still
        // reported. Bins 1 and 2 fall in both windows, so each sums to 1.5 and the amplitude ratio
        // is 1. Without a fundamental, no harmonic has a reference and the whole table is -1.
        if (c.fundamental) {
            EXPECT_DOUBLE_EQ(r.Pos[1], 2.5 / 1.5) << c.what;
            EXPECT_DOUBLE_EQ(r.A[2], 1) << c.what;
        } else {
            for (int n = 1; n <= kSpectrumMeasHarmonics; ++n) {
                EXPECT_EQ(r.Pos[n], -1) << c.what << " " << n;
                EXPECT_EQ(r.A[n], -1) << c.what << " " << n;
            }
        }
    }
}

TEST(SpectrumMeasurementsTest, RatioTexts) {
    EXPECT_EQ(FormatRatio(0.01, true), "1.00 %");
    EXPECT_EQ(FormatRatio(std::sqrt(0.01), true), "10.00 %");
    // Decibels are 20 * log10 of the value given, whether it is an amplitude or a power ratio.
    // Zero has no finite logarithm, hence the fixed text below.
    EXPECT_EQ(FormatRatio(0.1, false), "-20.00 dB");
    EXPECT_EQ(FormatRatio(1, false), "0.00 dB");
    EXPECT_EQ(FormatRatio(0, false), "-1.00 dB") << "no power reads -1 dB";
}

// The window on a program built on test doubles: spectra are written into TraceData directly.
class FFTMeasurementsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        prog.HzPerDiv = 1024;  // one bin = 50 Hz
        prog.FFTSetupPanel.Load();
        // Linear scale with power display makes the values written to TraceData count as powers
        // unchanged.
        prog.FFTSetupPanel.FFTlin.setValue(true);
        prog.FFTSetupPanel.FFTpower.setValue(true);
    }
    // Column 2 holds the spectrum of CH1 and column 4 that of CH2. Clearing all 512 rows first
    // keeps lines of an earlier call out of the next analysis.
    void writeSpectrum(int column, const Bins& bins) {
        for (int i = 1; i <= 512; ++i) prog.TraceData(i, column) = 0;
        for (const auto& [bin, d] : bins) prog.TraceData(bin, column) = d;
    }

    // Must stay the first member: prog and win are references into the rig, and members are
    // initialised in declaration order.
    test::ProgramRig rig;
    Program& prog = rig.prog();
    FFT_Measurements& win = prog.FFT_Measurements;
};

TEST_F(FFTMeasurementsWindowTest, ShowsTheTableAndTheDistortionOfTheChosenChannel) {
    // Power display: fundamental 1 at bin 20 (1 kHz), harmonic 3 at amplitude 0.1, harmonic 2
    // at 0.05 and noise; CH2 holds a different tone.
    writeSpectrum(2, {{20, 100}, {40, 0.25}, {60, 1}, {90, 0.75}});
    // 1250 Hz, so reading the wrong column would show in the first frequency.
    writeSpectrum(4, {{25, 100}});
    win.Show();
    // No instrument in this rig: the title says so after the window's own.
    EXPECT_EQ(win.Caption(), std::string("Spectrum Measurements") + ConnectionStatus::kNotConnectedSuffix);
    EXPECT_EQ(win.PeakWidth.Text(), "7");
    win.UpdateValues();
    EXPECT_EQ(win.FreqHarm[1].Text(), "1000.0 Hz");
    EXPECT_EQ(win.AmplHarm[1].Text(), "100.00 %");
    EXPECT_EQ(win.FreqHarm[2].Text(), "2.000 kHz");
    // Amplitudes are roots of power ratios: sqrt(0.25 / 100) = 5 % and sqrt(1 / 100) = 10 %.
    EXPECT_EQ(win.AmplHarm[2].Text(), "5.00 %");
    EXPECT_EQ(win.AmplHarm[3].Text(), "10.00 %");
    EXPECT_EQ(win.AmplHarm[4].Text(), "0.00 %");
    EXPECT_EQ(win.FreqHarm[10].Text(), "10.000 kHz");
    // (0.25 + 1) / 100 = 1.25 %; the 0.75 at bin 90, between the windows of harmonics 4 and 5,
    // raises THDN to 2.00 %.
    EXPECT_EQ(win.THD.Text(), "1.25 %");
    EXPECT_EQ(win.THDAudio.Text(), "11.18 %");
    EXPECT_EQ(win.THDN.Text(), "2.00 %");
    EXPECT_EQ(win.Noise.Text(), "0.75 %");
    EXPECT_EQ(win.THD.ForeColor(), Rgb(255, 0, 0));

    win.DisplaydB.Select();
    EXPECT_EQ(win.THD.Text(), "1.25 %") << "the format applies at the next computation";
    win.UpdateValues();
    EXPECT_EQ(win.AmplHarm[1].Text(), "0.00 dB");
    EXPECT_EQ(win.AmplHarm[3].Text(), "-20.00 dB");
    EXPECT_EQ(win.AmplHarm[4].Text(), "-1.00 dB");
    // 20 * log10(0.0125) = -38.06, and the root of the same ratio gives half of that.
    EXPECT_EQ(win.THD.Text(), "-38.06 dB");
    EXPECT_EQ(win.THDAudio.Text(), "-19.03 dB");
    EXPECT_EQ(*win.DMM_Text(13), "1000.0 Hz");
    EXPECT_EQ(*win.DMM_Text(16), win.THD.Text());
    EXPECT_EQ(*win.DMM_Text(15), win.THDNAudio.Text());
    // Index 12 has no text here, so the result must be tested before it is dereferenced.
    EXPECT_FALSE(win.DMM_Text(12));
}

TEST_F(FFTMeasurementsWindowTest, ChannelButtonRecomputesOnlyWhileStoppedInSpectrumMode) {
    prog.MainPanel.DoFFT.setValue(1);
    prog.MainPanel.ScanRunning = false;
    writeSpectrum(2, {{20, 100}});
    writeSpectrum(4, {{30, 100}});
    win.Show();
    EXPECT_EQ(win.FreqHarm[1].Text(), "1000.0 Hz") << "loading selects CH1 and computes";
    win.CalcCH2.Select();
    EXPECT_EQ(win.FreqHarm[1].Text(), "1.500 kHz");
    EXPECT_EQ(win.AmplHarm[7].ForeColor(), Rgb(0, 0, 255));

    prog.MainPanel.ScanRunning = true;
    win.CalcCH1.Select();
    EXPECT_EQ(win.FreqHarm[1].Text(), "1.500 kHz") << "a running scan recomputes with its next record";
    // The colour follows the button at once, although the numbers are still those of CH2.
    EXPECT_EQ(win.Noise.ForeColor(), Rgb(255, 0, 0));
}

TEST_F(FFTMeasurementsWindowTest, OverRangeNoteFollowsTheAnalysedChannelsLastRecord) {
    prog.MainPanel.DoFFT.setValue(1);
    writeSpectrum(2, {{20, 100}});
    writeSpectrum(4, {{30, 100}});
    // Indexed by channel number, unlike TraceData, where CH2 is column 4.
    prog.ChannelOverRange[2].High = true;
    win.Show();
    EXPECT_FALSE(win.OverRange.Visible()) << "CH1 is in range";
    win.CalcCH2.Select();
    EXPECT_TRUE(win.OverRange.Visible());
    EXPECT_EQ(win.OverRange.Caption(), "over range");
    EXPECT_EQ(win.OverRange.ForeColor(), Rgb(0, 0, 255));
    EXPECT_EQ(win.FreqHarm[1].Text(), "1.500 kHz") << "the values stay";
    prog.ChannelOverRange[2] = OverRange{};
    win.UpdateValues();
    EXPECT_FALSE(win.OverRange.Visible());
}

TEST_F(FFTMeasurementsWindowTest, LogarithmicScaleAndNoFundamental) {
    prog.FFTSetupPanel.FFTlog.setValue(true);
    // Top bin at 100 (0 dB), harmonic 2 at -40 dB: amplitude 1 %, whatever the display.
    writeSpectrum(2, {{20, 100}, {40, 60}});
    // Rows left at 0 mean -100 dB here, not zero power, but 512 bins of 1e-10 are far too little
    // to change the text. Harmonic 2 has power 10^-4, an amplitude of 0.01.
    win.UpdateValues();
    EXPECT_EQ(win.AmplHarm[2].Text(), "1.00 %");

    // All bins are now equal at -100 dB, so the search settles on bin 1, which cannot be a peak
    // centre; no fundamental is found.
    writeSpectrum(2, {});
    win.UpdateValues();
    for (int n = 1; n <= FFT_Measurements::kRows; ++n) {
        EXPECT_EQ(win.FreqHarm[n].Text(), "---") << n;
        EXPECT_EQ(win.AmplHarm[n].Text(), "---") << n;
    }
    for (ui::TextBox* box : {&win.THD, &win.THDAudio, &win.THDN, &win.THDNAudio, &win.Noise, &win.NoiseAudio})
        EXPECT_EQ(box->Text(), "---") << box->Name();
}

TEST_F(FFTMeasurementsWindowTest, ClosingHidesTheWindow) {
    win.Show();
    // The close request is refused and turned into hiding, so the window stays loaded with its
    // controls.
    EXPECT_FALSE(win.RequestClose());
    EXPECT_FALSE(win.Visible());
    EXPECT_TRUE(win.Loaded());
}

}  // namespace
}  // namespace quarnix
