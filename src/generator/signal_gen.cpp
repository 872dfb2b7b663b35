#include "generator/signal_gen.h"

#include "program.h"

namespace quarnix {

SignalGen::SignalGen(Program& prog) : ui::Form("SignalGen"), m_prog(prog) { setCaption("Signal Generator"); }

}  // namespace quarnix
