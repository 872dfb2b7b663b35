#pragma once

#include "platform/ui/form.h"

namespace quarnix {

class Program;

// The compensation record window: shows, edits, loads and saves the instrument's compensation values.
class LevelCompensation : public ui::Form {
public:
    explicit LevelCompensation(Program& prog);

private:
    Program& m_prog;
};

}  // namespace quarnix
