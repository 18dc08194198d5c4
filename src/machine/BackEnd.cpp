/*
 * Gives a back end neutral defaults, so a derived class overrides just what it supports, and keeps
 * the process-wide pointer to the one in use. Commands have empty bodies and queries answer
 * constants, except those that read the run-state word kept by the derived class. SetActiveBackEnd
 * publishes an object, and ActiveBackEnd hands it to callers in other threads.
 */
#include "machine/BackEnd.h"

namespace talvex {

namespace {

std::atomic<BackEnd*>& ActivePointer()
{
    // Local to the function, so the pointer is ready even when a static object of another source
    // file asks for it during start-up.
    static std::atomic<BackEnd*> active{nullptr};
    return active;
}

} // namespace

BackEnd* ActiveBackEnd()
{
    return ActivePointer().load(std::memory_order_acquire);
}

void SetActiveBackEnd(BackEnd* backEnd)
{
    // Pairs with the acquire load in ActiveBackEnd: a thread that gets the pointer also sees the
    // object as built before this call. The replaced object is not deleted here.
    ActivePointer().store(backEnd, std::memory_order_release);
}

int BackEnd::Callback(int)
{
    return 0;
}
bool BackEnd::Init()
{
    return true;
}
void BackEnd::RunProgram() {}
void BackEnd::Stop(bool) {}
void BackEnd::Resume() {}
void BackEnd::Jog(int, bool, double, double, bool) {}
void BackEnd::JogTwoAxes(int, bool, int, bool, double, double, bool) {}
void BackEnd::MoveTo(const AxisVector&, double, double, bool) {}
void BackEnd::ExecuteMdi(const std::string&) {}
void BackEnd::StopJog() {}
void BackEnd::Flush() {}
void BackEnd::Home(int) {}
void BackEnd::SetOutputNow(int, bool) {}
void BackEnd::SetOutputBuffered(int, bool) {}
void BackEnd::SetAnalogOutput(int, double) {}
bool BackEnd::GetInput(int)
{
    return false;
}
double BackEnd::GetAnalogInput(int)
{
    return 0.0;
}
bool BackEnd::GetOutput(int)
{
    return false;
}
void BackEnd::SetOutput(int, bool, bool) {}
void BackEnd::PollIdle() {}
void BackEnd::SetFeedOverride(double) {}
void BackEnd::SetSpindleOverride(double) {}
void BackEnd::SetVoltageOverride(double) {}
void BackEnd::ResetVoltageOverride() {}
void BackEnd::SetThc(bool) {}
void BackEnd::SetHandWheelPos(int, int, int) {}
void BackEnd::HandwheelJog(bool, int, double, double, bool) {}
bool BackEnd::IsHandwheelJogActive()
{
    return (runState.load() & kRunHandwheelJog) != 0;
}
void BackEnd::SetHandwheelText(const std::string&) {}
void BackEnd::SetHandwheelCode(int) {}
double BackEnd::GetFeedOverride()
{
    return 100.0;
}
double BackEnd::GetSpindleOverride()
{
    return 100.0;
}
void BackEnd::GetActPos(AxisVector&) {}
double BackEnd::GetFeed()
{
    return 0.0;
}
double BackEnd::GetSpindleSpeed()
{
    return 0.0;
}
double BackEnd::GetSpindleAnalog()
{
    return 0.0;
}
int BackEnd::GetCursor()
{
    return 0;
}
int BackEnd::GetBufferLevel()
{
    return 0;
}
bool BackEnd::IsRunning()
{
    // A held program still counts as running: 0x1 with 0x4 is 0x5, and 0x5 & 0x1 is not 0.
    return (runState.load() & kRunExecuting) != 0;
}
int BackEnd::GetState()
{
    return 0;
}
int BackEnd::GetStateFlags()
{
    return 0;
}
int BackEnd::GetMotionError()
{
    return 0;
}
int BackEnd::GetHomingError()
{
    return 0;
}
int BackEnd::GetFlags()
{
    // One load, so the bits belong to the same moment, which separate calls of the single-bit
    // queries cannot promise.
    return static_cast<int>(runState.load());
}
bool BackEnd::IsConnectionBad()
{
    return false;
}
void BackEnd::ForceClose() {}
void BackEnd::UnlockDoor() {}
bool BackEnd::IsSpeedLimited()
{
    return false;
}
int BackEnd::GetHandwheelCounter(int)
{
    return 0;
}
void BackEnd::SetMaintenanceMode(bool) {}
void BackEnd::SetPwmBias(double) {}
void BackEnd::StartLubePulse() {}
double BackEnd::TakeTravelDistance()
{
    return 0.0;
}
void BackEnd::EnableModbus(bool) {}
void BackEnd::SetHomedMask(int) {}

} // namespace talvex
