// The main window by keyboard and screen reader: Tab visits the panel as one reads it, every
// control has a name to speak, and the accessibility interface reaches the program's handlers.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../platform/qt/gui_test_app.h"
#include "platform/qt/form_view.h"
#include "program.h"
#include "support/program_rig.h"

namespace quarnix::test {
namespace {

QAccessibleInterface* accessible(FormView& view, const std::string& name) {
    QWidget* widget = view.widget(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

std::string spokenName(FormView& view, const std::string& name) {
    QAccessibleInterface* found = accessible(view, name);
    return found ? found->text(QAccessible::Name).toStdString() : std::string();
}

class MainPanelKeyboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guiTestApp(); }
    void SetUp() override {
        mp.Init();
        mp.Show();
        view.window()->activateWindow();
        QApplication::setActiveWindow(view.window());
        QApplication::processEvents();
    }

    ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    FormView view{mp};
};

TEST_F(MainPanelKeyboard, TabWalksThePanelAsOneReadsItFromRun) {
    // Not connected, the banner's Details comes first: it is what there is to do.
    ASSERT_EQ(QApplication::focusWidget(), view.widget("ConnectionDetails"));
    // With the cursors on, so that their choice and bars can be reached.
    mp.Cursors.setValue(1);
    std::vector<std::string> visited;
    QWidget* current = QApplication::focusWidget();
    do {
        visited.push_back(current->objectName().toStdString());
        keyClick(current, Qt::Key_Tab);
        current = QApplication::focusWidget();
    } while (current && current != view.widget("ConnectionDetails") && visited.size() < 100);
    // Stop waits for a run, "Log to file" for roll mode, the holdoff for its time bases, FFT Setup
    // for the spectrum; the rest are all here, every slider and spinner among them.
    const std::string expected =
        "ConnectionDetails RunScan ClearData RunCont RunSingle AcqAvg UpDownAcqAvg "
        "ResetOffset(1) Offset(1) ResetOffset(2) Offset(2) ResetTriggerLevel TriggerLevel "
        "AmpGain(1) UpDownGain(1) Attenuation(1) Coupling(1) AmpGain(2) UpDownGain(2) Attenuation(2) Coupling(2) "
        "ScopeMode RollMode TimeBase UpDownTimeBase Delay PreTriggerMode "
        "TriggerAuto TriggerCH1 TriggerCH2 TriggerRising TriggerFalling TriggerBoth NoiseReject "
        "ShowChan(1) SaveToRef(1) ShowRef(1) DisplayVectors LinesBold Cursors "
        "ShowChan(2) SaveToRef(2) ShowRef(2) DisplayDots Persistence Cursor(1) Cursor(2) "
        "DisplayLevels ModeXY DoFFT "
        "HorPosFine HorPos ShowFullRecord "
        "VertCursorScrollbar1 VertCursorScrollbar2 HorCursorScrollbar1 HorCursorScrollbar2 ";
    std::string walk;
    for (const std::string& name : visited) walk += name + " ";
    EXPECT_EQ(walk, expected);
}

TEST_F(MainPanelKeyboard, ControlsHaveNamesToSpeakWhileCaptionsStay) {
    const std::pair<const char*, const char*> names[] = {
        {"Offset(1)", "CH1 offset"},
        {"Offset(2)", "CH2 offset"},
        {"TriggerLevel", "Trigger level"},
        {"ResetOffset(1)", "Reset CH1 offset to centre"},
        {"ResetTriggerLevel", "Reset trigger level to centre"},
        {"VertCursorScrollbar1", "Cursor 1 (time)"},
        {"HorCursorScrollbar2", "Cursor 2 (voltage)"},
        {"AmpGain(2)", "CH2 voltage scale"},
        {"UpDownGain(1)", "CH1 voltage scale up/down"},
        {"Delay", "Sweep delay"},
        {"SaveToRef(1)", "Save CH1 to REF1"},
        {"RunScan", "Run"},
        {"DoFFT", "Frequency Spectrum (FFT)"},
    };
    for (const auto& [control, name] : names) EXPECT_EQ(spokenName(view, control), name) << control;
    EXPECT_EQ(qobject_cast<QPushButton*>(view.widget("ResetOffset(1)"))->text(), "X");
    EXPECT_EQ(mp.ResetOffset[1].Caption(), "X");
    mp.PreTriggerMode.setValue(1);
    EXPECT_EQ(spokenName(view, "Delay"), "Trigger position");

    // Run and Stop have keys of their own, named in their tool tips.
    EXPECT_EQ(qobject_cast<QPushButton*>(view.widget("RunScan"))->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(qobject_cast<QPushButton*>(view.widget("StopScan"))->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(view.widget("RunScan")->toolTip(), "Starts the acquisition (F5)");
    EXPECT_EQ(view.widget("StopScan")->toolTip(), "Stops the acquisition (Esc)");
}

TEST_F(MainPanelKeyboard, AccessibilityInterfaceReachesTheHandlers) {
    // The spectrum box starts the spectrum view: its setup button appears.
    accessible(view, "DoFFT")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(mp.DoFFT.Value(), 1);
    EXPECT_TRUE(mp.FFTSetup.Visible());
    accessible(view, "DoFFT")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(mp.DoFFT.Value(), 0);

    // One acquisition mode at a time.
    accessible(view, "RunSingle")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(mp.RunSingle.Value());
    EXPECT_FALSE(mp.RunCont.Value());
    EXPECT_FALSE(view.widget("RunCont")->property("checked").toBool());

    QAccessibleValueInterface* offset = accessible(view, "Offset(1)")->valueInterface();
    ASSERT_NE(offset, nullptr);
    offset->setCurrentValue(12000);
    EXPECT_EQ(mp.Offset[1].Value(), 12000);
    accessible(view, "ResetOffset(1)")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QElapsedTimer waited;
    waited.start();
    while (mp.Offset[1].Value() != 16000 && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(mp.Offset[1].Value(), 16000);

    accessible(view, "TriggerLevel")->valueInterface()->setCurrentValue(700);
    EXPECT_EQ(mp.TriggerLevel.Value(), 700);

    // The horizontal cursor bars run from their top down; the screen reader hears the program's value.
    mp.Cursors.setValue(1);
    mp.HorCursorScrollbar1.setValue(7500);
    QAccessibleValueInterface* cursor = accessible(view, "HorCursorScrollbar1")->valueInterface();
    EXPECT_EQ(cursor->currentValue().toInt(), 7500);
    cursor->setCurrentValue(2500);
    EXPECT_EQ(mp.HorCursorScrollbar1.Value(), 2500);
    // Up moves the thumb, and with it the cursor line, upwards: the value grows.
    keyClick(view.widget("HorCursorScrollbar1"), Qt::Key_Up);
    EXPECT_GT(mp.HorCursorScrollbar1.Value(), 2500);
}

// Runs the event loop until the condition holds or a second of real time has passed: a press through
// the interface is animated, and its click follows a moment later.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

TEST(MainPanelAccess, RunAndStopThroughTheAccessibilityInterface) {
    guiTestApp();
    ProgramRig rig{emulator::InstrumentConfig{}};
    Program& prog = rig.startUp();
    MainPanel& mp = prog.MainPanel;
    FormView view(mp);
    view.widget("RunScan")->setFocus();
    auto press = [&](const char* button) {
        accessible(view, button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    int records = 0;
    // Stop is pressed once the run has shown a few records; the loop's waits yield to this script.
    QWidget* focusDuringRun = nullptr;
    rig.events.PostAfter(200, [&] {
        records = mp.ScanRunning ? 1 : 0;
        focusDuringRun = view.window()->focusWidget();
        press("StopScan");
        waitFor([&] { return !mp.ScanRunning; });
    });
    press("RunScan");
    ASSERT_TRUE(waitFor([&] { return records > 0 && !mp.ScanRunning; }));
    EXPECT_TRUE(mp.RunScan.Enabled());
    EXPECT_FALSE(mp.StopScan.Enabled());
    EXPECT_EQ(focusDuringRun, view.widget("StopScan")) << "the keyboard focus moves on from Run to Stop";
    double low = 1e9, high = -1e9;
    for (int row = 1; row <= 500; ++row) {
        low = std::min(low, prog.TraceData(row, 2));
        high = std::max(high, prog.TraceData(row, 2));
    }
    EXPECT_GT(high - low, 10) << "the emulator's sine is on screen";
}

TEST(LevelCompensationAccess, ConditionBoxesAndTableCellsReachTheWindow) {
    guiTestApp();
    ProgramRig rig;
    Program& prog = rig.prog();
    LevelCompensation& lc = prog.LevelCompensation;
    FormView view(lc);
    auto find = [&](const std::string& name) {
        QWidget* widget = view.widget(name);
        EXPECT_NE(widget, nullptr) << name;
        return QAccessible::queryAccessibleInterface(widget);
    };
    ASSERT_EQ(lc.CH1_DC_x1.Value(), 1);
    EXPECT_EQ(find("CH1_DC_x1")->text(QAccessible::Name), "CH1 DC, 1x");
    find("CH1_DC_x1")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(lc.CH1_DC_x1.Value(), 0) << "the procedure reads the model's box";

    lc.UnlockValues();
    const std::string cell = lc.TableColumn(0)[2].ObjectName();
    EXPECT_EQ(find(cell)->text(QAccessible::Name), "CH1 DAC DC 1x, 3rd from max");
    EXPECT_EQ(find(lc.TableColumn(7)[0].ObjectName())->text(QAccessible::Name), "CH2 DAC DC 1x, max");
    find(cell)->setText(QAccessible::Value, "431");
    EXPECT_EQ(lc.TableColumn(0)[2].Text(), "431") << "a save reads the model's text";
}

QString textOf(FormView& view, const std::string& name) {
    QAccessibleInterface* found = accessible(view, name);
    QAccessibleTextInterface* text = found ? found->textInterface() : nullptr;
    return text ? text->text(0, text->characterCount()) : QString();
}

// What a reader says of a value is the program's text for it: lists their item, sliders and
// spinners their value in volts, seconds or the list's item, a cursor the read-out it changes.
TEST_F(MainPanelKeyboard, ValuesAreReadInTheProgramsUnits) {
    mp.AmpGain[1].setText("0.2 V/div");
    EXPECT_EQ(textOf(view, "AmpGain(1)"), "0.2 V/div");
    EXPECT_EQ(textOf(view, "UpDownGain(1)"), "0.2 V/div");
    EXPECT_EQ(accessible(view, "UpDownGain(1)")->role(), QAccessible::SpinBox);
    EXPECT_EQ(textOf(view, "UpDownTimeBase"), QString::fromStdString(mp.TimeBase.Text()));
    EXPECT_EQ(textOf(view, "Offset(1)"), "+0.00 V");
    mp.Offset[1].setValue(mp.Offset[1].Max());
    EXPECT_TRUE(textOf(view, "Offset(1)").startsWith("-")) << textOf(view, "Offset(1)").toStdString();
    EXPECT_EQ(accessible(view, "Offset(1)")->role(), QAccessible::SpinBox);
    EXPECT_EQ(accessible(view, "TriggerAuto")->role(), QAccessible::RadioButton);

    EXPECT_EQ(accessible(view, "VertCursorScrollbar1")->role(), QAccessible::ScrollBar) << "no value while off";
    mp.Cursors.setValue(1);
    const QString before = textOf(view, "VertCursorScrollbar1");
    EXPECT_TRUE(before.contains(", dt: ") && before.contains(", 1/dt: ")) << before.toStdString();
    accessible(view, "VertCursorScrollbar2")->valueInterface()->setCurrentValue(100);
    EXPECT_NE(textOf(view, "VertCursorScrollbar1"), before) << "moving one cursor changes the other's dt";
    EXPECT_TRUE(textOf(view, "HorCursorScrollbar1").contains(" V, dV: "));
}

}  // namespace
}  // namespace quarnix::test