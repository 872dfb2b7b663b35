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
}

std::vector<ui::Form*> Program::Forms() {
    return {&StartupScreen, &CommSetupForm, &ConnectionDetailsForm, &frmAbout,    &LevelCompensation, &SignalGen,
            &FFTSetupPanel, &Measurements,  &FFT_Measurements,      &DMM_Display, &ProbeCalibration,  &MainPanel};
}

}  // namespace quarnix
