#pragma once

#include "platform/ui/form.h"

namespace quarnix {

class Program;

// Shows the connection and the system timer resolution.
class CommSetupForm : public ui::Form {
public:
    explicit CommSetupForm(Program& prog);

private:
    Program& m_prog;
};

}  // namespace quarnix
