#pragma once

#include "platform/ui/form.h"

namespace quarnix {

class Program;

// The main window: plot, cursor sliders, the six control groups, status line and menus.
class MainPanel : public ui::Form {
public:
    explicit MainPanel(Program& prog);

private:
    Program& m_prog;
};

}  // namespace quarnix
