#include "program.h"

#include "link/quarnix_startup.h"

namespace quarnix {

Program::Program(const Platform& platform)
    : LoggedDialogs(platform.dialogs, DiagnosticLog),
      Wire(platform.port, platform.clock),
      Port(Wire),
      Devices(platform.devices),
      Settings(platform.settings),
      SystemClock(platform.clock),
      Events(platform.events),
      Dlg(LoggedDialogs),
      Pictures(platform.pictures),
      Archives(platform.archives),
      DataFolder(platform.dataFolder) {
    for (ui::Form* form : Forms()) form->setEventQueue(&Events);
    Link.AddObserver(Journal);
    Measurements.ConnectMainPanel();
    DMM_Display.ConnectMainPanel();
    CommSetupForm.ConnectByHand = [this](const std::string& path) {
        return Quarnix_Startup(*this).ConnectChosen(path);
    };
    for (ui::Form* form : Forms())
        if (form != &MainPanel && form != &StartupScreen) giveMainKeys(*form);
}

// A keyboard user works in whichever window is in front: F5 runs from there, Esc stops a run and,
// with none, closes the window. A modal window only closes: a run started from inside it would
// run inside its wait.
void Program::giveMainKeys(ui::Form& form) {
    form.OnUnusedKey = [this, &form](const std::string& key, bool& handled) {
        if (key == "F5" && !form.Modal() && MainPanel.RunScan.Enabled()) {
            handled = true;
            MainPanel.RunScan.Press();
        } else if (key == "Esc" && !form.Modal() && MainPanel.ScanRunning) {
            handled = true;
            MainPanel.StopScan.Press();
        } else if (key == "Esc") {
            handled = true;
            form.RequestClose();
        }
    };
}

std::vector<ui::Form*> Program::Forms() {
    return {&StartupScreen, &CommSetupForm, &ConnectionDetailsForm, &frmAbout,    &LevelCompensation, &SignalGen,
            &FFTSetupPanel, &Measurements,  &FFT_Measurements,      &DMM_Display, &ProbeCalibration,  &MainPanel};
}

}  // namespace quarnix
