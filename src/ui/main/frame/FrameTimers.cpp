// The main window's timers; the poll's work is the machine side's (FrameMachineSide.cpp), the
// statistics timer's is in FrameJogSide.cpp.
#include "ui/main/frame/Talvex2Frame.h"

namespace talvex {

void Talvex2Frame::StartTimer1()
{
    timer1.Start(40, wxTIMER_CONTINUOUS);
}

} // namespace talvex
