/*
 * Runs the FFT setup panel inside a whole Program built by the test rig. Stored settings choose
 * the option buttons on Load, and selecting a button writes its setting and clears the acquired
 * data. The acquisition count caption and one TraceData cell are preset to arbitrary values and
 * read back to see whether that clearing happened.
 */
#include "analysis/fft_setup_panel.h"

#include <gtest/gtest.h>

#include "support/program_rig.h"

namespace quarnix {
namespace {

class FFTSetupPanelTest : public ::testing::Test {
protected:
    test::ProgramRig rig;
    Program& prog = rig.prog();
    FFTSetupPanel& panel = prog.FFTSetupPanel;
    MainPanel& main = prog.MainPanel;
};

TEST_F(FFTSetupPanelTest, LoadSelectsTheButtonsOfTheSettings) {
    prog.FFTFilterVal = 4;
    prog.FFTScaleVal = 2;
    prog.FFTDisplayVal = 2;
    panel.Load();
    EXPECT_TRUE(panel.FFTFilterBlackman.Value());
    EXPECT_TRUE(panel.FFTlog.Value());
    EXPECT_TRUE(panel.FFTpower.Value());
    EXPECT_EQ(panel.Caption(), "FFT Setup");
}

TEST_F(FFTSetupPanelTest, EveryOptionSetsItsValueAndClearsTheData) {
    struct Case {
        ui::OptionButton* button;
        int* setting;
        int value;
    };
    panel.Load();
    const Case cases[] = {{&panel.FFTFilterNone, &prog.FFTFilterVal, 1},
                          {&panel.FFTFilterHanning, &prog.FFTFilterVal, 3},
                          {&panel.FFTFilterHamming, &prog.FFTFilterVal, 2},
                          {&panel.FFTpower, &prog.FFTDisplayVal, 2},
                          {&panel.FFTmag, &prog.FFTDisplayVal, 1},
                          {&panel.FFTlog, &prog.FFTScaleVal, 2},
                          {&panel.FFTlin, &prog.FFTScaleVal, 1}};
    for (const Case& c : cases) {
        // Seeded again on every pass: the previous button has already left "0" and -1000 behind,
        // so a later button that cleared nothing would otherwise pass unnoticed.
        main.AcqCount.setCaption("7");
        prog.TraceData(5, 2) = 42;
        c.button->Select();
        EXPECT_EQ(*c.setting, c.value) << c.button->Name();
        EXPECT_EQ(main.AcqCount.Caption(), "0") << c.button->Name();
        EXPECT_EQ(prog.TraceData(5, 2), -1000) << c.button->Name();
    }
}

TEST_F(FFTSetupPanelTest, VectorAverageClearsOnlyDuringARunAndTheWindowCannotBeClosed) {
    panel.Show();
    main.AcqCount.setCaption("7");
    panel.VectorAverage.setChecked(true);
    EXPECT_EQ(main.AcqCount.Caption(), "7");
    main.ScanRunning = true;
    panel.VectorAverage.setChecked(false);
    EXPECT_EQ(main.AcqCount.Caption(), "0");
    // Stopped again first, so that the refusal to close is shown not to depend on a running scan.
    main.ScanRunning = false;
    EXPECT_FALSE(panel.RequestClose());
    EXPECT_TRUE(panel.Visible());
}

}  // namespace
}  // namespace quarnix
