// The M words: the modal bits each switches in the parser's view, the command it sends down the
// chain, the macro file it runs with its call arguments, and the tool change of M6 and M66.
#include "interp/GCodeParser.h"

#include "core/Logging.h"
#include "core/Translate.h"
#include "interp/AskRequest.h"
#include "interp/FrontEnd.h"
#include "machine/AxisConfig.h"
#include "machine/BackEnd.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"

namespace talvex {

namespace {

constexpr int kLogPenUp = 0x803;

} // namespace

// The spindle override in force on the machine; the preview and the fast run count 100 %.
double GCodeParser::SpindleOverrideFactor() const
{
    auto* backEnd = dynamic_cast<BackEnd*>(chain_);
    if (!backEnd)
        return 1.0;
    if (BackEnd* active = ActiveBackEnd())
        backEnd = active;
    return backEnd->GetSpindleOverride() / 100.0;
}

void GCodeParser::ExecuteM(int m)
{
    MachineCommand command('M', m);
    macroArgs_.clear();
    const double overrideFactor = SpindleOverrideFactor();
    const MachineSettings& settings = GetMachineSettings();
    // The spindle and coolant words: bits, command, then the macro with its arguments.
    const auto switchBits = [this](int setBit, int clearA, int clearB) {
        if (setBit >= 0)
            ownState_->SetModalFlag(setBit, true);
        if (clearA >= 0)
            ownState_->SetModalFlag(clearA, false);
        if (clearB >= 0)
            ownState_->SetModalFlag(clearB, false);
    };
    const auto runMacro = [this, m] {
        RunCodeMacro('M', m);
        lastSpindleSpeed_ = GetLetter('S');
    };
    switch (m) {
    case 0:
    case 1:
        // The preview asks nothing: its prompt would only replace the one a run waits on.
        if (ExecLevel() > kExecPreview) {
            PrepareAsk(std::make_unique<AskRequest>(AskRequest::kMessage, Translate("M0/M1 Breakpoint"),
                                                    Translate("Press OK to continue or Cancel to abort.")));
            SetAskView(ownState_.get());
        }
        chain_->AddCmd(command);
        return;
    case 3:
    case 4: {
        const int bit = m == 3 ? kModalSpindleCw : kModalSpindleCcw;
        // A spindle already turning this way goes on from its speed; otherwise it starts from 0.
        if (!ownState_->TestModalBit(bit))
            lastSpindleSpeed_ = 0;
        switchBits(bit, m == 3 ? kModalSpindleCcw : kModalSpindleCw, -1);
        chain_->AddCmd(command);
        macroArgs_ = {lastSpindleSpeed_, settings.SpindleDelay, settings.SpindleRamp * overrideFactor};
        runMacro();
        if (settings.MachineType == kPlasmaCutter)
            chain_->AddCmd(MachineCommand('m', 3));
        return;
    }
    case 5:
        switchBits(-1, kModalSpindleCw, kModalSpindleCcw);
        chain_->AddCmd(command);
        macroArgs_ = {lastSpindleSpeed_, settings.SpindleDelay, settings.SpindleRamp * overrideFactor};
        runMacro();
        return;
    case 7:
    case 8:
    case 9:
        if (m == 7)
            switchBits(kModalCoolantMist, kModalCoolantFlood, -1);
        else if (m == 8)
            switchBits(kModalCoolantFlood, kModalCoolantMist, -1);
        else
            switchBits(-1, kModalCoolantMist, kModalCoolantFlood);
        chain_->AddCmd(command);
        macroArgs_ = {0.0, settings.CoolantDelay};
        runMacro();
        return;
    case 6:
    case 66:
        ChangeTool(m);
        return;
    case 10:
    case 11:
    case 41:
    case 42:
    case 43:
    case 44:
    case 60:
    case 61:
        // The macro does the work; without one the back end gets the word.
        if (!RunCodeMacro('M', m))
            chain_->AddCmd(command);
        return;
    case 14:
        penDownPending_ = true;
        if (HasLetter('F'))
            SetVar('P', GetLetter('F'));
        return;
    case 15:
        ownState_->SetModalFlag(kModalKnifeDown, false);
        LogMessage(kLogPenUp, "ExecuteM Pen up");
        chain_->AddCmd(command);
        runMacro();
        return;
    case 46:
        ownState_->SetModalFlag(kModalTorchOn, true);
        GetThcSettings(command);
        chain_->AddCmd(command);
        return;
    case 47:
        ownState_->SetModalFlag(kModalTorchOn, false);
        chain_->AddCmd(command);
        return;
    case 50:
    case 51:
    case 53:
        if (!HasLetter('P'))
            RaiseParserError(*this, kErrMissingP);
        SetOverrideEnable(m, GetLetter('P') == 0.0);
        return;
    default:
        RaiseParserError(*this, kErrUnknownMCode);
    }
}

// M46: the voltage from the line's V word or the stored one, and the Z window in which the torch
// height control may move, narrowed by I (lowest) and J (highest) when they lie inside it.
void GCodeParser::GetThcSettings(MachineCommand& command)
{
    command.value = lineThcVoltage_ ? GetLetter('V') : ownState_->GetVar(981);
    double low = attachedState_->GetAxisMinLimit(2);
    double high = attachedState_->GetAxisMaxLimit(2);
    if (HasLetter('I')) {
        const double i = GetLetter('I');
        if (i > low && i < high)
            low = i;
    }
    if (HasLetter('J')) {
        const double j = GetLetter('J');
        if (j > low && j < high)
            high = j;
    }
    command.value2 = low;
    command.value3 = high;
}

int GCodeParser::ToolChangeMode() const
{
    return runToolChangeMode_ >= 0 ? runToolChangeMode_ : GetMachineSettings().ToolChangeMode;
}

// M6 and M66. With tool-change mode 0 an M6 runs the M66 macro; mode 2 leaves the change to the
// back end.

void GCodeParser::ChangeTool(int m)
{
    const int mode = ToolChangeMode();
    RequireNoRadiusComp(false);
    const int t = IntegerPart(GetLetter('T'));
    if (t != ownState_->GetCurrToolNumber())
        StoreToolLife();
    if (!TrySetTool(t, -1, true, true) && mode != 2)
        RaiseParserError(*this, kErrToolNotFound);
    const int current = ownState_->GetCurrToolNumber();
    if (mode == 2) {
        SetVarIndexed('#', 950, current);
        chain_->AddCmd(MachineCommand('M', m));
        return;
    }
    SetVar('T', current);
    if (toolSkipLines_)
        return;
    chain_->AddCmd(MachineCommand('M', m));
    RunCodeMacro('M', m == 6 && mode != 0 ? 6 : 66);
    // The macro may have loaded another tool than the one asked for: #920 names it.
    const int loaded = IntegerPart(ownState_->GetVar(920));
    TrySetTool(loaded, -1, loaded != current, true);
}

void GCodeParser::SetOverrideEnable(int m, bool disabled)
{
    const int bit = m == 50 ? kModalNoFeedOverride : (m == 51 ? kModalNoSpindleOverride : kModalNoStop);
    ownState_->SetModalFlag(bit, disabled);
    MachineCommand command('M', m);
    command.flag = disabled ? 1 : 0;
    chain_->AddCmd(command);
}

void GCodeParser::SetOutput(int number, bool on)
{
    MachineCommand command('O', number);
    command.flag = on ? 1 : 0;
    chain_->AddCmd(command);
}

} // namespace talvex
