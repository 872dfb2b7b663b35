#pragma once

#include "platform/ui/form.h"

namespace quarnix {

class Program;

// The waveform measurements window.
class Measurements : public ui::Form {
public:
    explicit Measurements(Program& prog);

private:
    Program& m_prog;
};

}  // namespace quarnix
