#include "display/main_panel.h"

#include "program.h"

namespace quarnix {

MainPanel::MainPanel(Program& prog) : ui::Form("MainPanel"), m_prog(prog) { setCaption("Quarnix II"); }

}  // namespace quarnix
