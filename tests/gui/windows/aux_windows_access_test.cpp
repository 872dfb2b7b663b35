// The other windows by screen reader: read-outs say which value they show, and the signal
// generator's digit spinners step the frequency through the accessibility interface.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>
#include <string>

#include "../platform/qt/gui_test_app.h"
#include "platform/qt/form_view.h"
#include "program.h"
#include "support/program_rig.h"

namespace quarnix::test {
namespace {

// A missing widget records a failure and yields null instead of ending the test, because gtest's
// ASSERT macros cannot be used in a function that returns a value. Callers that dereference the
// result directly rely on the name being found.
QAccessibleInterface* accessible(FormView& view, const std::string& name) {
    QWidget* widget = view.widget(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

TEST(AuxWindowsAccess, MeasurementReadOutsSayWhatTheyShow) {
    guiTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    FormView view(prog.Measurements);
    // The text is set after the view was built, so the value read below also shows that the view
    // follows later changes.
    prog.Measurements.FrequencyCH[2].setText("2.000 kHz");
    QAccessibleInterface* readOut = accessible(view, "FrequencyCH(2)");
    ASSERT_NE(readOut, nullptr);
    EXPECT_EQ(readOut->text(QAccessible::Name), "CH2 Frequency");
    EXPECT_EQ(readOut->text(QAccessible::Value), "2.000 kHz");
    EXPECT_EQ(accessible(view, "Annotate(1)")->text(QAccessible::Name), "Annotate CH1");

    FormView harmonics(prog.FFT_Measurements);
    EXPECT_EQ(accessible(harmonics, "AmplHarm(3)")->text(QAccessible::Name), "3rd Harmonic amplitude");
}

TEST(AuxWindowsAccess, GeneratorDigitSpinnersStepTheirPlace) {
    guiTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    FormView view(prog.SignalGen);
    prog.SignalGen.Load();
    // The start value is pinned because the step is judged against it: one step of the 100 Hz
    // digit takes 2000 to 2100.
    ASSERT_EQ(prog.SignalGen.FreqVal, 2000);
    QAccessibleInterface* raise = accessible(view, "DigitUp(2)");
    ASSERT_NE(raise, nullptr);
    EXPECT_EQ(raise->text(QAccessible::Name), "Raise Frequency 100 Hz digit");
    // The step goes through the accessibility action, the route a screen reader takes, not through
    // a simulated click.
    raise->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(prog.SignalGen.FreqVal, 2100);
    accessible(view, "DutyDown(1)")->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(prog.SignalGen.DutyVal, 40);
}

}  // namespace
}  // namespace quarnix::test
