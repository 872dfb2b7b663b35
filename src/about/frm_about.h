#pragma once

#include "platform/ui/form.h"

namespace quarnix {

class Program;

// The About box: program version, firmware and serial number.
class frmAbout : public ui::Form {
public:
    explicit frmAbout(Program& prog);

private:
    Program& m_prog;
};

}  // namespace quarnix
