#pragma once
// The steps of start-up that need no window: trimming the log, checking the command-line
// argument, the processor-load check, the key filter's decision and the manual commands.
#include "core/Manuals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talvex {

// --- toolkit -------------------------------------------------------------------------------
// Before the toolkit starts: X11 (the 3-D view's canvas needs GLX) and scroll bars that stay in
// view instead of overlay ones that show only under the pointer, so a list wider than its
// window (a long message line) shows that it scrolls. A value the caller set is kept.
void PrepareToolkitEnvironment();

// In a Release build a failed assertion inside the toolkit is logged: its own "An assertion
// failed!" window would stop the program on "Stop", at every start when a file causes it.
void LogToolkitAssertions();

// --- log file ------------------------------------------------------------------------------
inline constexpr std::uintmax_t kLogKeepBytes = 100000;

// Cuts "name" in the user data folder to its last 100000 bytes (through "log.tmp" there) and
// returns its full name. A log that cannot be read is left as it is.
std::string PrepareLogFile(const std::string& name);

// --- command-line argument -----------------------------------------------------------------
// Logs "argument: %s"; true for a readable regular file. Anything else (missing, a folder, no
// read access) shows the invalid-argument message and is false: the settings import would read
// nothing from it.
bool AcceptStartArgument(const std::string& path);
// The command line's arguments after the program's name: one is the settings file, taken when
// AcceptStartArgument takes it. More than one (or one twice, as a file manager may pass) is told
// with the invalid-argument message naming all that was given. False leaves `path` empty.
bool TakeStartArguments(const std::vector<std::string>& arguments, std::string& path);
// The invalid-argument message, also for a readable file the settings copy refused, then with
// the copy's reason.
void ShowInvalidStartArgument(const std::string& path, const std::string& reason = {});

// --- processor load -----------------------------------------------------------------------
// Takes the baseline; GetCpuLoad measures from it (and makes the new baseline).
void InitCpuLoad();
double GetCpuLoad();
inline constexpr double kCpuLoadWarnPercent = 45.0;
bool CpuLoadNeedsWarning(double percent);
// "Warning!\nact. CPU-core load is: ..." translated and filled.
std::string CpuLoadWarningText(double percent);

// --- key filter ----------------------------------------------------------------------------
// What the application's event filter does with a key event before any window sees it.
enum class KeyKind { kOther, kKeyDown, kKeyUp };
enum class KeyDecision { kPass, kSwallow, kDispatch };

class KeyRepeatFilter {
public:
    // hotkeysActive: the hotkey table exists and is enabled. bindable: the table may bind the
    // key (everything but Escape and F1..F24). A held key's repeats reach the table once.
    KeyDecision Decide(bool hotkeysActive, KeyKind kind, int keyCode, bool bindable, bool focusInTextField);

    int LastType() const { return lastType_; }
    int LastKeyCode() const { return lastKeyCode_; }

private:
    int lastType_ = 0;
    int lastKeyCode_ = 0;
};

} // namespace talvex
