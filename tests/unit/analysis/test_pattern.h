#pragma once

#include "program.h"

namespace quarnix::test {

// The record the measurement windows' tests read: a 10 % square on CH1 (50-sample period, high
// for the first 5) at 0.4 V/div and a flat line on CH2 at 0.1 V/div.
inline void WriteSquareAndFlatLine(Program& p) {
    for (int i = 1; i <= 2000; ++i) {
        p.TraceData(i, 2) = (i - 1) % 50 < 5 ? 70.0 : 30.0;
        p.TraceData(i, 4) = 60.0;
    }
    p.ScopeRecordHeld = true;
    p.MainPanel.AmpGain[1].setListIndex(2);
    p.MainPanel.AmpGain[2].setListIndex(4);
}

}  // namespace quarnix::test
