// The measurement windows as Qt renders them with their over-range notes showing and the longest
// texts their boxes take: nothing overlaps, nothing leaves its window, no caption is cut.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <string>
#include <vector>

#include "gui/fit_check.h"
#include "platform/qt/form_view.h"
#include "program.h"
#include "support/program_rig.h"
#include "support/qt/qt_test_app.h"

namespace quarnix::test {
namespace {

TEST(MeasurementWindowsFit, NothingOverlapsOrIsCutWithTheOverRangeNotes) {
    QtTestApp();
    ProgramRig rig{emulator::InstrumentConfig{}};
    Program& prog = rig.startUp();
    for (int i = 1; i <= 2000; ++i) {
        prog.TraceData(i, 2) = (i - 1) % 50 < 5 ? 100.0 : 0.0;
        prog.TraceData(i, 4) = (i - 1) % 7 < 3 ? 100.0 : 0.0;
    }
    for (int ch = 1; ch <= 2; ++ch) prog.ChannelOverRange[ch] = OverRange{true, true};
    prog.DMM_Display.Show();
    prog.Measurements.Show();
    prog.DMM_Display.DMM_Timer.Fire();
    prog.Measurements.UpdateMeasurements();
    ASSERT_TRUE(prog.Measurements.OverRangeCH[1].Visible());
    ASSERT_TRUE(prog.Measurements.OverRangeCH[2].Visible());
    ASSERT_TRUE(prog.DMM_Display.DMM_OverRange.Visible());
    ExpectFormFits(prog.Measurements);
    ExpectFormFits(prog.DMM_Display);
    prog.FFT_Measurements.Show();
    prog.FFT_Measurements.UpdateValues();
    ASSERT_TRUE(prog.FFT_Measurements.OverRange.Visible());
    ExpectFormFits(prog.FFT_Measurements);
}

}  // namespace
}  // namespace quarnix::test
