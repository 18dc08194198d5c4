// The main window's hardware connection and its two timers' work: stand-ins until the poll,
// the statistics and the connection are built.
#include "core/Logging.h"
#include "ui/main/Talvex2Frame.h"

namespace talvex {

void Talvex2Frame::InitMachine()
{
    LogMessage(kLogAlways | 3, "hardware connection not built yet: no back end");
}

void Talvex2Frame::StartTimer1()
{
    timer1.Start(40, wxTIMER_CONTINUOUS);
}

void Talvex2Frame::OnTimer1(wxTimerEvent&) {}

void Talvex2Frame::OnStatisticsTimer(wxTimerEvent&) {}

} // namespace talvex
