/*
 * Checks that a form model and the Qt widgets FormView builds for it stay in step, in both
 * directions. One group of tests sets properties on `form` and reads the widgets, found through
 * `view` by their model names; another acts on the widgets and reads the model and the counts kept
 * by its handlers. The counts matter as much as the values, because a widget updated from the
 * model could echo the change back as a second event. Synthetic mouse and key events are sent
 * directly, so their handlers have run when the helper returns; the timer test and the modal test
 * depend on events being processed as well.
 */
#include "platform/qt/form_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "gui_test_app.h"
#include "platform/qt/qt_event_queue.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/control_array.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"
#include "platform/ui/line_overlay.h"
#include "platform/ui/option_button.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/text_box.h"
#include "platform/ui/timer.h"
#include "platform/ui/up_down.h"
#include "test_form.h"

namespace quarnix {
namespace {

using test::clickIndicator;
using test::FormViewTest;
using test::mouseClick;
using test::TestForm;

TEST_F(FormViewTest, WidgetsCarryNamesCaptionsAndToolTips) {
    auto* run = widget<QPushButton>("Run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->objectName(), "Run");
    // The ampersand marks the shortcut letter. It stays in the button's text, but the accessible
    // name below is expected without it.
    EXPECT_EQ(run->text(), "&Run");
    EXPECT_EQ(run->accessibleName(), "Run");
    EXPECT_EQ(run->accessibleDescription(), "Starts the acquisition");
    EXPECT_EQ(run->toolTip(), "Starts the acquisition");
    EXPECT_EQ(widget<QRadioButton>("Coupling(2)")->text(), "AC");
    EXPECT_EQ(widget<QGroupBox>("Group")->title(), "Coupling");
    // A list without a caption is named by the label to its left.
    EXPECT_EQ(widget<QComboBox>("Gain")->accessibleName(), "Gain:");
    // The view already exists here, so the list's accessible name has to follow later caption
    // changes of its label, not just the caption at construction.
    form.GainLabel.setCaption("Range:");
    EXPECT_EQ(widget<QComboBox>("Gain")->accessibleName(), "Range:");
    // The form's own name resolves to the top-level window, so one lookup serves both the form and
    // its controls.
    EXPECT_EQ(view.widget("TestForm"), view.window());
    EXPECT_EQ(view.window()->windowTitle(), "Test Window");
}

TEST_F(FormViewTest, GeometryIsTwipsInLogicalPixels) {
    // 15 twips a pixel at the offscreen screen's 96 dpi; children sit relative to their frame.
    EXPECT_EQ(widget<QPushButton>("Run")->geometry(), QRect(8, 8, 67, 25));
    EXPECT_EQ(widget<QRadioButton>("Coupling(2)")->geometry(), QRect(8, 40, 100, 17));
    // 1500 / 15 = 100 and 300 / 15 = 20 pixels.
    form.Run.Move(1500, 300);
    EXPECT_EQ(widget<QPushButton>("Run")->pos(), QPoint(100, 20));
    // The form's size holds the menu and status bars around the client area.
    EXPECT_EQ(view.window()->size(), QSize(400, 333));
    // The bars' heights depend on the style, so this only requires that they take more than 20 of
    // the 333 pixels.
    EXPECT_LT(view.window()->centralWidget()->height(), 333 - 20);
}

TEST_F(FormViewTest, ModelChangesShowInTheWidgets) {
    // Each change from code raises its event once: the widget's update does not echo back.
    int events = 0;
    form.Bold.Click = [&] { ++events; };
    form.Gain.Click = [&] { ++events; };
    form.Level.Change = [&] { ++events; };
    form.Value.Change = [&] { ++events; };
    form.Run.setCaption("Stop");
    form.Bold.setValue(1);
    form.Gain.setListIndex(2);
    form.Level.setValue(2000);
    form.Run.setEnabled(false);
    form.Readout.setVisible(false);
    form.Value.setText("12.5");
    form.Value.setLocked(true);
    form.Status.setSimpleText("Triggered");
    EXPECT_EQ(widget<QPushButton>("Run")->text(), "Stop");
    EXPECT_FALSE(widget<QPushButton>("Run")->isEnabled());
    EXPECT_TRUE(widget<QCheckBox>("Bold")->isChecked());
    EXPECT_EQ(widget<QComboBox>("Gain")->currentText(), "5 V");
    EXPECT_TRUE(widget<QLabel>("Readout")->isHidden());
    EXPECT_EQ(widget<QLineEdit>("Value")->text(), "12.5");
    EXPECT_TRUE(widget<QLineEdit>("Value")->isReadOnly());
    EXPECT_EQ(view.widget("Status")->findChild<QLabel*>("SimpleText")->text(), "Triggered");
    EXPECT_EQ(widget<QScrollBar>("Level")->value(), 8000) << "mirrored: top end 10000";
    // One event each from Bold, Gain, Level and Value. An echo from a widget would push the count
    // past four.
    EXPECT_EQ(events, 4);

    form.Progress.setValue(20);
    EXPECT_EQ(widget<QProgressBar>("Progress")->maximum(), 53);
    EXPECT_EQ(widget<QProgressBar>("Progress")->value(), 20);
    form.Progress.setRange(0, 10);
    EXPECT_EQ(widget<QProgressBar>("Progress")->value(), 10) << "the value is clamped into a narrower range";

    // Alignment, border and locking are changed on an existing line edit, so the view must apply
    // them live. The alignment is masked because Qt keeps horizontal and vertical flags in one
    // value.
    form.Value.setAlignment(ui::Alignment::Right);
    form.Value.setBorder(false);
    EXPECT_TRUE(widget<QLineEdit>("Value")->alignment() & Qt::AlignRight);
    EXPECT_FALSE(widget<QLineEdit>("Value")->hasFrame());

    // Qt by itself selects the first item added to an empty combo box. The model has no selection
    // after Clear, so the widget must stay at -1.
    form.Gain.Clear();
    form.Gain.AddItem("10 V");
    EXPECT_EQ(widget<QComboBox>("Gain")->count(), 1);
    EXPECT_EQ(widget<QComboBox>("Gain")->currentIndex(), -1);
}

TEST_F(FormViewTest, UserActionsRaiseTheModelsEventOnce) {
    // Setting the focus further down takes effect only in a visible window.
    view.window()->show();
    int runClicks = 0, boldClicks = 0, gainClicks = 0, valueChanges = 0;
    form.Run.Click = [&] { ++runClicks; };
    form.Bold.Click = [&] { ++boldClicks; };
    form.Gain.Click = [&] { ++gainClicks; };
    form.Value.Change = [&] { ++valueChanges; };

    mouseClick(widget<QPushButton>("Run"));
    clickIndicator(widget<QCheckBox>("Bold"));
    // Nothing is selected at first, so one Down lands on entry 0 and counts as one click.
    test::keyClick(widget<QComboBox>("Gain"), Qt::Key_Down);
    widget<QLineEdit>("Value")->setFocus();
    test::keyClicks(widget<QLineEdit>("Value"), "42");

    EXPECT_EQ(runClicks, 1);
    EXPECT_EQ(boldClicks, 1);
    EXPECT_EQ(form.Bold.Value(), 1);
    EXPECT_EQ(gainClicks, 1);
    EXPECT_EQ(form.Gain.ListIndex(), 0);
    // Change follows each keystroke, not the finished entry: "4" and then "42" make two.
    EXPECT_EQ(valueChanges, 2);
    EXPECT_EQ(form.Value.Text(), "42");
}

TEST_F(FormViewTest, TextBoxReportsLostFocusAndRefusesTypingWhileLocked) {
    view.window()->show();
    int lostFocus = 0;
    form.Value.LostFocus = [&] { ++lostFocus; };
    auto* edit = widget<QLineEdit>("Value");
    edit->setFocus();
    // The focus-out event is made by hand, so the check doesn't depend on another window or widget
    // really taking the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
    EXPECT_EQ(lostFocus, 1);

    // Locked blocks the user's keys, not the text already set from code. Model and widget are both
    // checked, since the widget alone could have taken the "9".
    form.Value.setText("1.0");
    form.Value.setLocked(true);
    test::keyClicks(edit, "9");
    EXPECT_EQ(form.Value.Text(), "1.0");
    EXPECT_EQ(edit->text(), "1.0");
}

TEST_F(FormViewTest, HandlerThatRevertsAValueWins) {
    // A handler that refuses the user's choice: the widget shows the model's value, not Qt's.
    int clicks = 0;
    // The user's click sets the value to 1 and raises Click. Setting it back to 0 is a change too,
    // so Click is raised again from inside the handler; that inner call finds the value already 0
    // and raises nothing more, which ends the recursion at two.
    form.Bold.Click = [&] {
        ++clicks;
        form.Bold.setValue(0);
    };
    clickIndicator(widget<QCheckBox>("Bold"));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(form.Bold.Value(), 0);
    EXPECT_FALSE(widget<QCheckBox>("Bold")->isChecked());
}

TEST_F(FormViewTest, OptionButtonsStayExclusiveThroughTheView) {
    // Sized three so that the control array's indexes 1 and 2 can be used directly; element 0
    // stays unused. The handlers copy `i`, as they run after the loop variable is gone.
    int clicks[3] = {0, 0, 0};
    for (int i = 1; i <= 2; ++i) form.Coupling[i].Click = [&clicks, i] { ++clicks[i]; };
    form.Coupling[1].setValue(true);
    clickIndicator(widget<QRadioButton>("Coupling(2)"));
    EXPECT_FALSE(widget<QRadioButton>("Coupling(1)")->isChecked());
    EXPECT_TRUE(widget<QRadioButton>("Coupling(2)")->isChecked());
    EXPECT_EQ(clicks[2], 1);
    // Clicking the selected one again leaves it selected and raises nothing.
    clickIndicator(widget<QRadioButton>("Coupling(2)"));
    EXPECT_TRUE(widget<QRadioButton>("Coupling(2)")->isChecked());
    EXPECT_EQ(clicks[2], 1);
    // Being selected from code and then losing the selection to button 2 raise one Click between
    // them, not two.
    EXPECT_EQ(clicks[1], 1);
}

TEST_F(FormViewTest, InvertedScrollBarMapsBothWays) {
    auto* bar = widget<QScrollBar>("Level");
    ASSERT_NE(bar, nullptr);
    int changes = 0, scrolls = 0;
    form.Level.Change = [&] { ++changes; };
    form.Level.Scroll = [&] { ++scrolls; };
    // Top end 10000, bottom 0: the Qt bar runs 0..10000 top to bottom, mirrored.
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 10000);
    EXPECT_EQ(bar->value(), 5000);
    // The widget's value is 10000 minus the model's: 10000 - 8000 = 2000.
    form.Level.setValue(8000);
    EXPECT_EQ(bar->value(), 2000);
    EXPECT_EQ(changes, 1);

    // The down arrow moves towards the bottom end, 0.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(form.Level.Value(), 7900);
    // The line step took the bar from 2000 to 2100, so the model fell by 100 to 7900. A page up
    // takes the bar back by 1000 to 1100, and the model rises to 8900.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(form.Level.Value(), 8900);
    EXPECT_EQ(bar->value(), 1100);
    EXPECT_EQ(changes, 3);

    // Automation setting the widget is a set from code.
    bar->setValue(10000);
    EXPECT_EQ(form.Level.Value(), 0);
    EXPECT_EQ(changes, 4);

    // A drag raises Scroll on each move and one Change on release.
    bar->setSliderDown(true);
    bar->setSliderPosition(3000);
    bar->setSliderPosition(2500);
    bar->setSliderDown(false);
    EXPECT_EQ(form.Level.Value(), 7500);
    EXPECT_EQ(scrolls, 2);
    EXPECT_EQ(changes, 5);
}

TEST_F(FormViewTest, UpDownArrowsStepTheValue) {
    int changes = 0;
    form.Spin.Change = [&] { ++changes; };
    QWidget* spin = view.widget("Spin");
    ASSERT_NE(spin, nullptr);
    // The arrows are child buttons of one composite widget, found by object name. Two steps up and
    // one down leave one net step, yet each click raises its own Change.
    mouseClick(spin->findChild<QToolButton*>("Up"));
    mouseClick(spin->findChild<QToolButton*>("Up"));
    mouseClick(spin->findChild<QToolButton*>("Down"));
    EXPECT_EQ(form.Spin.Value(), 1);
    EXPECT_EQ(changes, 3);
}

TEST_F(FormViewTest, MenuCommandsInvokeTheirItems) {
    int exits = 0;
    ui::MenuItem* exit = form.MenuBar().Find("File")->Find("Exit");
    exit->Click = [&] { ++exits; };
    // The path is made of captions without their ampersands: "E&xit" is found as "Exit".
    QAction* action = view.menuAction("File/Exit");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "E&xit");
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    action->trigger();
    EXPECT_EQ(exits, 1);
    exit->setEnabled(false);
    // A disabled item has to refuse even a trigger from code, so the count stays at one.
    action->trigger();
    EXPECT_EQ(exits, 1);
}

TEST_F(FormViewTest, MenuEntriesFollowTheirItemsAtOnce) {
    ui::MenuItem& file = *form.MenuBar().Find("File");
    ui::MenuItem& load = *file.Find("Load Setup");
    QAction* action = view.menuAction("File/Load Setup");
    ASSERT_NE(action, nullptr);
    int loads = 0;
    load.Click = [&] { ++loads; };

    // Greyed without the menu being opened, and its shortcut is off with it.
    load.setEnabled(false);
    EXPECT_FALSE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(loads, 0);
    load.setEnabled(true);
    EXPECT_TRUE(action->isEnabled());

    load.setCaption("&Load Setup...");
    EXPECT_EQ(action->text(), "&Load Setup...");
    // The path follows the new caption, and the same QAction comes back: the entry is updated in
    // place, so pointers to it stay valid.
    EXPECT_EQ(view.menuAction("File/Load Setup..."), action);

    // The handler owns the check mark: choosing the entry does not flip it by itself.
    load.setChecked(true);
    EXPECT_TRUE(action->isChecked());
    action->trigger();
    EXPECT_EQ(loads, 1);
    // A checkable QAction left to itself would have flipped to unchecked on the trigger.
    EXPECT_TRUE(action->isChecked());
    load.setChecked(false);
    EXPECT_FALSE(action->isChecked());

    load.setVisible(false);
    EXPECT_FALSE(action->isVisible());
    // A top-level menu has an action of its own, found by its caption alone.
    QAction* fileMenu = view.menuAction("File");
    ASSERT_NE(fileMenu, nullptr);
    file.setEnabled(false);
    EXPECT_FALSE(fileMenu->isEnabled());
}

TEST_F(FormViewTest, FrameGainsAndLosesItsBorderAfterTheViewExists) {
    auto* group = widget<QGroupBox>("Group");
    ASSERT_NE(group, nullptr);
    // Kept so that the round trip can be compared with the exact original area, whatever margins
    // the style uses.
    const QRect framed = group->contentsRect();
    EXPECT_NE(framed, group->rect());
    form.Group.setBorder(false);
    EXPECT_EQ(group->title(), "");
    EXPECT_EQ(group->contentsRect(), group->rect()) << "no frame line, no title space";
    form.Group.setBorder(true);
    // Removing the border blanks only the widget's title; the model keeps the caption, and it
    // returns with the border.
    EXPECT_EQ(group->title(), "Coupling");
    EXPECT_EQ(group->contentsRect(), framed);
}

// The distinct colours down the middle of a vertical bar, between its arrow buttons.
int coloursDownTheMiddle(QScrollBar& bar) {
    const QImage image = bar.grab().toImage();
    QSet<QRgb> colours;
    // Takes each arrow button to be as tall as the bar is wide and leaves 2 more pixels for edges.
    // A bar 17 wide and 200 high is sampled on rows 19 to 180; one too short for that yields no
    // colours.
    for (int y = bar.width() + 2; y < image.height() - bar.width() - 2; ++y)
        colours.insert(image.pixel(image.width() / 2, y));
    return static_cast<int>(colours.size());
}

TEST_F(FormViewTest, FlatScrollBarIsPlainTrackAndThumb) {
    auto* flat = widget<QScrollBar>("FlatLevel");
    auto* normal = widget<QScrollBar>("Level");
    ASSERT_TRUE(flat && normal);
    view.window()->show();
    EXPECT_EQ(coloursDownTheMiddle(*flat), 2) << "one colour for the track, one for the thumb";
    EXPECT_GT(coloursDownTheMiddle(*normal), 2) << "the desktop's bar has bevels or gradients";
    // Style objects are compared by pointer: the flat bar has one of its own, and switching flat
    // off must give back the very style the other bar uses.
    EXPECT_NE(flat->style(), normal->style());
    // Only the drawing differs: the flat bar steps like any other.
    flat->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(form.FlatLevel.Value(), 4999);
    form.FlatLevel.setFlat(false);
    EXPECT_EQ(flat->style(), normal->style());
}

TEST_F(FormViewTest, PictureBoxReportsTheMouseInTwips) {
    int button = 0;
    double x = 0, y = 0;
    form.Plot.MouseDown = [&](int b, double px, double py) { button = b, x = px, y = py; };
    // The picture box can hand out a surface only once the view has attached one to it.
    ASSERT_NE(form.Plot.GetSurface(), nullptr);
    // Pixel (10, 20) times 15 twips gives (150, 300).
    mouseClick(view.widget("Plot"), QPoint(10, 20), Qt::RightButton);
    EXPECT_EQ(button, ui::kRightButton);
    EXPECT_DOUBLE_EQ(x, 150);
    EXPECT_DOUBLE_EQ(y, 300);
    // The cursor line lies over the picture at its logical position, at least a pixel thick.
    EXPECT_EQ(view.widget("Cursor")->geometry(), QRect(0, 20, 100, 1));
    // As a child of the picture's widget, the line is painted above it and its geometry counts
    // from the picture's corner.
    EXPECT_EQ(view.widget("Cursor")->parentWidget(), view.widget("Plot"));
}

TEST_F(FormViewTest, TimerRunsWhileEnabledWithAnInterval) {
    QTimer* timer = view.timer("Tick");
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    // Setting the interval alone starts the timer, so it was enabled all along and only lacked an
    // interval.
    form.Tick.setInterval(20);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 20);
    int ticks = 0;
    form.Tick.OnTimer = [&] { ++ticks; };
    // The wait ends after 5 seconds, so a timer that never fires fails the test instead of hanging
    // it.
    QElapsedTimer waited;
    waited.start();
    while (ticks == 0 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(ticks, 1);
    form.Tick.setTimerEnabled(false);
    EXPECT_FALSE(timer->isActive());
    // Restarted so that the next check also begins with a running timer: setTimerEnabled(false)
    // and setEnabled(false) must each stop it.
    form.Tick.setTimerEnabled(true);
    EXPECT_TRUE(timer->isActive());
    form.Tick.setEnabled(false);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(FormViewTest, VisibleShowsAndTitleBarCloseAsksTheForm) {
    form.Show();
    EXPECT_TRUE(view.window()->isVisible());
    // The handler reads this by reference, so one handler first refuses and then allows the close.
    // A refused close must leave both the model and the window visible.
    bool refuse = true;
    form.OnQueryUnload = [&](bool& cancel, ui::UnloadMode) { cancel = refuse; };
    view.window()->close();
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(view.window()->isVisible());
    refuse = false;
    view.window()->close();
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(view.window()->isVisible());
}

TEST_F(FormViewTest, FormNotCentredOpensAtItsPosition) {
    ui::Form placed("Placed");
    placed.setCenterOnScreen(false);
    placed.setGeometry(1500, 3000, 3000, 1500);
    // Declared after its form, so the view is destroyed first.
    FormView placedView(placed);
    placed.Show();
    EXPECT_EQ(placedView.window()->pos(), QPoint(100, 200));
    // Moving an open form moves its window at once. The two coordinates trade places, which would
    // expose a mix-up of x and y.
    placed.Move(3000, 1500);
    EXPECT_EQ(placedView.window()->pos(), QPoint(200, 100));
}

TEST_F(FormViewTest, ModalShowReturnsWhenTheFormHides) {
    QtEventQueue queue;
    form.setEventQueue(&queue);
    bool wasModal = false;
    // Scheduled before the modal Show, which doesn't return until the form hides, so the callback
    // runs inside that wait. The modal state is recorded there because the window is hidden again
    // by the time Show returns.
    QTimer::singleShot(10, [&] {
        wasModal = view.window()->windowModality() == Qt::ApplicationModal && view.window()->isVisible();
        mouseClick(widget<QPushButton>("Run"));
    });
    // Set after the callback is scheduled but still in time, as no events are processed before
    // Show. The simulated click on Run lands here, and hiding the form ends the wait.
    form.Run.Click = [&] { form.Hide(); };
    form.Show(true);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(view.window()->isVisible());
}

}  // namespace
}  // namespace quarnix
