// Every way a widget can change reaches the model once, as a click does: Qt's accessibility
// interfaces (what a screen reader drives), the keyboard and the wheel; and the view gives the
// keyboard and the screen reader what they need: names, tab stops, keys of their own, menu keys.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <functional>
#include <vector>

#include "gui_test_app.h"
#include "test_form.h"

namespace quarnix {
namespace {

using test::FormViewTest;
using test::keyClick;

// Gives null for a missing widget or one without an interface. The failed expectation does not
// stop the test, so a caller that must not go on has to check the result itself. Qt owns the
// interface; do not delete it.
QAccessibleInterface* accessible(QWidget* widget) {
    QAccessibleInterface* found = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    EXPECT_NE(found, nullptr);
    return found;
}

// The action must be among those the widget announces, since a screen reader picks from that list.
// A failed ASSERT leaves this helper alone; the calling test goes on.
void doAction(QWidget* widget, const QString& action) {
    QAccessibleInterface* found = accessible(widget);
    ASSERT_NE(found, nullptr);
    ASSERT_NE(found->actionInterface(), nullptr);
    ASSERT_TRUE(found->actionInterface()->actionNames().contains(action)) << action.toStdString();
    found->actionInterface()->doAction(action);
}

// Null also when the widget has an interface but no value to offer.
QAccessibleValueInterface* valueOf(QWidget* widget) {
    QAccessibleInterface* found = accessible(widget);
    return found ? found->valueInterface() : nullptr;
}

// Runs the event loop until the condition holds or a second has passed.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so that a condition met by the last round of events still counts after the
    // time is up.
    return condition();
}

// The angle is in eighths of a degree: 120 is one notch of a common wheel, positive when turned
// away from the user. sendEvent delivers at once, so the model can be checked right after the
// call.
void turnWheel(QWidget* widget, int angle) {
    const QPointF at(widget->rect().center());
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &wheel);
}

