/*
 * Supplies a form filled with controls and a googletest fixture that shows it through a FormView,
 * so a test can fetch the widget behind a control by its name. The controls are members of
 * TestForm, each built with its parent and name, and the constructor body then gives them
 * captions, places and ranges. Suite set-up calls guiTestApp before a fixture is built, because Qt
 * widgets need an application object first.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gui_test_app.h"
#include "platform/qt/form_view.h"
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

namespace quarnix::test {

// Check and option buttons take clicks on their indicator and text, not on the empty rest.
inline void clickIndicator(QWidget* button) { mouseClick(button, QPoint(6, button->height() / 2)); }

// A small window with one control of each kind, declared like the program's windows.
struct TestForm : ui::Form {
    TestForm() : ui::Form("TestForm") {
        setCaption("Test Window");
        setSize(6000, 5000);
        Run.setCaption("&Run");
        Run.setGeometry(120, 120, 1000, 375);
        Run.setToolTipText("Starts the acquisition");
        Bold.setCaption("bold");
        Bold.setGeometry(1200, 120, 1200, 255);
        Group.setCaption("Coupling");
        Group.setGeometry(120, 600, 2400, 1200);
        // Indexes start at 1, so the offset uses i - 1: DC sits at 240 and AC at 240 + 360 = 600.
        for (int i = 1; i <= 2; ++i) {
            Coupling[i].setCaption(i == 1 ? "DC" : "AC");
            Coupling[i].setGeometry(120, 240 + 360 * (i - 1), 1500, 255);
        }
        GainLabel.setCaption("Gain:");
        GainLabel.setGeometry(120, 2000, 600, 255);
        Gain.setGeometry(800, 1960, 1400, 315);
        for (const char* item : {"1 V", "2 V", "5 V"}) Gain.AddItem(item);
        Level.setGeometry(3000, 120, 255, 3000);
        // The high end is passed first, unlike the ranges of Spin, Progress and Position, which
        // rise from 0. The 5000 set below is the midpoint.
        Level.setRange(10000, 0);
        Level.setSmallChange(100);
        Level.setLargeChange(1000);
        Level.setValue(5000);
        Spin.setGeometry(3400, 120, 255, 375);
        Spin.setRange(0, 10);
        Value.setGeometry(800, 2400, 1400, 315);
        Readout.setGeometry(800, 2800, 1400, 315);
        Readout.setSunken(true);
        Readout.setCaption("1.00 V");
        Plot.setGeometry(3800, 600, 1500, 1500);
        Cursor.setGeometry(0, 300, 1500, 15);
        Status.setSimpleText("Ready");
        Progress.setGeometry(120, 3300, 2400, 255);
        Progress.setRange(0, 53);
        FlatLevel.setGeometry(3400, 2200, 255, 1800);
        FlatLevel.setRange(10000, 0);
        FlatLevel.setValue(5000);
        FlatLevel.setFlat(true);
        Position.setGeometry(120, 3700, 2400, 255);
        Position.setRange(0, 600);
        Position.setSmallChange(10);
        Position.setLargeChange(200);
        ui::MenuItem& file = MenuBar().Add("&File");
        file.Add("&Load Setup", "Ctrl+L");
        file.AddSeparator();
        file.Add("E&xit", "Ctrl+Q");
    }

    // Members are constructed in declaration order, before the constructor body runs. Group must
    // stay ahead of Coupling and Plot ahead of Cursor, because the later ones take the earlier
    // ones as parents.
    ui::Button Run{this, "Run"};
    ui::CheckBox Bold{this, "Bold"};
    ui::Frame Group{this, "Group"};
    ui::ControlArray<ui::OptionButton> Coupling{&Group, "Coupling"};
    ui::Label GainLabel{this, "GainLabel"};
    ui::ComboBox Gain{this, "Gain"};
    ui::ScrollBar Level{this, "Level", ui::Orientation::Vertical};
    ui::UpDown Spin{this, "Spin"};
    ui::TextBox Value{this, "Value"};
    ui::Label Readout{this, "Readout"};
    ui::PictureBox Plot{this, "Plot"};
    ui::LineOverlay Cursor{&Plot, "Cursor"};
    ui::StatusBar Status{this, "Status"};
    ui::Timer Tick{this, "Tick"};
    ui::ProgressBar Progress{this, "Progress"};
    ui::ScrollBar FlatLevel{this, "FlatLevel", ui::Orientation::Vertical};
    ui::ScrollBar Position{this, "Position", ui::Orientation::Horizontal};
};

// googletest builds a new fixture for each test, so changes to the form or view do not carry over
// to the next one.
class FormViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::guiTestApp(); }

    // Returns null both when the name is unknown and when the widget is not a W. EXPECT records
    // the failure but does not stop the test, since ASSERT cannot be used in a function that
    // returns a value, so a caller can still receive the null.
    template <typename W>
    W* widget(const std::string& name) {
        auto* found = qobject_cast<W*>(view.widget(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The form must be declared before the view, which is constructed from it and destroyed ahead
    // of it.
    TestForm form;
    FormView view{form};
};

}  // namespace quarnix::test
