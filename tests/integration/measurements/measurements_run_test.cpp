#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "display/plot_colors.h"
#include "program.h"
#include "support/emulator_rig.h"
#include "support/recording_surface.h"
#include "util/number_format.h"

namespace quarnix {
namespace {

// The number of a result text and its prefix ("1.002 kHz" -> 1002).
double valueOf(const std::string& text) {
    const double number = ParseNumber(text);
    const std::size_t space = text.find(' ');
    if (space == std::string::npos || space + 1 >= text.size()) return number;
    switch (text[space + 1]) {
        case 'M':
            return number * 1e6;
        case 'k':
            return number * 1e3;
        case 'm':
            return number * 1e-3;
        case 'u':
            return number * 1e-6;
        case 'n':
            return number * 1e-9;
        default:
            return number;
    }
}

// The emulated unit's default inputs: a 1 kHz 2 Vpp sine on CH1, the 2 kHz CAL square on CH2.
TEST(MeasurementsRun, MeasuresTheSineAndTheCalSquareOfARunningScan) {
    test::EmulatorRig rig;
    Program& prog = rig.startUp();
    MainPanel& panel = prog.MainPanel;
    Measurements& meas = prog.Measurements;
    test::RecordingSurface surface;
    panel.Plot_Display.AttachSurface(&surface);
    panel.AmpGain[1].setListIndex(2);
    panel.AmpGain[2].setListIndex(2);
    panel.TimeBase.setListIndex(8);  // 0.1 ms/div: 8 sine periods in the 800 measured rows
    panel.MenuMeasurements->Click();
    ASSERT_TRUE(meas.Visible());
    // Measurements run with the redraws of a running scan; stop it after a few records.
    int arms = 0;
    rig.port.OnFrame = [&](const std::vector<std::uint8_t>& frame) {
        if (frame[0] == 9 && ++arms == 30) rig.events.Post([&] { panel.StopScan.Press(); });
    };
    panel.RunCont.Select();
    panel.RunScan.Press();
    ASSERT_FALSE(panel.ScanRunning);
    ASSERT_EQ(arms, 30);

    // Filled by the redraw during the run, without Update Values.
    ASSERT_NE(meas.FrequencyCH[1].Text(), "");
    EXPECT_NEAR(valueOf(meas.FrequencyCH[1].Text()), 1000, 20) << meas.FrequencyCH[1].Text();
    EXPECT_NEAR(valueOf(meas.PeriodCH[1].Text()), 1e-3, 2e-5) << meas.PeriodCH[1].Text();
    EXPECT_NEAR(valueOf(meas.AmplitudeCH[1].Text()), 2.0, 0.1) << meas.AmplitudeCH[1].Text();
    EXPECT_NEAR(valueOf(meas.ACRMSCH[1].Text()), 2.0 / 2 / std::sqrt(2.0), 0.03) << meas.ACRMSCH[1].Text();
    EXPECT_NEAR(valueOf(meas.DCMeanCH[1].Text()), 0, 0.05) << meas.DCMeanCH[1].Text();
    EXPECT_NEAR(valueOf(meas.DutyCycleCH[1].Text()), 50, 2) << meas.DutyCycleCH[1].Text();

    EXPECT_NEAR(valueOf(meas.FrequencyCH[2].Text()), 2000, 40) << meas.FrequencyCH[2].Text();
    EXPECT_NEAR(valueOf(meas.DutyCycleCH[2].Text()), 50, 3) << meas.DutyCycleCH[2].Text();
    EXPECT_NEAR(valueOf(meas.PosWidthCH[2].Text()) + valueOf(meas.NegWidthCH[2].Text()),
                valueOf(meas.PeriodCH[2].Text()), 1e-7);
    // The plot's annotation edges lie one period apart, in samples.
    EXPECT_NEAR((prog.AnnotEdge3[2] - prog.AnnotEdge1[2]) * prog.SecondsPerSample, 1e-3, 2e-5);
    EXPECT_GT(prog.AnnotEdge2[4], prog.AnnotEdge1[4]);
    EXPECT_LT(prog.AnnotEdge2[4], prog.AnnotEdge3[4]);

    // The last redraw of the run annotated CH1's mid level with a dotted line across the plot.
    const double lengthY = surface.Height() - 10;
    const double midY = (1 - prog.AnnotMid[2] / 100) * lengthY;
    bool midDrawn = false;
    for (const auto& call : surface.Filter(test::RecordingSurface::Op::Line, kCH1Color))
        midDrawn = midDrawn || (call.penStyle == PenStyle::Dot && call.points[0].y == midY && call.points[1].y == midY);
    EXPECT_TRUE(midDrawn);

    // Stopped: only Update Values recomputes.
    for (int i = 1; i <= 2000; ++i) prog.TraceData(i, 2) = 50;
    panel.UpdatePlot();
    EXPECT_NE(meas.FrequencyCH[1].Text(), "---");
    meas.UpdateValues.Press();
    EXPECT_EQ(meas.FrequencyCH[1].Text(), "---");
}

}  // namespace
}  // namespace quarnix
