#pragma once

#include "platform/ui/form.h"

namespace quarnix {

class Program;

// Options of the spectrum display: window, scale, magnitude or power, averaging.
class FFTSetupPanel : public ui::Form {
public:
    explicit FFTSetupPanel(Program& prog);

private:
    Program& m_prog;
};

}  // namespace quarnix
