#include "ui/main/control/EstopHandling.h"

#include "core/Error.h"
#include "core/Logging.h"
#include "interp/FrontEnd.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "ui/main/control/ModalGuard.h"

namespace talvex {

namespace {

constexpr int kDoorNone = 0;
constexpr int kDoorStopSlowJog = 3;
constexpr int kRunPhaseEndMacros = 2;

// Mode 1, a feed hold resumed by itself, is not built: a stored 1 stops as mode 2 does rather
// than let the machine run on with the door open.
bool DoorStopsMotion(int mode)
{
    return mode != kDoorNone;
}

int StopCauseOf(int code)
{
    return code == kStatusDoorOpen ? kErrSafetyDoorOpen : kErrAlarmInput1;
}

// Ready, demo, maintenance and handwheel jog show yellow; anything else, unknown codes
// included, is a fault and shows red.
bool IsYellowStatus(int code)
{
    return code == kStatusDemo || code == kStatusReady || code == kStatusMaintenance || code == kStatusHandwheel;
}

// Handwheel jog is an operator mode of a ready machine: entering or leaving it is neither a fault
// nor a release, and a fault that arrives during it is a new one.
bool IsGoodStatus(int code)
{
    return code == kStatusReady || code == kStatusHandwheel;
}

} // namespace

void EstopHandling::UpdateEstop()
{
    BackEnd* backEnd = ActiveBackEnd();
    if (!backEnd)
        return;
    int code = backEnd->GetState();
    if (code == kStatusReady && state_.ActionState == kActionHandwheel)
        code = kStatusHandwheel;
    const int last = state_.LastMachineStatus;
    if (code != last) {
        causeGiven_ = false;
        if (!settings_.IsDemoMode())
            port_.UpdateStatusText(code);
        // An e-stop ends whatever runs at once (a program, MDI line, macro, jog or homing); only
        // switching the outputs off waits for the action to end.
        if (code == kStatusEstop) {
            LogMessage(0x13, "***Stop on e-stop action=%d", state_.ActionState);
            backEnd->Stop(false);
            // A held jog ends here: its button, greyed by the stop, never gets the release that
            // would end it, and the e-stop step below waits for no action.
            if (state_.ActionState == kActionJog) {
                backEnd->StopJog();
                state_.ActionState = kActionNone;
            }
        }
        if (!IsGoodStatus(code) && (IsGoodStatus(last) || last == kStatusDemo)) {
            if (code == kStatusDoorOpen || code == kStatusAlarm) {
                const int phase = state_.ActiveMachine ? state_.ActiveMachine->GetRunPhase() : 0;
                const bool stops = code == kStatusAlarm || DoorStopsMotion(settings_.SafetyDoorMode);
                if (port_.IsProgramRunning() && backEnd->IsRunning() && phase != kRunPhaseEndMacros && stops) {
                    LogMessage(0x13, "***StopProgram Phase=%d", phase);
                    // The run's end names the door or the alarm input, not the operator.
                    const int cause = backEnd->GetMotionError();
                    backEnd->StopFor(cause < 0 ? cause : StopCauseOf(code));
                    // No spindle turns with the door open, nor after a drive fault.
                    SwitchOutputsOff();
                } else if (!state_.MaintenanceActive) {
                    state_.DeferredEstop = 1;
                    outputsOffOwed_ = true;
                    // A running action may take a while to end, or go on slowly with the door
                    // open: the outputs do not wait for it.
                    if (stops && state_.ActionState != kActionNone)
                        SwitchOutputsOff();
                }
            } else {
                state_.DeferredEstop = 1;
                outputsOffOwed_ = true;
            }
        }
        if (IsGoodStatus(code) && !IsGoodStatus(last)) {
            // A release never cancels the outputs-off of a fault still waiting for its action.
            state_.DeferredEstop = -1;
            if (state_.MaintenanceActive)
                SetMaintenanceMode(false);
        }
        LogMessage(0x11, "UpdateEstop deferred estop=%d", code);
        // Before the jog buttons grey: a held jog would end by its button as the operator's.
        ApplyDoorJogStop();
        port_.EnableJogging();
        if (IsYellowStatus(code)) {
            state_.TrafficLightState = kLightYellow;
            LogMessage(0x13, "TrafficLight yellow");
        } else {
            state_.TrafficLightState = kLightRed;
            LogMessage(0x13, "TrafficLight red");
        }
    }
    state_.LastMachineStatus = code;
    // The back end reports an e-stop until it has been shown for a while, however short it was.
    if (code != kStatusEstop)
        estopShownPolls_ = 0;
    else if (++estopShownPolls_ >= kEstopShownPolls)
        backEnd->AcknowledgeEstop();
    if (state_.DeferredEstop != 0 && state_.ActionState == kActionNone)
        ApplyDeferred();
    if (state_.DeferredEstop != 0)
        LogMessage(0x14, "Defered estop action=%d", state_.ActionState);
    ApplyTrafficLight();
}

void EstopHandling::ApplyDeferred()
{
    BackEnd* backEnd = ActiveBackEnd();
    LogMessage(0x11, "UpdateEstop AllOutputsOff deferredEstop=%d", state_.DeferredEstop);
    if (state_.DeferredEstop > 0)
        backEnd->Stop(false);
    // After a release only the outputs: the start-up macro follows, and nothing is to stop.
    if (state_.DeferredEstop > 0 || outputsOffOwed_) {
        port_.AllOutputsOff();
        ClearSpindleAndCoolant();
    }
    outputsOffOwed_ = false;
    port_.EnableJogging();
    if (state_.DeferredEstop < 0)
        port_.RunStartupMacro();
    state_.DeferredEstop = 0;
    UpdateSpindleButtons();
    UpdateCoolantButtons();
}

void EstopHandling::ClearSpindleAndCoolant()
{
    // Nothing may restart by itself when the fault is released.
    MachineState& view = ActiveState();
    for (int bit : {kModalSpindleCw, kModalSpindleCcw, kModalCoolantMist, kModalCoolantFlood}) {
        if (view.TestModalBit(bit))
            state_.OutputsSwitchedOff |= 1 << bit;
        view.ClearModalFlag(bit);
    }
}

void EstopHandling::SwitchOutputsOff()
{
    LogMessage(0x11, "UpdateEstop AllOutputsOff at once action=%d", state_.ActionState);
    port_.AllOutputsOff();
    ClearSpindleAndCoolant();
    outputsOffOwed_ = false;
    UpdateSpindleButtons();
    UpdateCoolantButtons();
}

void EstopHandling::ApplyTrafficLight()
{
    if (state_.TrafficLightShown == state_.TrafficLightState)
        return;
    BackEnd* backEnd = ActiveBackEnd();
    if (state_.TrafficLightShown >= kLightRed && state_.TrafficLightShown <= kLightGreen)
        backEnd->SetOutputBuffered(kTrafficLightFirstOutput + state_.TrafficLightShown, false);
    if (state_.TrafficLightState >= kLightRed && state_.TrafficLightState <= kLightGreen)
        backEnd->SetOutputBuffered(kTrafficLightFirstOutput + state_.TrafficLightState, true);
    state_.TrafficLightShown = state_.TrafficLightState;
}

void EstopHandling::ApplyDoorJogStop()
{
    const int status = state_.LastMachineStatus;
    const int action = state_.ActionState;
    if ((status != kStatusDoorOpen && status != kStatusAlarm) ||
        (action != kActionJog && action != kActionHoming && action != kActionHandwheel))
        return;
    BackEnd* backEnd = ActiveBackEnd();
    if (!backEnd)
        return;
    const int mode = settings_.SafetyDoorMode;
    // An alarm input (a drive fault) stops every action. The door as its mode says: in mode 3 a
    // jog the back end slows down may go on; homing never.
    const bool stop = status == kStatusAlarm ||
                      (DoorStopsMotion(mode) &&
                       (mode != kDoorStopSlowJog || action == kActionHoming || !backEnd->IsSpeedLimited()));
    if (!stop)
        return;
    LogMessage(0x13, status == kStatusDoorOpen ? "EStatusDoor StopJog()" : "EStatusAlarm StopJog()");
    // The action's end names the cause, given once: a cause left after the action ended would
    // be told for a later one.
    if (!causeGiven_) {
        causeGiven_ = true;
        backEnd->StopJogFor(StopCauseOf(status));
    } else {
        backEnd->StopJog();
    }
}

void EstopHandling::UpdateSpindleButtons()
{
    const MachineState& view = ActiveState();
    bool cw = view.TestModalBit(kModalSpindleCw);
    const bool ccw = view.TestModalBit(kModalSpindleCcw);
    if (!settings_.DisplayM4)
        cw = cw || ccw;
    if (cw != spindleShown_) {
        port_.ShowSpindleCw(cw);
        spindleShown_ = cw;
    }
    if (ccw != spindleCcwShown_) {
        port_.ShowSpindleCcw(ccw);
        spindleCcwShown_ = ccw;
    }
}

void EstopHandling::UpdateCoolantButtons()
{
    const MachineState& view = ActiveState();
    const bool mist = view.TestModalBit(kModalCoolantMist);
    bool flood = view.TestModalBit(kModalCoolantFlood);
    if (!settings_.DisplayM7)
        flood = flood || mist;
    bool changed = false;
    if (mist != mistShown_) {
        port_.ShowMist(mist);
        mistShown_ = mist;
        changed = true;
    }
    if (flood != floodShown_) {
        port_.ShowFlood(flood);
        floodShown_ = flood;
        changed = true;
    }
    if (changed) {
        if (BackEnd* backEnd = ActiveBackEnd())
            backEnd->SetOutputBuffered(kHandwheelCoolantLed, mist || flood);
    }
}

void EstopHandling::UpdateThcButtons()
{
    FrontEnd* stage = state_.ActiveMachine;
    if (!stage)
        return;
    const bool enabled = stage->GetThc().IsEnabled();
    if (enabled != thcShown_) {
        port_.ShowThc(enabled);
        thcShown_ = enabled;
    }
    if (port_.IsProgramRunning())
        port_.ShowAutoVolt(stage->GetThc().IsAuto());
}

void EstopHandling::EnterMaintenanceMode(bool on, ModalGuard& guard)
{
    ModalGuard::Scope modal(guard);
    if (on && port_.CheckMaintenanceRight())
        SetMaintenanceMode(port_.RunMaintenanceDialog());
    else
        SetMaintenanceMode(false);
    port_.EnableJogging();
}

void EstopHandling::SetMaintenanceMode(bool on)
{
    port_.ShowMaintenance(on);
    if (on == state_.MaintenanceActive)
        return;
    state_.MaintenanceActive = on;
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->SetMaintenanceMode(on);
}

} // namespace talvex
