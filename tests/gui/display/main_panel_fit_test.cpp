#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/fit_check.h"
#include "platform/qt/form_view.h"
#include "program.h"
#include "support/program_rig.h"
#include "support/qt/qt_test_app.h"

namespace quarnix::test {
namespace {

// The cursor lines lie on the plot by design; timers and the status line have no widget of their own.
bool leftOut(const ui::Control& control) {
    return control.Kind() == ui::ControlKind::LineOverlay || control.Kind() == ui::ControlKind::Timer ||
           control.Kind() == ui::ControlKind::StatusBar;
}

struct PanelState {
    const char* name;
    std::function<void(MainPanel&)> apply;
};

// The rendered window in the states that show other controls or longer texts: nothing overlaps,
// nothing leaves its group, no caption is cut. The window opens at its designed size where the
// screen has room for it, else as large as the screen allows.
TEST(MainPanelFit, NoWidgetOverlapsAnotherOrCutsItsText) {
    QtTestApp();
    ProgramRig rig;
    MainPanel& mp = rig.prog().MainPanel;
    FormView view(mp);
    mp.Init();
    mp.Show();
    QApplication::processEvents();
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(view.window()->width(), std::min(1022, room.width() - 8));
    // Not connected: the banner's row on top of the designed height, within the screen.
    EXPECT_LE(view.window()->height(), room.height());
    view.window()->resize(1022, 633);

    auto check = [&](const std::string& state) {
        QApplication::processEvents();
        std::vector<std::string> faults;
        CheckFit(view, mp, FitCheck{false, leftOut}, faults);
        for (const std::string& fault : faults) ADD_FAILURE() << state << ": " << fault;
    };
    // Each time base has its own sample-rate, delay and position texts.
    auto everyTimeBase = [&](const std::string& mode) {
        for (int i = 0; i < mp.TimeBase.ListCount(); ++i) {
            mp.TimeBase.setListIndex(i);
            mp.HorPos.setValue(mp.HorPos.Max());
            mp.Delay.setValue(mp.Delay.Max());
            check(mode + " " + mp.TimeBase.List(i));
        }
    };
    const PanelState states[] = {
        {"idle, not connected", [](MainPanel&) {}},
        {"cursors and averaging",
         [](MainPanel& panel) {
             panel.Cursors.setValue(1);
             panel.AcqAvg.setListIndex(6);
         }},
        {"probes 1:10", [](MainPanel& panel) { panel.Attenuation[1].setListIndex(1); }},
        {"spectrum", [](MainPanel& panel) { panel.DoFFT.setValue(1); }},
        {"disconnected, a run to resume, a finding of the doctor",
         [](MainPanel& panel) {
             panel.ConnectionMessage.setCaption(ConnectionStatus::kDisconnectedText);
             panel.ConnectionHint.setCaption("Cannot open /dev/ttyUSB0: permission denied. " +
                                             std::string(ConnectionStatus::kReconnectsByItselfText) + " " +
                                             ConnectionStatus::kRunResumesText);
         }},
    };
    for (const PanelState& state : states) {
        state.apply(mp);
        check(state.name);
    }
    mp.DoFFT.setValue(0);
    everyTimeBase("scope");
    mp.PreTriggerMode.setValue(1);
    everyTimeBase("pre-trigger");
    mp.ShowFullRecord.setValue(1);
    everyTimeBase("full record");
    mp.RollMode.setValue(1);
    everyTimeBase("roll");

    // Connected the banner goes, and with it its row: the window may be its designed size again.
    mp.ShowConnectionBanner(false);
    QApplication::processEvents();
    view.window()->resize(1022, 633);
    check("connected");
    EXPECT_EQ(view.window()->size(), QSize(1022, 633));
}

}  // namespace
}  // namespace quarnix::test
