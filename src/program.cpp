#include "program.h"

namespace quarnix {

Program::Program(const Platform& platform)
    : Port(platform.port),
      Devices(platform.devices),
      Settings(platform.settings),
      SystemClock(platform.clock),
      Events(platform.events),
      Dlg(platform.dialogs) {
    for (ui::Form* form : {static_cast<ui::Form*>(&StartupScreen), static_cast<ui::Form*>(&CommSetupForm),
                           static_cast<ui::Form*>(&frmAbout), static_cast<ui::Form*>(&LevelCompensation),
                           static_cast<ui::Form*>(&SignalGen), static_cast<ui::Form*>(&FFTSetupPanel),
                           static_cast<ui::Form*>(&Measurements), static_cast<ui::Form*>(&FFT_Measurements),
                           static_cast<ui::Form*>(&DMM_Display), static_cast<ui::Form*>(&ProbeCalibration),
                           static_cast<ui::Form*>(&MainPanel)})
        form->setEventQueue(&Events);
}

}  // namespace quarnix
