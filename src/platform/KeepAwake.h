#pragma once
// Holds the computer and the display awake for the life of the process: logind's "sleep:idle"
// inhibitor on the system bus and the desktop's screensaver inhibitor on the user's session
// bus. Each call waits at most a second; a bus that is missing or refuses only costs its line
// in the report.
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

// Asks both buses; start-up calls it once. `who` names the program to the buses. Returns one
// line per bus saying what came of it.
std::vector<std::string> KeepSystemAwake(std::string_view who, std::string_view why);

} // namespace talvex
