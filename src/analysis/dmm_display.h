#pragma once

#include "platform/ui/form.h"

namespace quarnix {

class Program;

// Large-digit read-out of one measurement.
class DMM_Display : public ui::Form {
public:
    explicit DMM_Display(Program& prog);

private:
    Program& m_prog;
};

}  // namespace quarnix
