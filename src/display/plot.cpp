#include "display/plot.h"

#include "program.h"

namespace quarnix {

void Plot::UpdatePlot() {}
void Plot::PlotTrace(int, Color, int, int, int, double, double, int) {}
double Plot::GetGndPos(int) const { return 50; }
void Plot::SaveToRef_Click(int) {}
void Plot::ShowChan_Click(int) {}
void Plot::ShowRef_Click(int) {}

}  // namespace quarnix
