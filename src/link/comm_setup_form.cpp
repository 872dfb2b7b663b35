#include "link/comm_setup_form.h"

#include "platform/clock.h"
#include "platform/timing.h"
#include "util/number_format.h"

namespace quarnix {

CommSetupForm::CommSetupForm(const int& comPortNo, Clock& clock)
    : ui::Form("CommSetupForm"), m_comPortNo(comPortNo), m_clock(clock) {
    setCaption("Comm Setup");
    setBorderStyle(ui::BorderStyle::FixedDialog);
    setMinButton(false);
    setShowInTaskbar(false);
    setSize(4500, 2700);
    FramePort.setCaption("Port");
    FramePort.setGeometry(150, 100, 4100, 1300);
    CommAuto.setCaption("Auto");
    CommAuto.setGeometry(150, 300, 1200, 255);
    CommAuto.setValue(true);
    CommManual.setCaption("Manual");
    CommManual.setGeometry(150, 700, 1200, 255);
    CommManual.setEnabled(false);
    for (int n = 1; n <= 20; ++n) CommPort.AddItem("COM" + std::to_string(n));
    CommPort.setGeometry(1500, 660, 1400, 315);
    CommPort.setEnabled(false);
    Connect.setCaption("Connect");
    Connect.setGeometry(3000, 1550, 1250, 400);
    TimerResolution.setGeometry(150, 1600, 2800, 255);
    OnLoad = [this] { showConnection(); };
    // Also at each later opening: a lost link has left the program without its port since.
    OnActivate = [this] { showConnection(); };
    OnQueryUnload = [this](bool& cancel, ui::UnloadMode) {
        cancel = true;
        Hide();
    };
}

void CommSetupForm::showConnection() {
    SelectPort(m_comPortNo);
    const double ms = static_cast<double>(GetTimerResolution(m_clock)) / 10000.0;
    TimerResolution.setCaption("System Timer Resolution: " + FormatFixed(ms, 1) + " ms");
}

void CommSetupForm::SelectPort(int portNo) {
    CommPort.setListIndex(portNo >= 1 && portNo <= CommPort.ListCount() ? portNo - 1 : -1);
}

}  // namespace quarnix
