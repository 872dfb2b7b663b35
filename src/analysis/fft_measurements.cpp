#include "analysis/fft_measurements.h"

#include "program.h"

namespace quarnix {

FFT_Measurements::FFT_Measurements(Program& prog) : ui::Form("FFT_Measurements"), m_prog(prog) { setCaption("Spectrum Analysis"); }

}  // namespace quarnix
