#include "calibration/probe_calibration.h"

#include "program.h"

namespace quarnix {

ProbeCalibration::ProbeCalibration(Program& prog) : ui::Form("ProbeCalibration"), m_prog(prog) { setCaption("Probe Compensation"); }

}  // namespace quarnix
