#include "about/frm_about.h"

#include "program.h"

namespace quarnix {

frmAbout::frmAbout(Program& prog) : ui::Form("frmAbout"), m_prog(prog) { setCaption("About Quarnix II"); }

}  // namespace quarnix
