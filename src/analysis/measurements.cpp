#include "analysis/measurements.h"

#include "program.h"

namespace quarnix {

Measurements::Measurements(Program& prog) : ui::Form("Measurements"), m_prog(prog) { setCaption("Measurements"); }

}  // namespace quarnix
