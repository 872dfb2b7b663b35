#pragma once

#include "platform/ui/form.h"

namespace quarnix {

class Program;

// The splash window shown while the program finds the instrument.
class StartupScreen : public ui::Form {
public:
    explicit StartupScreen(Program& prog);

private:
    Program& m_prog;
};

}  // namespace quarnix
