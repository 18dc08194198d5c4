/*
 * Works out whether torch height control is active from three inputs: the run being armed, the
 * torch request and the control switch. Arm and Reset bracket a run; between them Request, Release
 * and SetEnabled change the activation and keep the view's modal bits up to date.
 */
#include "interp/ThcState.h"

#include "machine/MachineState.h"

namespace talvex {

bool ThcState::TestBit(int bit) const
{
    return state && state->TestModalBit(bit);
}

void ThcState::SetBit(int bit, bool on)
{
    if (state)
        state->SetModalFlag(bit, on);
}

void ThcState::Arm()
{
    armed = true;
    enabled = false;
}

void ThcState::Reset()
{
    armed = false;
    active = false;
    enabled = TestBit(kModalThcEnabled);
}

bool ThcState::Request()
{
    const bool wasActive = active;
    SetBit(kModalTorchOn, true);
    if (TestBit(kModalThcEnabled) && armed) {
        enabled = true;
        active = true;
        edgePending = true;
    }
    return !wasActive && active;
}

void ThcState::Release()
{
    SetBit(kModalTorchOn, false);
    // Outside a run, enabled keeps the value of the switch.
    if (armed)
        enabled = false;
    active = false;
}

bool ThcState::SetEnabled(bool on)
{
    SetBit(kModalThcEnabled, on);
    enabled = on;
    if (!armed)
        return false;
    // Covers a torch requested while the switch was off: Request then only set the bit, so the
    // activation happens here.
    if (on && TestBit(kModalTorchOn) && !active) {
        active = true;
        return true;
    }
    if (!on && active) {
        active = false;
        return true;
    }
    return false;
}

bool ThcState::TakeEdge()
{
    const bool edge = edgePending;
    edgePending = false;
    return edge;
}

} // namespace talvex
