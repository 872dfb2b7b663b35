#include "link/comm_setup_form.h"

#include "program.h"

namespace quarnix {

CommSetupForm::CommSetupForm(Program& prog) : ui::Form("CommSetupForm"), m_prog(prog) { setCaption("Comm Setup"); }

}  // namespace quarnix
