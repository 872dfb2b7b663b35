// The small windows as Qt renders them: the splash window, Comm Setup, the About box, the signal
// generator and the compensation window. Nothing overlaps, nothing leaves its window or group, no
// caption or box text is cut, with the longest texts they show.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <string>
#include <vector>

#include "gui/fit_check.h"
#include "platform/qt/form_view.h"
#include "program.h"
#include "support/fake_instrument.h"
#include "support/program_rig.h"
#include "support/qt/qt_test_app.h"

namespace quarnix::test {
namespace {

TEST(AuxWindowsFit, NothingOverlapsOrIsCut) {
    QtTestApp();
    ProgramRig rig;
    FakeInstrument unit;
    unit.attach(*rig.scriptedPort());
    // The longest texts a record can put into the boxes.
    for (int w = 0; w < 98; ++w) unit.setWord(w, 65535);
    unit.setWord(98, 19997);
    unit.setWord(100, 2016);
    unit.setWord(101, 12);
    unit.setWord(102, 22);
    unit.setWord(103, 23);
    unit.setWord(104, 59);
    unit.setWord(105, 65535);
    for (int w : {106, 107, 108}) unit.setWord(w, 100);
    unit.setWord(110, 50499);
    rig.devices.AddDevice({"/dev/ttyUSB19", 20, true}, 16);
    Program& prog = rig.startUp();
    ASSERT_EQ(prog.ComPortNo, 20);
    ASSERT_EQ(prog.LevelCompensation.TimebaseFactor.Text(), "1.00998");

    prog.StartupScreen.Message.setCaption("Found scope, reading cal values...");
    ExpectFormFits(prog.StartupScreen);
    ExpectFormFits(prog.CommSetupForm);
    ExpectFormFits(prog.frmAbout);
    prog.SignalGen.FreqVal = 1'888'888;
    prog.SignalGen.UpdateFrequencyAndDuty(false);
    ExpectFormFits(prog.SignalGen);
    prog.LevelCompensation.UnlockValues();
    ExpectFormFits(prog.LevelCompensation);
    // The notices under the table, the longest ones.
    for (auto notice : {LevelCompensation::Notice::StoredRecordDamaged, LevelCompensation::Notice::RunFailed}) {
        prog.LevelCompensation.SetNotice(notice);
        ExpectFormFits(prog.LevelCompensation);
    }
}

}  // namespace
}  // namespace quarnix::test
