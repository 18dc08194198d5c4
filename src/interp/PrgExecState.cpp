/*
 * Holds the program state as a set of bits beside a stop line. Setters such as SetRunning replace
 * the whole set, which drops older moved or line-changed marks, then push one mode to the
 * controls. Suspend and Resume bracket a nested run with a single saved copy of the bits.
 */
#include "interp/PrgExecState.h"

namespace talvex {

PrgExecState::PrgExecState(RunControls* controls) : controls(controls)
{
    UpdateIndicators();
}

void PrgExecState::SetReady()
{
    flags = kReady;
    stopLine = 0;
    UpdateIndicators();
}

void PrgExecState::SetReadyAtLine()
{
    flags = kReady;
    UpdateIndicators();
}

void PrgExecState::SetRunning()
{
    flags = kRunning;
    stopLine = 0;
    UpdateIndicators();
}

void PrgExecState::SetInterrupted(int line)
{
    flags = kInterrupted;
    stopLine = line;
    UpdateIndicators();
}

void PrgExecState::SetCompleted()
{
    flags = kCompleted;
    stopLine = 0;
    UpdateIndicators();
}

void PrgExecState::SetDirectMovePending()
{
    flags = kDirectMovePending | kRunning;
    UpdateIndicators();
}

void PrgExecState::Suspend()
{
    // A second suspension on top must not overwrite the state the first one saved.
    if (!(flags & kSuspended))
        savedFlags = flags;
    // Without kInterrupted here, MarkMoved ignores moves made by the nested run.
    flags = kSuspended | kRunning;
    UpdateIndicators();
}

void PrgExecState::Resume()
{
    // A setter called since Suspend has cleared kSuspended, so its newer state wins over the saved
    // one.
    if (flags & kSuspended)
        flags = savedFlags;
    UpdateIndicators();
}

void PrgExecState::MarkMoved()
{
    if (flags & kInterrupted)
        flags |= kMoved;
    UpdateIndicators();
}

void PrgExecState::MarkLineChanged()
{
    // A move before the selection still has to be warned about at the next start.
    if (!(flags & kRunning))
        flags = kLineChanged | kInterrupted | (flags & kMoved);
    UpdateIndicators();
}

void PrgExecState::Clear()
{
    flags = 0;
    stopLine = 0;
    UpdateIndicators();
}

void PrgExecState::Reset()
{
    flags = 0;
    UpdateIndicators();
}

void PrgExecState::UpdateIndicators()
{
    if (controls == nullptr)
        return;
    // Order matters because states overlap: 0x14, line changed plus interrupted, must give mode 3,
    // not 4. Completed or empty flags end at mode 1, disabled.
    if (flags & kRunning)
        controls->UpdateOperatingMode(2, true);
    else if (flags & kLineChanged)
        controls->UpdateOperatingMode(3, true);
    else if (flags & kInterrupted)
        controls->UpdateOperatingMode(4, true);
    else
        controls->UpdateOperatingMode(1, (flags & kReady) != 0);
}

} // namespace talvex
