#pragma once

#include <gtest/gtest.h>

#include <string>

#include "program.h"
#include "support/program_rig.h"
#include "support/recording_surface.h"
#include "util/number_format.h"

namespace quarnix::test {

// A Program on test doubles (no instrument: the port stays closed) with the main window
// initialised and its plot drawing on a recording surface.
class PanelTest : public ::testing::Test {
protected:
    PanelTest() {
        mp.Plot_Display.AttachSurface(&surface);
        mp.Init();
        surface.Reset();
    }

    // Numbers in the panel's texts use the locale's decimal separator.
    static std::string localized(std::string text) {
        for (char& c : text)
            if (c == '.') c = DecimalSeparator();
        return text;
    }

    ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    RecordingSurface surface;
};

}  // namespace quarnix::test
