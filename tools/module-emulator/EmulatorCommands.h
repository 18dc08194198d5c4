#pragma once
// What talvex-module-emulator prints once a second and the lines it takes on standard input:
// inputs set by hand, a module switched off and on again, the counters of what it received.
// A command acts on every module of the emulator.
#include "module-emulator/ModuleEmulator.h"

#include <string>

namespace talvex::emu {

// One module's line: link, buffer level, last reference, status, executed positions, dry runs
// and its axis counts.
std::string StatusLine(EmulatedModule& module);

struct CommandResult {
    bool ok = true;
    std::string text; // what to print: the effect, or why the line was refused
};

// "input PIN 0|1", "silent 0|1" or "dump"; an empty line does nothing.
CommandResult RunCommandLine(ModuleEmulator& emulator, const std::string& line);

// The commands, for --help.
const char* CommandHelp();

} // namespace talvex::emu
