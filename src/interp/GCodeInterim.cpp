// Interim bodies of the interpreter's keywords, macro files and sub-programs and tool
// selection. They keep the interpreter whole until those parts are built, each in its own file,
// which then takes its functions out of this one:
// - keywords are refused (-1005) when they are read;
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