TEST_F(FormViewTest, AccessibilityActionsReachTheModelOnce) {
    int run = 0, bold = 0, level = 0, spin = 0, value = 0;
    int coupling[3] = {0, 0, 0};
    form.Run.Click = [&] { ++run; };
    form.Bold.Click = [&] { ++bold; };
    // The index is captured by value because the handlers run after the loop has ended. Coupling
    // counts from 1, so slot 0 of the counters stays unused.
    for (int i = 1; i <= 2; ++i) form.Coupling[i].Click = [&coupling, i] { ++coupling[i]; };
    form.Level.Change = [&] { ++level; };
    form.Spin.Change = [&] { ++spin; };
    form.Value.Change = [&] { ++value; };

    // A press is animated: the click follows a moment later, once.
    doAction(view.widget("Run"), QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitFor([&] { return run > 0; }));
    // One more round of events after the first click, so that a second one would show in the
    // count.
    QCoreApplication::processEvents();
    EXPECT_EQ(run, 1);

    doAction(view.widget("Bold"), QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(form.Bold.Value(), 1);
    EXPECT_EQ(bold, 1);

    // Starts with the other button selected, so that the toggle has to move the selection and
    // clear this one.
    form.Coupling[1].setValue(true);
    doAction(view.widget("Coupling(2)"), QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(form.Coupling[2].Value());
    EXPECT_FALSE(form.Coupling[1].Value());
    EXPECT_FALSE(widget<QRadioButton>("Coupling(1)")->isChecked()) << "one selected, on screen too";
    // Toggling the selected one leaves it selected, as a click on it does.
    doAction(view.widget("Coupling(2)"), QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(form.Coupling[2].Value());
    EXPECT_TRUE(widget<QRadioButton>("Coupling(2)")->isChecked());
    // Two toggles but one click: the second changed nothing and must not be reported.
    EXPECT_EQ(coupling[2], 1);

    // The bar runs from 10000 at the top to 0: the screen reader deals in the model's own numbers.
    QAccessibleValueInterface* levelValue = valueOf(view.widget("Level"));
    ASSERT_NE(levelValue, nullptr);
    EXPECT_EQ(levelValue->currentValue().toInt(), 5000);
    // Writing through the interface must raise Change once, as the count below shows; reading the
    // value, the text and the limits must add nothing to it.
    levelValue->setCurrentValue(7000);
    EXPECT_EQ(form.Level.Value(), 7000);
    EXPECT_EQ(levelValue->currentValue().toInt(), 7000);
    EXPECT_EQ(accessible(view.widget("Level"))->text(QAccessible::Value), "7000");
    EXPECT_EQ(levelValue->minimumValue().toInt(), 0);
    EXPECT_EQ(levelValue->maximumValue().toInt(), 10000);
    EXPECT_EQ(level, 1);

    // From 0 the steps lead to 1, 2 and back to 1. With the direct jump to 5 that makes the four
    // changes counted below.
    doAction(view.widget("Spin"), QAccessibleActionInterface::increaseAction());
    doAction(view.widget("Spin"), QAccessibleActionInterface::increaseAction());
    doAction(view.widget("Spin"), QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(form.Spin.Value(), 1);
    ASSERT_NE(valueOf(view.widget("Spin")), nullptr);
    valueOf(view.widget("Spin"))->setCurrentValue(5);
    EXPECT_EQ(form.Spin.Value(), 5);
    EXPECT_EQ(valueOf(view.widget("Spin"))->maximumValue().toInt(), 10);
    EXPECT_EQ(accessible(view.widget("Spin"))->role(), QAccessible::SpinBox);
    EXPECT_EQ(spin, 4);

    QAccessibleInterface* text = accessible(view.widget("Value"));
    ASSERT_NE(text->editableTextInterface(), nullptr);
    text->editableTextInterface()->insertText(0, "12");
    EXPECT_EQ(form.Value.Text(), "12");
    // Replacing both characters of "12" must arrive as a single change, not as a deletion followed
    // by an insertion. Insert, replace and setText thus add up to three.
    text->editableTextInterface()->replaceText(0, 2, "3.5");
    EXPECT_EQ(form.Value.Text(), "3.5");
    text->setText(QAccessible::Value, "0.25");
    EXPECT_EQ(form.Value.Text(), "0.25");
    EXPECT_EQ(text->textInterface()->text(0, text->textInterface()->characterCount()), "0.25");
    EXPECT_EQ(value, 3);
}

TEST_F(FormViewTest, AccessibilityActionsRespectDisabledAndLocked) {
    // One counter serves all three controls, because none of them may report anything while
    // disabled.
    int events = 0;
    form.Bold.Click = [&] { ++events; };
    form.Level.Change = [&] { ++events; };
    form.Spin.Change = [&] { ++events; };
    form.Bold.setEnabled(false);
    form.Level.setEnabled(false);
    form.Spin.setEnabled(false);
    // Called directly and not through doAction, which insists that the action is announced; a
    // disabled widget need not announce it.
    accessible(view.widget("Bold"))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    valueOf(view.widget("Level"))->setCurrentValue(100);
    accessible(view.widget("Spin"))->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    valueOf(view.widget("Spin"))->setCurrentValue(3);
    EXPECT_EQ(form.Bold.Value(), 0);
    EXPECT_FALSE(widget<QCheckBox>("Bold")->isChecked());
    EXPECT_EQ(form.Level.Value(), 5000);
    EXPECT_EQ(form.Spin.Value(), 0);
    EXPECT_EQ(events, 0);

    // A locked box refuses the screen reader's text as it refuses typing; the box shows the model's.
    form.Value.setText("1.0");
    form.Value.setLocked(true);
    accessible(view.widget("Value"))->setText(QAccessible::Value, "9");
    // Model and widget are both checked: a refused text left standing in the box would make the
    // two disagree.
    EXPECT_EQ(form.Value.Text(), "1.0");
    EXPECT_EQ(widget<QLineEdit>("Value")->text(), "1.0");
}

TEST_F(FormViewTest, KeysAndWheelReachTheModelOnce) {
    int level = 0, position = 0, spin = 0, bold = 0, gain = 0, coupling = 0;
    form.Level.Change = [&] { ++level; };
    form.Position.Change = [&] { ++position; };
    form.Spin.Change = [&] { ++spin; };
    form.Bold.Click = [&] { ++bold; };
    form.Gain.Click = [&] { ++gain; };
    form.Coupling[2].Click = [&] { ++coupling; };
    // Without a tab stop, a keyboard user could not reach these controls to use the keys tested
    // below.
    for (const char* name : {"Level", "Position", "Spin"})
        EXPECT_TRUE(view.widget(name)->focusPolicy() & Qt::TabFocus) << name;

    // Up moves the thumb up, towards the bar's top end (10000), by the small change; Page Down by
    // the large change the other way. Across, Right moves right and Page Down a page rightwards.
    QWidget* bar = view.widget("Level");
    // The small change is 100 and the large one 1000: 5000 goes to 5100, then to 4100.
    keyClick(bar, Qt::Key_Up);
    EXPECT_EQ(form.Level.Value(), 5100);
    keyClick(bar, Qt::Key_PageDown);
    EXPECT_EQ(form.Level.Value(), 4100);
    turnWheel(bar, 120);
    // Just the direction is checked, since the distance per notch can depend on the system's
    // scroll setting.
    EXPECT_GT(form.Level.Value(), 4100) << "the wheel turned up moves the thumb up";
    EXPECT_EQ(level, 3);

    QWidget* across = view.widget("Position");
    // Small change 10, large change 200: 0, 10, 210, 200, then Page Up back to 0 and End to 600.
    // Page Up has no value check of its own, but without its change the count would be 4 and not
    // 5.
    keyClick(across, Qt::Key_Right);
    EXPECT_EQ(form.Position.Value(), 10);
    keyClick(across, Qt::Key_PageDown);
    EXPECT_EQ(form.Position.Value(), 210);
    keyClick(across, Qt::Key_Left);
    EXPECT_EQ(form.Position.Value(), 200);
    keyClick(across, Qt::Key_PageUp);
    keyClick(across, Qt::Key_End);
    EXPECT_EQ(form.Position.Value(), 600);
    EXPECT_EQ(position, 5);

    QWidget* spinner = view.widget("Spin");
    keyClick(spinner, Qt::Key_Up);
    keyClick(spinner, Qt::Key_Up);
    keyClick(spinner, Qt::Key_Down);
    // 60 is half a notch. The keys leave the value at 1; the first half must be remembered without
    // a change and the second completes the step to 2. Three keys and one full notch give the four
    // changes.
    turnWheel(spinner, 60);
    turnWheel(spinner, 60);
    EXPECT_EQ(form.Spin.Value(), 2) << "two half notches make one step";
    EXPECT_EQ(spin, 4);

    keyClick(view.widget("Bold"), Qt::Key_Space, " ");
    EXPECT_EQ(form.Bold.Value(), 1);
    keyClick(view.widget("Coupling(2)"), Qt::Key_Space, " ");
    EXPECT_TRUE(form.Coupling[2].Value());
    // The list starts with nothing selected, index -1. Two Down keys lead to 0 and 1, and the
    // wheel turned towards the user goes on to 2, with one Click for each move.
    keyClick(view.widget("Gain"), Qt::Key_Down);
    keyClick(view.widget("Gain"), Qt::Key_Down);
    turnWheel(view.widget("Gain"), -120);
    EXPECT_EQ(form.Gain.ListIndex(), 2);
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(coupling, 1);
    EXPECT_EQ(gain, 3);
}

TEST_F(FormViewTest, OwnAccessibleNameGoesBeforeCaptionAndLabel) {
    form.Run.setAccessibleName("Start the acquisition");
    EXPECT_EQ(widget<QPushButton>("Run")->accessibleName(), "Start the acquisition");
    EXPECT_EQ(widget<QPushButton>("Run")->text(), "&Run") << "the caption on screen stays";
    // The caption changes after the name was set, to show that updating the caption does not
    // overwrite the name.
    form.Run.setCaption("Go");
    EXPECT_EQ(accessible(view.widget("Run"))->text(QAccessible::Name), "Start the acquisition");

    form.Gain.setAccessibleName("Gain list");
    // GainLabel's new caption must not replace the name given to the list itself.
    form.GainLabel.setCaption("Range:");
    form.Gain.setListIndex(1);
    EXPECT_EQ(accessible(view.widget("Gain"))->text(QAccessible::Name), "Gain list");
    EXPECT_EQ(accessible(view.widget("Gain"))->text(QAccessible::Value), "2 V") << "the item is the value";
    form.Level.setAccessibleName("Trigger level");
    EXPECT_EQ(accessible(view.widget("Level"))->text(QAccessible::Name), "Trigger level");
    form.Spin.setAccessibleName("Gain up/down");
    EXPECT_EQ(accessible(view.widget("Spin"))->text(QAccessible::Name), "Gain up/down");
    // A read-out's name is its text, emptied too.
    form.Readout.setCaption("");
    EXPECT_EQ(accessible(view.widget("Readout"))->text(QAccessible::Name), "");
}

TEST_F(FormViewTest, ButtonKeyIsShownInItsToolTip) {
    // Key and tip text are set separately, and the tool tip is put together again when either
    // changes: a new text keeps the "(F5)", and an empty key removes it.
    form.Run.setShortcut("F5");
    auto* run = widget<QPushButton>("Run");
    EXPECT_EQ(run->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(run->toolTip(), "Starts the acquisition (F5)");
    EXPECT_EQ(run->accessibleDescription(), "Starts the acquisition (F5)");
    form.Run.setToolTipText("Starts");
    EXPECT_EQ(run->toolTip(), "Starts (F5)");
    form.Run.setShortcut("");
    EXPECT_EQ(run->toolTip(), "Starts");
}

// The widgets Tab visits from the focused one until it comes round again.
std::vector<std::string> tabWalk(QWidget& window) {
    std::vector<std::string> visited;
    // The walk starts wherever the focus is; with no focused widget the result is empty.
    QWidget* first = QApplication::focusWidget();
    if (!first) return visited;
    QWidget* current = first;
    do {
        visited.push_back(current->objectName().toStdString());
        keyClick(current, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        // Ends the walk when Tab does not move the focus, or moves it out of this window. The
        // limit of 200 stops a cycle that never returns to the first widget.
        if (next == current || !next || next->window() != &window) break;
        current = next;
    } while (current != first && visited.size() < 200);
    return visited;
}

TEST(FormViewTabOrder, TabFollowsTheFormsOrderAndFocusStartsAtItsFirst) {
    test::guiTestApp();
    test::TestForm form;
    // The order is given before the view is built. Controls not named here come after these three.
    form.setTabOrder({&form.Level, &form.Spin, &form.Run});
    FormView view(form);
    form.Show();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // window is activated and the focus waited for before the walk.
    view.window()->activateWindow();
    QApplication::setActiveWindow(view.window());
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == view.widget("Level"); }));
    // The rest follow in the order they were declared; hidden, disabled and plain widgets are skipped.
    form.Bold.setEnabled(false);
    // Bold is missing because it was disabled just above.
    const std::vector<std::string> expected{"Level", "Spin",  "Run",       "Coupling(1)", "Coupling(2)",
                                            "Gain",  "Value", "FlatLevel", "Position"};
    EXPECT_EQ(tabWalk(*view.window()), expected);
}

TEST(FormViewMenus, EntriesWithoutAnAccessKeyGetAFreeOne) {
    test::guiTestApp();
    ui::Form form("Menus");
    ui::MenuItem& file = form.MenuBar().Add("File");
    // This entry brings its own key, so L is taken before any key is handed out in this menu.
    file.Add("&Load Setup");
    ui::MenuItem& save = file.Add("Save Setup As");
    ui::MenuItem& wizard = file.Add("Setup Wizard");
    file.AddSeparator();
    file.Add("Exit");
    file.Add("Export Data");
    form.MenuBar().Add("&Help").Add("About");
    FormView view(form);

    // Looks an entry up by its captions without the ampersand and gives the text on screen, which
    // includes the key chosen for it. A wrong path gives "(none)" and not a crash.
    auto shown = [&](const char* path) {
        QAction* action = view.menuAction(path);
        return action ? action->text().toStdString() : std::string("(none)");
    };
    EXPECT_EQ(shown("File"), "&File");
    EXPECT_EQ(shown("File/Load Setup"), "&Load Setup");
    EXPECT_EQ(shown("File/Save Setup As"), "&Save Setup As");
    EXPECT_EQ(shown("File/Setup Wizard"), "Setup &Wizard") << "S is taken, the next word's initial is free";
    EXPECT_EQ(shown("File/Exit"), "&Exit");
    // Exit, added earlier, has taken E, so the initial of the second word is used. Keys need to
    // differ within one menu only: About may have A whatever the File menu uses.
    EXPECT_EQ(shown("File/Export Data"), "Export &Data");
    EXPECT_EQ(shown("Help/About"), "&About");
    EXPECT_EQ(save.Caption(), "Save Setup As") << "the program's caption stays as it set it";

    // The path follows the new caption, and a key is chosen again: S still belongs to Save Setup
    // As, so Save All gets A. The entry that held S must keep it.
    wizard.setCaption("Save All");
    EXPECT_EQ(shown("File/Save All"), "Save &All");
    EXPECT_EQ(shown("File/Save Setup As"), "&Save Setup As");
}

}  // namespace
}  // namespace quarnix
