#pragma once

#include "platform/ui/form.h"

namespace quarnix {

class Program;

// The spectrum measurements window.
class FFT_Measurements : public ui::Form {
public:
    explicit FFT_Measurements(Program& prog);

private:
    Program& m_prog;
};

}  // namespace quarnix
