#include "display/main_panel.h"

#include "program.h"

namespace quarnix {

MainPanel::MainPanel(Program& prog) : ui::Form("MainPanel"), m_prog(prog) {
    setCaption("Quarnix II");
    setSize(15330, 9495);
    RunScan.setCaption("Run");
    StopScan.setCaption("Stop");
    buildMenus();
}

void MainPanel::Init() {}

}  // namespace quarnix
