#pragma once

#include "platform/ui/form.h"

namespace quarnix {

class Program;

// The guided probe compensation view.
class ProbeCalibration : public ui::Form {
public:
    explicit ProbeCalibration(Program& prog);

private:
    Program& m_prog;
};

}  // namespace quarnix
