/*
 * Supplies the neutral answers a pipeline stage falls back on, and two helpers beside them. The
 * defaults keep only a line tag and a view pointer; the view is also handed to the stage's
 * ThcState, so an override of SetMachineState has to do both or call this one. Tool orientation
 * takes a route of its own, through one process-wide receiver instead of the chain of stages.
 */
#include "interp/FrontEnd.h"

#include "machine/MachineState.h"

#include <utility>

namespace talvex {

void FrontEnd::StartProgram(const std::string&) {}
void FrontEnd::ClearBreak() {}
void FrontEnd::EndProgram() {}
void FrontEnd::SetArcStart(const Vector3D&, bool) {}
void FrontEnd::SetRangeError(bool) {}
void FrontEnd::BeginContour() {}
void FrontEnd::ContourLine(const AxisVector&) {}
void FrontEnd::ContourArc(const AxisVector&, const Vector3D&, int, bool) {}
void FrontEnd::EndContour() {}
void FrontEnd::WaitForMachine() {}
int FrontEnd::GetExecLevel()
{
    return kExecPreview;
}
void FrontEnd::SetLineTag(int line)
{
    lineTag = line;
}

void FrontEnd::SetMachineState(MachineState* view)
{
    attachedState = view;
    thc.SetMachineState(view);
}

void FrontEnd::SetMaxRpm(double) {}
void FrontEnd::SetRunPhase(int) {}
int FrontEnd::GetRunPhase()
{
    return 0;
}
void FrontEnd::ReadbackPosition(AxisVector&) {}

AxisVector ReadbackMachinePosition(FrontEnd& stage, const MachineState& view)
{
    AxisVector position = view.GetMachinePosition();
    stage.ReadbackPosition(position);
    return position;
}

namespace {
// The function-local static is built on first use, so a receiver can be installed even while other
// units initialise their statics.
ToolOrientationReceiver& OrientationReceiver()
{
    static ToolOrientationReceiver receiver;
    return receiver;
}
} // namespace

ToolOrientationReceiver SetToolOrientationReceiver(ToolOrientationReceiver receiver)
{
    return std::exchange(OrientationReceiver(), std::move(receiver));
}

void SendToolOrientation(const Vector3D& orientation)
{
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (const ToolOrientationReceiver& receiver = OrientationReceiver())
        receiver(orientation);
}

} // namespace talvex
