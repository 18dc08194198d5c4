/*
 * Sends command lines to the active back end and switches spindle, coolant, torch height control
 * and soft limits. A button press looks up its table row, passes the right and motion checks, then
 * either sends a line through ExecuteCommand or, while the machine is busy, sets a coolant output
 * directly. The modal bits of the active machine state decide which way a toggle goes.
 */
#include "ui/main/control/roads/CommandLine.h"

#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/Translate.h"
#include "interp/GCodeParser.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motion/SafetyPlc.h"
#include "ui/main/control/MainWindowState.h"

namespace talvex {

namespace {

struct MFunction {
    int code;
    RightId right;
    int bit;              // the modal bit the button mirrors
    const char* offLine;  // sent while the bit is set
    const char* onLine;   // sent while it is clear
    int output;           // switched directly while the machine is busy; 0 never
};

constexpr MFunction kMFunctions[] = {
    {3, Rights::ActionOutputsSpindleCW, kModalSpindleCw, "M5", "M3", 0},
    {4, Rights::ActionOutputsSpindleCCW, kModalSpindleCcw, "M5", "M4", 0},
    {7, Rights::ActionOutputsMist, kModalCoolantMist, "M9", "M7", safety_signal::kOutMist},
    {8, Rights::ActionOutputsFlood, kModalCoolantFlood, "M9", "M8", safety_signal::kOutFlood},
};

} // namespace

void CommandLine::ExecuteCommand(const std::string& line)
{
    MachineState& view = ActiveState();
    // A NaN is not 0: only a tool known to be undefined stops the measurement.
    if (line == "G79" && view.GetVar(kToolKnownVar) == 0.0) {
        LogMessage(0x13, "ExecuteCommand: G79 dropped, #940 is 0");
        Print(Translate("G79: the tool length was not measured, the current tool is not known (#940 is 0)"));
        return;
    }
    BackEnd* backEnd = ActiveBackEnd();
    if (!backEnd) {
        LogMessage(0x13, "ExecuteCommand without a back end: %s", line.c_str());
        return;
    }
    LogMessage(0x13, "ExecuteCommand: %s", line.c_str());
    // Attached anew for each line, so the interpreter works on the machine and state active now,
    // not on those of an earlier line.
    parser_.Attach(state_.ActiveMachine, &view);
    backEnd->ExecuteMdi(line);
}

void CommandLine::ToggleMFunction(int code)
{
    const MFunction* function = nullptr;
    for (const MFunction& f : kMFunctions)
        if (f.code == code)
            function = &f;
    if (!function)
        return;
    if (!port_.CheckRight(function->right, false))
        return;
    if (!port_.CheckMotionAllowed(true, false))
        return;
    MachineState& view = ActiveState();
    // A non-zero output doubles as the mark of a coolant row; the spindle rows have 0 and are
    // ignored while busy.
    const bool coolant = function->output != 0;
    const bool busy = port_.IsProgramRunning() || state_.ActionState != kActionNone;
    if (busy) {
        // The buffered output takes effect in the order of the queued motion.
        if (!coolant)
            return;
        const bool on = !view.TestModalBit(function->bit);
        if (BackEnd* backEnd = ActiveBackEnd())
            backEnd->SetOutputBuffered(function->output, on);
        // No M line is sent on this path, so the modal bit is set here by hand; otherwise the next
        // press could read the old bit and ask for the same state again.
        view.SetModalFlag(function->bit, on);
        port_.UpdateCoolantButtons();
        return;
    }
    ExecuteCommand(view.TestModalBit(function->bit) ? function->offLine : function->onLine);
    if (coolant)
        port_.UpdateCoolantButtons();
    else
        port_.UpdateSpindleButtons();
}

void CommandLine::SetThcEnabled(bool on)
{
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->SetThc(on);
}

void CommandLine::ToggleThc()
{
    SetThcEnabled(!port_.ThcShown());
}

void CommandLine::UpdateSoftLimits(bool wanted)
{
    // The right is asked silently, and not at all when the setting already enforces the limits.
    // Being locked turns a wanted false into true, with the boxes disabled but ticked.
    const bool locked = settings_.EnforceSoftLimits || !port_.CheckRight(Rights::SpecialSoftLimits, true);
    const bool on = wanted || locked;
    port_.ShowSoftLimitBoxes(!locked, on);
    port_.ShowSoftLimitIcon(on);
    ActiveState().SetSoftLimits(on);
}

} // namespace talvex
