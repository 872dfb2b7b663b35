#include "link/startup_screen.h"

#include "program.h"

namespace quarnix {

StartupScreen::StartupScreen(Program& prog) : ui::Form("StartupScreen"), m_prog(prog) { setCaption("Quarnix II"); }

}  // namespace quarnix
