// Interim bodies of the interpreter's keywords. They keep the interpreter whole until those are
// built in their own file, which then takes its functions out of this one: keywords are refused
// (-1005) when they are read.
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

void GCodeParser::CloseLogFile() {}

} // namespace talvex
