// The compensation window's boxes as the user types into them on screen: a value outside its
// word's range is refused when the box is left, and the box shows its last value again.
#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QLineEdit>
#include <string>

#include "../platform/qt/gui_test_app.h"
#include "platform/qt/form_view.h"
#include "program.h"
#include "support/program_rig.h"

namespace quarnix::test {
namespace {

void leave(QWidget* widget) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(widget, &out);
}

TEST(CompEntriesView, ATypedValueOutsideItsRangeIsRefusedWhenTheBoxIsLeft) {
    guiTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    LevelCompensation& comp = prog.LevelCompensation;
    FormView view(comp);
    prog.SuppressPlot = true;
    comp.Load();
    prog.SuppressPlot = false;
    comp.UnlockValuesButton.Press();
    auto* cell = qobject_cast<QLineEdit*>(view.widget("CH1_DAC_DC_x1(3)"));
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->text(), "1435");

    cell->selectAll();
    keyClicks(cell, "5000");
    EXPECT_EQ(comp.CH1_DAC_DC_x1[3].Text(), "5000");
    rig.dialogs.ExpectMessage(comp.CH1_DAC_DC_x1[3].AccessibleName() +
                                  ": \"5000\" is not accepted.\r\n\r\nPlease enter a whole number from 0 to 4095. The "
                                  "last valid value is put back.",
                              MessageResult::Ok, "Level and Timing Compensation");
    leave(cell);
    EXPECT_TRUE(rig.dialogs.AllUsed());
    EXPECT_EQ(cell->text(), "1435");
    EXPECT_EQ(comp.CH1_DAC_DC_x1[3].Text(), "1435");

    // A value inside the range is taken as typed.
    cell->selectAll();
    keyClicks(cell, "1440");
    leave(cell);
    EXPECT_EQ(comp.CH1_DAC_DC_x1[3].Text(), "1440");
    EXPECT_TRUE(comp.HasUnsavedEdits());
}

}  // namespace
}  // namespace quarnix::test
