#include "analysis/fft_setup_panel.h"

#include "program.h"

namespace quarnix {

FFTSetupPanel::FFTSetupPanel(Program& prog) : ui::Form("FFTSetupPanel"), m_prog(prog) { setCaption("FFT Setup"); }

}  // namespace quarnix
