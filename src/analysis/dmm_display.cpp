#include "analysis/dmm_display.h"

#include "program.h"

namespace quarnix {

DMM_Display::DMM_Display(Program& prog) : ui::Form("DMM_Display"), m_prog(prog) { setCaption("DMM Display"); }

}  // namespace quarnix
