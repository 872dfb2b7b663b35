/*
 * Checks that the scale functions turn the panel's list selections into volts, seconds and hertz,
 * with a fake instrument attached before start-up.
 */
#include "display/panel_scales.h"

#include <gtest/gtest.h>

#include <optional>

#include "program.h"
#include "support/fake_instrument.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

TEST(ScaleTables, ReadTheMainPanel) {
    test::ProgramRig rig;
    test::FakeInstrument unit;
    unit.attach(*rig.scriptedPort());
    rig.devices.AddDevice({"/dev/pts/3", 100, false}, std::nullopt);
    Program& prog = rig.startUp();
    prog.MainPanel.AmpGain[1].setListIndex(4);
    prog.MainPanel.AmpGain[2].setListIndex(-1);
    EXPECT_DOUBLE_EQ(VoltsPerUnit(prog, 1), 0.01 * prog.ProbeFactor[1]);
    // With nothing selected the list index is -1, which must give a scale of 0.
    EXPECT_DOUBLE_EQ(VoltsPerUnit(prog, 2), 0);
    prog.MainPanel.TimeBase.setListIndex(8);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(prog), 0.1e-3);
    EXPECT_DOUBLE_EQ(FFTHzPerDiv(prog), 2e3);
    prog.MainPanel.RollMode.setValue(true);
    // The entry is chosen again after roll mode is switched on, where entry 8 means 5 s/div.
    prog.MainPanel.TimeBase.setListIndex(8);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(prog), 5);
}

}  // namespace
}  // namespace quarnix
