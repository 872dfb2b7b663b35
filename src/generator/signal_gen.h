#pragma once

#include "platform/ui/form.h"

namespace quarnix {

class Program;

// The signal generator window: frequency and duty of the CAL output.
class SignalGen : public ui::Form {
public:
    explicit SignalGen(Program& prog);

private:
    Program& m_prog;
};

}  // namespace quarnix
