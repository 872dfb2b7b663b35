#include "calibration/level_compensation.h"

#include "program.h"

namespace quarnix {

LevelCompensation::LevelCompensation(Program& prog) : ui::Form("LevelCompensation"), m_prog(prog) { setCaption("Level and Timing Compensation"); }

}  // namespace quarnix
