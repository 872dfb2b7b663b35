#include "display/cursors.h"

#include "program.h"

namespace quarnix {

void Cursors::Draw_Cursors() {}
void Cursors::Cursors_Click() {}
void Cursors::HorCursorScrollbar1_Change() {}
void Cursors::HorCursorScrollbar2_Change() {}
void Cursors::VertCursorScrollbar1_Change() {}
void Cursors::VertCursorScrollbar2_Change() {}
void Cursors::Plot_Display_MouseDown(int, double, double) {}
void Cursors::Plot_Display_MouseMove(int, double, double) {}
void Cursors::Plot_Display_MouseUp(int, double, double) {}

}  // namespace quarnix
