// The other windows by screen reader: read-outs say which value they show, and the signal
// generator's digit spinners step the frequency through the accessibility interface.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QRadioButton>
#include <QWidget>
#include <string>

#include "../platform/qt/gui_test_app.h"
#include "platform/qt/form_view.h"
#include "program.h"
#include "support/program_rig.h"

namespace quarnix::test {
namespace {

// Looks up the widget drawn for a named control and returns Qt's accessibility interface for it.
// An unknown name is recorded as a failure but does not end the test, and gives nullptr. Qt owns
// the interface, so callers must not delete it.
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
    // Set after the view was built, so the value read below also shows that the read-out follows
    // later changes.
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
    // The steps below are counted from this frequency: the index is the power of ten, so
    // DigitUp(2) adds 100 and 2000 becomes 2100.
    ASSERT_EQ(prog.SignalGen.FreqVal, 2000);
    QAccessibleInterface* raise = accessible(view, "DigitUp(2)");
    ASSERT_NE(raise, nullptr);
    EXPECT_EQ(raise->text(QAccessible::Name), "Raise Frequency 100 Hz digit");
    raise->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(prog.SignalGen.FreqVal, 2100);
    accessible(view, "DutyDown(1)")->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(prog.SignalGen.DutyVal, 40);
}

// Reads the whole text through the text interface. A null interface, or one without text support,
// gives an empty string, so the comparison fails instead of the test crashing.
QString textOf(QAccessibleInterface* found) {
    return found && found->textInterface() ? found->textInterface()->text(0, found->textInterface()->characterCount())
                                           : QString();
}

// Delivers a key press and its release straight to the widget. sendEvent returns after the
// handlers have run, so callers can check the result at once, and the widget needs neither focus
// nor an active window.
void press(QWidget* widget, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

TEST(AuxWindowsAccess, SpinnersSpeakTheWholeFrequencyAndTabGoesFromTheHighestDigit) {
    guiTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    FormView view(prog.SignalGen);
    prog.SignalGen.Load();
    QAccessibleInterface* raise = accessible(view, "DigitUp(3)");
    ASSERT_NE(raise, nullptr);
    // The spinner for the thousands speaks the full frequency, not its own digit: 2000 Hz before
    // the step and 3000 Hz after it.
    EXPECT_EQ(textOf(raise), "2000 Hz");
    raise->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(textOf(raise), "3000 Hz");
    EXPECT_EQ(prog.SignalGen.TabOrder().front(), &prog.SignalGen.DigitUp[6]);
}

TEST(AuxWindowsAccess, EscClosesAnAuxiliaryWindowAndStopsARunFirst) {
    guiTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    FormView view(prog.DMM_Display);
    prog.DMM_Display.Show();
    ASSERT_TRUE(prog.DMM_Display.Visible());
    bool stopped = false;
    // Stands in for the real stop handler. It has to clear ScanRunning as well as note the call,
    // because the second Esc must find no run to stop before it can close the window.
    prog.MainPanel.StopScan.Click = [&] {
        stopped = true;
        prog.MainPanel.ScanRunning = false;
    };
    prog.MainPanel.ScanRunning = true;
    prog.MainPanel.StopScan.setEnabled(true);
    press(view.window(), Qt::Key_Escape);
    EXPECT_TRUE(stopped) << "Esc stops the run from any window";
    EXPECT_TRUE(prog.DMM_Display.Visible()) << "and leaves the window for a second Esc";
    press(view.window(), Qt::Key_Escape);
    EXPECT_FALSE(prog.DMM_Display.Visible());
    bool ran = false;
    prog.MainPanel.RunScan.Click = [&] { ran = true; };
    prog.MainPanel.RunScan.setEnabled(true);
    // The window was closed by the second Esc, yet sendEvent still delivers the key to it, so this
    // checks the shortcut and not the window's visibility.
    press(view.window(), Qt::Key_F5);
    EXPECT_TRUE(ran) << "F5 runs from any window";
}

TEST(AuxWindowsAccess, AWindowAskedForAgainComesToTheFront) {
    guiTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    FormView measurements(prog.Measurements);
    FormView other(prog.FFT_Measurements);
    prog.Measurements.Show();
    prog.FFT_Measurements.Show();
    QApplication::setActiveWindow(other.window());
    QApplication::processEvents();
    // Without this check the last expectation could pass with the first window active all along.
    ASSERT_EQ(QApplication::activeWindow(), other.window());
    // The form is already visible, so this Show has to activate its window and may not return
    // early.
    prog.Measurements.Show();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), measurements.window());
    prog.Measurements.Hide();
    prog.FFT_Measurements.Hide();
}

TEST(AuxWindowsAccess, FocusArrivesOnTheSelectedOption) {
    guiTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    FormView view(prog.FFTSetupPanel);
    prog.FFTSetupPanel.Show();
    // focusWidget gives the child that holds or would receive this window's focus, even if the
    // window is not active. The cast gives nullptr when there is none or when it is not a radio
    // button.
    auto* focused = qobject_cast<QRadioButton*>(view.window()->focusWidget());
    ASSERT_NE(focused, nullptr) << "the focus starts on an option";
    EXPECT_TRUE(focused->isChecked()) << focused->objectName().toStdString() << " is not the selected option";
    prog.FFTSetupPanel.Hide();
}

TEST(AuxWindowsAccess, ProbeCompensationHasAFocusThatReadsTheInstructions) {
    guiTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    FormView view(prog.ProbeCalibration);
    QAccessibleInterface* close = accessible(view, "CloseButton");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->state().focusable);
    // Checking both the beginning and the end shows that the button's description carries the
    // instructions through to their last words, not just their first line.
    EXPECT_TRUE(close->text(QAccessible::Description).startsWith("Connect probe(s)"));
    EXPECT_TRUE(close->text(QAccessible::Description).endsWith("normal scope mode."));
}

}  // namespace
}  // namespace quarnix::test
