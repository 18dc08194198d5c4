// Interim bodies of the interpreter's keywords, M words, macro files and sub-programs and tool
// selection. They keep the interpreter whole until those parts are built, each in its own file,
// which then takes its functions out of this one:
// - keywords are refused (-1005) when they are read;
// - M words switch their modal bits and send their command; no macro file runs;
// - macro files and sub-programs count as missing (no message);
// - tool selection keeps the tool the view names and changes nothing.
#include "interp/GCodeParser.h"

#include "interp/FrontEnd.h"
#include "machine/MachineCommand.h"
#include "machine/MachineState.h"

namespace talvex {

void GCodeParser::ReadKeywordArguments(int)
{
    RaiseParserError(*this, kErrUnsupportedVariable);
}

void GCodeParser::ExecuteKeyword()
{
    RaiseParserError(*this, kErrUnsupportedVariable);
}

void GCodeParser::ExecuteM(int m)
{
    MachineCommand command('M', m);
    switch (m) {
    case 3:
        ownState_->SetModalFlag(kModalSpindleCw, true);
        ownState_->SetModalFlag(kModalSpindleCcw, false);
        break;
    case 4:
        ownState_->SetModalFlag(kModalSpindleCw, false);
        ownState_->SetModalFlag(kModalSpindleCcw, true);
        break;
    case 5:
        ownState_->SetModalFlag(kModalSpindleCw, false);
        ownState_->SetModalFlag(kModalSpindleCcw, false);
        break;
    case 7:
        ownState_->SetModalFlag(kModalCoolantMist, true);
        ownState_->SetModalFlag(kModalCoolantFlood, false);
        break;
    case 8:
        ownState_->SetModalFlag(kModalCoolantMist, false);
        ownState_->SetModalFlag(kModalCoolantFlood, true);
        break;
    case 9:
        ownState_->SetModalFlag(kModalCoolantMist, false);
        ownState_->SetModalFlag(kModalCoolantFlood, false);
        break;
    case 14:
        penDownPending_ = true;
        return;
    case 15:
        ownState_->SetModalFlag(kModalKnifeDown, false);
        break;
    case 46:
        ownState_->SetModalFlag(kModalTorchOn, true);
        break;
    case 47:
        ownState_->SetModalFlag(kModalTorchOn, false);
        break;
    case 50:
    case 51:
    case 53:
        if (!HasLetter('P'))
            RaiseParserError(*this, kErrMissingP);
        SetOverrideEnable(m, GetLetter('P') == 0.0);
        return;
    case 6:
    case 66:
        RequireNoRadiusComp(false);
        break;
    case 0:
    case 1:
    case 10:
    case 11:
    case 41:
    case 42:
    case 43:
    case 44:
    case 60:
    case 61:
        break;
    default:
        RaiseParserError(*this, kErrUnknownMCode);
    }
    chain_->AddCmd(command);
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

bool GCodeParser::ExecuteSubPrg(const std::string&, const std::string&, const std::string&, bool)
{
    macroArgs_.clear();
    return false;
}

bool GCodeParser::RunCodeMacro(char, int)
{
    macroArgs_.clear();
    return false;
}

bool GCodeParser::RunMacroFile(const std::string&)
{
    macroArgs_.clear();
    return false;
}

void GCodeParser::RunMFinishMacro(int) {}

bool GCodeParser::TrySetTool(int, int, bool, bool)
{
    return true;
}

void GCodeParser::StoreToolLife() {}

void GCodeParser::RestoreToolFromVariables()
{
    RaiseParserError(*this, kErrUnknownLCode);
}

void GCodeParser::RestorePositionFromVariables()
{
    RaiseParserError(*this, kErrUnknownLCode);
}

void GCodeParser::CloseLogFile() {}

} // namespace talvex
