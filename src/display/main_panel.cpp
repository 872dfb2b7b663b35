#include "display/main_panel.h"

#include "program.h"

namespace quarnix {

MainPanel::MainPanel(Program& prog) : ui::Form("MainPanel"), m_prog(prog) {
    setUpControls();
    layOut();
    buildMenus();
    wireEvents();
}

void MainPanel::Init() {}
void MainPanel::wireEvents() {}
void MainPanel::Attenuation_Click(int) {}
void MainPanel::Coupling_Click(int) {}
void MainPanel::AmpGain_Click(int) {}
void MainPanel::UpDownGain_Change(int) {}
void MainPanel::Holdoff_Click() {}
void MainPanel::UpDownHoldoff_Change() {}
void MainPanel::DoFFT_Click() {}
void MainPanel::ModeXY_Click() {}
void MainPanel::Offset_Change(int) {}
void MainPanel::TriggerLevel_Change() {}
void MainPanel::ResetOffset_Click(int) {}
void MainPanel::ResetTriggerLevel_Click() {}
void MainPanel::TriggerBoth_Click() {}
void MainPanel::TriggerRising_Click() {}
void MainPanel::TriggerFalling_Click() {}
void MainPanel::FFTSetup_Click() {}
void MainPanel::MenuLevelCompensation_Click() {}
void MainPanel::MenuProbeCompensation_Click() {}
void MainPanel::sendGainWhenIdle(int) {}
bool MainPanel::measurementWindowVisible() const { return false; }
void MainPanel::clearMeasurements() {}
void MainPanel::setUpControls() {
    setCaption("Quarnix II");
    setSize(15330, 9495);
    RunScan.setCaption("Run");
    StopScan.setCaption("Stop");
}
void MainPanel::layOut() {}

}  // namespace quarnix
