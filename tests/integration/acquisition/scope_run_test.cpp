#include <gtest/gtest.h>

#include <cmath>

#include "acquisition/emulator_rig.h"
#include "link/global_functions.h"

namespace quarnix {
namespace {

TEST(ScopeRun, Explore) {
    test::EmulatorRig rig;
    Program& prog = rig.startUp();
    MainPanel& p = prog.MainPanel;
    EXPECT_EQ(prog.ComPortNo, 9);
    p.RunSingle.Select();
    p.AcqAvg.setListIndex(0);
    p.RunScan.Press();
    EXPECT_EQ(p.AcqCount.Caption(), "1");
    for (int k = 1; k <= 40; ++k) std::printf("%d %.2f %.2f\n", k, prog.TraceData(k, 2), prog.TraceData(k, 4));
    std::printf("frames %zu\n", rig.port.Frames.size());
}

}  // namespace
}  // namespace quarnix
