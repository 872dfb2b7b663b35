#include "acquisition/time_base.h"

#include "program.h"

namespace quarnix {

void TimeBase::TimeBase_Click() {}
void TimeBase::UpDownTimeBase_Change() {}
void TimeBase::ScopeMode_Click() {}
void TimeBase::RollMode_Click() {}
void TimeBase::PreTriggerMode_Click() {}
void TimeBase::ShowFullRecord_Click() {}
void TimeBase::SetTimeBase(int) {}
void TimeBase::applyScopeIndex(int) {}
void TimeBase::applyRollIndex(int) {}

}  // namespace quarnix
