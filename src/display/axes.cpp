#include "display/axes.h"

#include "program.h"

namespace quarnix {

void Axes::SetHorAxisUnits(int) {}
void Axes::InitGain_Combo(int, int) {}
void Axes::scale_x_axis(int, int) {}
void Axes::scale_y_axis() {}
void Axes::scale_x_axis_for_xy_mode() {}
void Axes::HorPos_Change() {}
void Axes::HorPosFine_Click() {}
void Axes::Delay_Change() {}

}  // namespace quarnix
