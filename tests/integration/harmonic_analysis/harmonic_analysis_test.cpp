#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "emulator/instrument.h"
#include "support/program_rig.h"
#include "util/number_format.h"

namespace quarnix {
namespace {

// A single spectrum shot of the emulated unit's default inputs, as a user takes it: the 1 kHz
// sine on CH1 and the 2 kHz CAL square on CH2, with the Spectrum Measurements window open.
class SpectrumMeasurementsRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(prog.ComPortNo, -1); }
    void takeShot(ui::Form& open) {
        open.Show();
        prog.MainPanel.DoFFT.setValue(1);
        prog.MainPanel.RunSingle.Select();
        prog.MainPanel.AcqAvg.setListIndex(0);
        prog.MainPanel.RunScan.Press();
        ASSERT_FALSE(prog.MainPanel.ScanRunning);
    }
    // The number in a result text ("1000.4 Hz", "33.10 %").
    static double number(const ui::TextBox& box) { return ParseNumber(box.Text()); }
    // A frequency text in hertz ("999.8 Hz", "2.001 kHz").
    static double hertz(const ui::TextBox& box) {
        const bool kilo = box.Text().find(" kHz") != std::string::npos;
        return number(box) * (kilo ? 1000 : 1);
    }

    test::ProgramRig rig{emulator::InstrumentConfig{}};
    Program& prog = rig.startUp();
    FFT_Measurements& win = prog.FFT_Measurements;
};

TEST_F(SpectrumMeasurementsRunTest, SineShowsItsFrequencyAndLittleDistortion) {
    takeShot(win);
    // Computed by the run itself, after its record: the window was open.
    EXPECT_NEAR(hertz(win.FreqHarm[1]), 1000, 5) << win.FreqHarm[1].Text();
    EXPECT_EQ(win.FreqHarm[1].Text().substr(win.FreqHarm[1].Text().size() - 3), " Hz");
    EXPECT_EQ(win.AmplHarm[1].Text(), "100.00 %");
    // Harmonic rows hold only leakage and converter noise, so their centres fall anywhere in
    // their peak windows: 3 bins each side of the rounded multiple (97.7 Hz a bin).
    for (int n = 2; n <= FFT_Measurements::kRows; ++n) {
        EXPECT_NEAR(hertz(win.FreqHarm[n]), n * hertz(win.FreqHarm[1]), 3.5 * 97.66)
            << n << ": " << win.FreqHarm[n].Text();
        EXPECT_LT(number(win.AmplHarm[n]), 2) << n << ": " << win.AmplHarm[n].Text();
    }
    EXPECT_LT(number(win.THD), 1) << win.THD.Text();
    EXPECT_GE(number(win.THDN), number(win.THD));
    EXPECT_NEAR(number(win.Noise), number(win.THDN) - number(win.THD), 0.011);
}

TEST_F(SpectrumMeasurementsRunTest, CalSquareHasOddHarmonicsAndAboutFortyEightPercentDistortion) {
    takeShot(win);
    win.CalcCH2.Select();
    EXPECT_NEAR(hertz(win.FreqHarm[1]), 2000, 10) << win.FreqHarm[1].Text();
    EXPECT_EQ(win.FreqHarm[1].Text().substr(win.FreqHarm[1].Text().size() - 4), " kHz");
    // A square wave's harmonic n has 1/n of the fundamental's amplitude, even ones none.
    for (int n = 2; n <= FFT_Measurements::kRows; ++n) {
        const double expected = n % 2 == 1 ? 100.0 / n : 0;
        EXPECT_NEAR(number(win.AmplHarm[n]), expected, 2.5) << n << ": " << win.AmplHarm[n].Text();
    }
    // sqrt(sum over odd n >= 3 of 1/n²) = sqrt(pi²/8 - 1) = 48.3 %.
    EXPECT_NEAR(number(win.THDAudio), 100 * std::sqrt(M_PI * M_PI / 8 - 1), 4) << win.THDAudio.Text();
    EXPECT_GE(number(win.THDNAudio), number(win.THDAudio));
    EXPECT_EQ(win.THD.ForeColor(), Rgb(0, 0, 255));
}

TEST_F(SpectrumMeasurementsRunTest, TheDMMReadOutAloneGetsTheSpectrumFigures) {
    int computed = 0;
    win.Computed = [&] { ++computed; };
    takeShot(prog.DMM_Display);
    EXPECT_EQ(computed, 2) << "one per record: a shot of both channels takes two";
    EXPECT_FALSE(win.Visible());
    EXPECT_TRUE(win.CalcCH1.Value()) << "the window took its defaults to compute";
    EXPECT_NEAR(hertz(win.FreqHarm[1]), 1000, 5);
    EXPECT_EQ(win.DMM_Text(13), win.FreqHarm[1].Text());
    EXPECT_EQ(win.DMM_Text(14), win.THDAudio.Text());
    EXPECT_NE(win.THDAudio.Text(), "---");
}

}  // namespace
}  // namespace quarnix
