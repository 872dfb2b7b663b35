/*
 * Drives the UI controls through their setters and through calls that stand for the user, then
 * checks the resulting value and how many events or property notices came back. Several scenarios
 * are step tables run by runSteps against one control, whose handler or observer increments a
 * counter shared with the runner. The others log names or properties in order and compare the
 * whole list. Where a form is used it is declared before its controls, so it is destroyed after
 * them. The common rule is that a change is reported once and a repeated value not at all.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/control_array.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"
#include "platform/ui/menu.h"
#include "platform/ui/option_button.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/text_box.h"
#include "platform/ui/timer.h"
#include "platform/ui/up_down.h"

namespace quarnix::ui {
namespace {

// A step of a scenario: an action, then the expected value and the events it raised since the last step.
struct Step {
    std::string what;
    std::function<void()> action;
    int expectedValue;
    int expectedEvents;
};

// The events argument is the very counter that the control's handler increments, so it must be
// passed by reference. Zeroing it before each action makes expectedEvents a count for that step,
// not a running total. The control keeps its state between steps, so reordering a table changes
// what its rows should expect.
void runSteps(const std::vector<Step>& steps, const std::function<int()>& value, int& events) {
    for (const auto& step : steps) {
        events = 0;
        step.action();
        EXPECT_EQ(value(), step.expectedValue) << step.what;
        EXPECT_EQ(events, step.expectedEvents) << step.what;
    }
}

TEST(CheckBox, CodeAndUserChangesRaiseClickOnceAndOnlyOnChange) {
    Form form("F");
    CheckBox box(&form, "Box");
    int clicks = 0;
    box.Click = [&] { ++clicks; };
    runSteps(
        {{"check from code", [&] { box.setValue(1); }, 1, 1},
         {"same value again", [&] { box.setValue(1); }, 1, 0},
         {"user toggles", [&] { box.Toggle(); }, 0, 1},
         {"disabled ignores the user",
          [&] {
              // Disabling raises no Click either: the expected 0 events cover both calls of this
              // step.
              box.setEnabled(false);
              box.Toggle();
          },
          0, 0},
         {"disabled still obeys code", [&] { box.setChecked(true); }, 1, 1}},
        [&] { return box.Value(); }, clicks);
}

TEST(OptionButton, SelectingOneDeselectsItsGroupOnly) {
    Form form("F");
    Frame source(&form, "Source");
    // These three share the frame as parent, which is what makes them one group; no group is named
    // anywhere.
    OptionButton autoOpt(&source, "TriggerAuto"), ch1(&source, "TriggerCH1"), ch2(&source, "TriggerCH2");
    Frame other(&form, "Other");
    OptionButton elsewhere(&other, "Elsewhere");
    elsewhere.setValue(true);
    std::vector<std::string> clicked;
    // The pointer o is captured by value because the loop variable is gone by the time Click runs,
    // while clicked is shared by reference.
    for (OptionButton* o : {&autoOpt, &ch1, &ch2}) o->Click = [&, o] { clicked.push_back(o->Name()); };

    autoOpt.setValue(true);
    ch1.Select();
    ch1.setValue(true);  // already selected: nothing
    // Two entries for three calls: autoOpt losing its selection when ch1 is picked raises no Click
    // of its own.
    EXPECT_EQ(clicked, (std::vector<std::string>{"TriggerAuto", "TriggerCH1"}));
    EXPECT_FALSE(autoOpt.Value());
    EXPECT_TRUE(ch1.Value());
    EXPECT_FALSE(ch2.Value());
    EXPECT_TRUE(elsewhere.Value()) << "another container is another group";
}

TEST(ComboBox, ListIndexSemantics) {
    Form form("F");
    ComboBox list(&form, "AcqAvg");
    int clicks = 0;
    list.Click = [&] { ++clicks; };
    EXPECT_EQ(list.ListIndex(), -1);
    for (const char* item : {"No Avg", "Avg 2", "Avg 5"}) list.AddItem(item);
    EXPECT_EQ(list.ListCount(), 3);
    EXPECT_EQ(list.List(1), "Avg 2");
    // An index past the last item yields empty text instead of failing.
    EXPECT_EQ(list.List(7), "");

    // Each row starts from the index the row before left. The unknown text, for example, leaves
    // index 0 from selecting "a" in place and does not fall back to -1.
    runSteps(
        {{"select from code", [&] { list.setListIndex(2); }, 2, 1},
         {"same index", [&] { list.setListIndex(2); }, 2, 0},
         {"out of range ignored", [&] { list.setListIndex(3); }, 2, 0},
         {"clear resets to -1 silently", [&] { list.Clear(); }, -1, 0},
         {"refill and reselect raises Click",
          [&] {
              // Clear has put the index back to -1, so choosing 2 again is a change and raises
              // Click. Had the old 2 survived, the reselect would count as the same index and stay
              // silent.
              list.AddItem("a");
              list.AddItem("b");
              list.AddItem("c");
              list.setListIndex(2);
          },
          2, 1},
         {"select by text", [&] { list.setText("a"); }, 0, 1},
         {"unknown text selects nothing", [&] { list.setText("zzz"); }, 0, 0},
         {"deselect", [&] { list.setListIndex(-1); }, -1, 1}},
        [&] { return list.ListIndex(); }, clicks);
    EXPECT_EQ(list.Text(), "");
}

TEST(ScrollBar, RangeInEitherOrderClampsAndRaisesChange) {
    Form form("F");
    // A vertical bar whose top end is 10000 and bottom end 0.
    ScrollBar bar(&form, "HorCursorScrollbar1", Orientation::Vertical);
    // Min is the larger number here, so clamping has to work on the numeric bounds: 20000 becomes
    // 10000 and -5 becomes 0.
    bar.setRange(10000, 0);
    bar.setSmallChange(50);
    bar.setLargeChange(250);
    int changes = 0, scrolls = 0;
    bar.Change = [&] { ++changes; };
    bar.Scroll = [&] { ++scrolls; };
    runSteps(
        {{"set inside", [&] { bar.setValue(5000); }, 5000, 1},
         {"clamped above", [&] { bar.setValue(20000); }, 10000, 1},
         {"clamped below", [&] { bar.setValue(-5); }, 0, 1},
         {"same value", [&] { bar.setValue(0); }, 0, 0},
         {"small step moves towards Max (down the bar)",
          [&] {
              // Two Change events: one for the jump to 5000, one for the step of 50 towards Max,
              // which is 0, giving 4950. The large step in the next row goes the other way, 4950 +
              // 250 = 5200.
              bar.setValue(5000);
              bar.StepSmall(+1);
          },
          4950, 2},
         {"large step back towards Min", [&] { bar.StepLarge(-1); }, 5200, 1}},
        [&] { return bar.Value(); }, changes);

    // runSteps leaves the count of its last step behind, so the counter is cleared before the drag
    // is measured.
    changes = 0;
    bar.DragTo(6000);
    bar.DragTo(6100);
    EXPECT_EQ(scrolls, 2);
    EXPECT_EQ(changes, 0) << "no Change while the thumb is dragged";
    // Dragging raises Scroll for each new position; the single Change waits for the release, and
    // the value stays at the last position, 6100.
    bar.EndDrag();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bar.Value(), 6100);

    bar.setRange(0, 1000);
    EXPECT_EQ(bar.Value(), 1000) << "a new range reclamps the value";
}

TEST(UpDown, RangeValueAndArrows) {
    Form form("F");
    UpDown spin(&form, "UpDownGain");
    spin.setRange(0, 6);
    int changes = 0;
    spin.Change = [&] { ++changes; };
    // An arrow press at the limit changes nothing and so raises nothing, while setValue(-3) moves
    // 5 to the lower bound 0 and counts once.
    runSteps(
        {{"set", [&] { spin.setValue(6); }, 6, 1},
         {"up at the top stays", [&] { spin.Up(); }, 6, 0},
         {"down", [&] { spin.Down(); }, 5, 1},
         {"clamped", [&] { spin.setValue(-3); }, 0, 1}},
        [&] { return spin.Value(); }, changes);
}

TEST(TextBox, ChangeOnNewTextAndLockedRefusesTheUser) {
    Form form("F");
    TextBox box(&form, "SerialNumber");
    int changes = 0;
    box.Change = [&] { ++changes; };
    box.setText("123");
    box.setText("123");
    box.setLocked(true);
    box.Type("999");
    EXPECT_EQ(box.Text(), "123");
    // Only the first setText counts: the second repeats the text and the typed 999 is refused.
    EXPECT_EQ(changes, 1);
    box.setText("456");
    EXPECT_EQ(changes, 2) << "code still writes a locked box";
}

TEST(Timer, FiresOnlyWhileEnabledWithAnInterval) {
    Form form("F");
    Timer timer(&form, "FrameTimer");
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    // Four Fire calls give one tick. This one has no interval yet, the second succeeds, the third
    // finds the timer switched off, and the last finds the control disabled although the timer
    // itself is on again. Both switches must therefore be on.
    timer.Fire();
    timer.setInterval(1000);
    timer.Fire();
    timer.setTimerEnabled(false);
    timer.Fire();
    timer.setTimerEnabled(true);
    timer.setEnabled(false);
    timer.Fire();
    EXPECT_EQ(ticks, 1);
}

TEST(ControlArray, IndexedFromOneWithNamesForTheView) {
    Form form("F");
    // The arguments after the name go on to each element, here the orientation. Each array adds
    // two controls to the form, which makes the four children counted below.
    ControlArray<ScrollBar> offset(&form, "Offset", Orientation::Vertical);
    ControlArray<Button> reset(&form, "ResetOffset");
    EXPECT_EQ(offset[1].ObjectName(), "Offset(1)");
    EXPECT_EQ(offset[2].Index(), 2);
    EXPECT_EQ(reset[2].ObjectName(), "ResetOffset(2)");
    EXPECT_EQ(form.Children().size(), 4u);
}

TEST(Properties, ObserversSeeEachChangeOnce) {
    Form form("F");
    Button run(&form, "RunScan");
    std::vector<Property> seen;
    run.AddObserver([&](Control&, Property p) { seen.push_back(p); });
    run.setCaption("Run");
    run.setCaption("Run");
    run.setEnabled(false);
    run.setToolTipText("Starts the acquisition");
    run.setForeColor(Rgb(255, 0, 0));
    run.setBold(true);
    run.setGeometry(10, 20, 300, 400);
    run.setVisible(false);
    // Eight setter calls give seven notices, in call order, because the repeated caption is not
    // reported.
    EXPECT_EQ(seen, (std::vector<Property>{Property::Caption, Property::Enabled, Property::ToolTip, Property::Colors,
                                           Property::Font, Property::Geometry, Property::Visible}));
    int clicks = 0;
    run.Click = [&] { ++clicks; };
    run.Press();
    EXPECT_EQ(clicks, 0) << "a disabled button ignores presses";
}

TEST(ProgressBar, ValueStaysInItsRangeWithoutEvents) {
    Form form("F");
    ProgressBar bar(&form, "LevelCompensationProgress");
    bar.setRange(0, 53);
    int notified = 0;
    // Counts Value notices only, adding 1 or 0, so a notice about another property does not
    // disturb the step counts.
    bar.AddObserver([&](Control&, Property p) { notified += p == Property::Value; });
    runSteps(
        {{"advance", [&] { bar.setValue(bar.Value() + 1); }, 1, 1},
         {"to the maximum", [&] { bar.setValue(bar.Max()); }, 53, 1},
         {"past the maximum", [&] { bar.setValue(60); }, 53, 0},
         {"below the minimum", [&] { bar.setValue(-1); }, 0, 1},
         {"narrower range reclamps",
          [&] {
              // Two Value notices: one for 40, and one when the new upper bound 10 pulls the value
              // down.
              bar.setValue(40);
              bar.setRange(0, 10);
          },
          10, 2}},
        [&] { return bar.Value(); }, notified);
}

// Every appearance setter of every kind reports one change to the view, and nothing when repeated.
TEST(Appearance, EachSetterNotifiesOnceOnChange) {
    Form form("F");
    Frame frame(&form, "Frame");
    Label label(&form, "Label");
    TextBox text(&form, "Text");
    ScrollBar bar(&form, "Bar", Orientation::Vertical);
    StatusBar status(&form, "Status");
    UpDown spin(&form, "Spin");
    Timer timer(&form, "Timer");
    struct Case {
        const char* what;
        std::function<void()> set;
        Property expected;
    };
    // Each row must set something other than the control's current state, or its first call would
    // be silent and the row would fail. A border is therefore switched off and a sunken look
    // switched on. Rows sharing a control touch different settings.
    const std::vector<Case> cases = {
        {"frame border", [&] { frame.setBorder(false); }, Property::Appearance},
        {"label sunken", [&] { label.setSunken(true); }, Property::Appearance},
        {"label alignment", [&] { label.setAlignment(Alignment::Center); }, Property::Appearance},
        {"text alignment", [&] { text.setAlignment(Alignment::Right); }, Property::Appearance},
        {"text border", [&] { text.setBorder(false); }, Property::Appearance},
        {"flat bar", [&] { bar.setFlat(true); }, Property::Appearance},
        {"small change", [&] { bar.setSmallChange(50); }, Property::Range},
        {"large change", [&] { bar.setLargeChange(200); }, Property::Range},
        {"spinner range", [&] { spin.setRange(0, 6); }, Property::Range},
        {"status text", [&] { status.setSimpleText("Ready"); }, Property::Caption},
        {"timer interval", [&] { timer.setInterval(100); }, Property::Value},
        {"timer enabled", [&] { timer.setTimerEnabled(false); }, Property::Value},
        {"back colour", [&] { label.setBackColor(Rgb(255, 192, 192)); }, Property::Colors},
        {"font",
         [&] {
             label.setFont(Font{"Courier New", 48, true, false});
         },
         Property::Font},
    };
    std::vector<Property> seen;
    // The list type is spelled out because pointers to different control classes give no common
    // type to deduce. All seven controls feed one list, so a notice from the wrong control would
    // show up as well.
    for (Control* control : std::initializer_list<Control*>{&frame, &label, &text, &bar, &status, &spin, &timer})
        control->AddObserver([&seen](Control&, Property p) { seen.push_back(p); });
    for (const Case& c : cases) {
        seen.clear();
        c.set();
        // The second, identical call must add nothing, since the list is compared as a whole with
        // a single entry.
        c.set();
        EXPECT_EQ(seen, std::vector<Property>{c.expected}) << c.what;
    }
}

TEST(MenuItem, StateChangesNotifyAndHiddenOrDisabledEntriesRefuse) {
    MenuItem root("");
    MenuItem& entry = root.Add("Probe Compensation");
    int notified = 0, clicks = 0;
    entry.AddObserver([&](MenuItem&) { ++notified; });
    entry.Click = [&] { ++clicks; };
    entry.setEnabled(false);
    entry.setEnabled(false);
    entry.Invoke();
    entry.setEnabled(true);
    entry.setVisible(false);
    entry.Invoke();
    entry.setVisible(true);
    entry.setChecked(true);
    entry.setCaption("Probe Calibration");
    entry.Invoke();
    // The six are disable, enable, hide, show, check and the new caption. The repeated disable
    // adds none, nor do the Invoke calls.
    EXPECT_EQ(notified, 6);
    // Of three Invoke calls, the first meets a disabled entry and the second a hidden one; only
    // the last runs the handler.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(entry.Checked()) << "choosing an entry leaves its check mark to the handler";
    // The lookup follows the changed caption, so code that searches by the old text would no
    // longer find this entry.
    EXPECT_EQ(root.Find("Probe Calibration"), &entry);
}

}  // namespace
}  // namespace quarnix::ui
