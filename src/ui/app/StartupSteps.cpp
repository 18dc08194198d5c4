/*
 * Shortens the log, judges the command line, measures processor load and decides what becomes of
 * key events; these groups work independently. TakeStartArguments hands a lone argument to
 * AcceptStartArgument, which reports its own refusals, so the user gets one message. The load
 * check shares one process-wide baseline, and KeyRepeatFilter remembers just the last event it
 * released for dispatch.
 */
#include "ui/app/StartupSteps.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/OwnFiles.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "platform/CpuTimes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>
#include <wx/debug.h>
#include <wx/string.h>

namespace talvex {

namespace fs = std::filesystem;

namespace {

constexpr int kStartupLogMessage = 3;
constexpr int kStartupFilterLog = 0x15;

// The toolkit's default caption of a message box without one of its own.
const char* const kStartupDefaultCaption = "Message";

// Not locked, so InitCpuLoad and GetCpuLoad belong on one thread.
CpuTimes& CpuBaseline()
{
    static CpuTimes baseline;
    return baseline;
}

} // namespace

// Has to run before the log is opened for writing: a stream already open would go on writing to
// the replaced file. The name comes back even when trimming fails, so the caller can open the log
// either way.
std::string PrepareLogFile(const std::string& name)
{
    const fs::path folder = GetUserDataDir();
    const fs::path log = folder / name;
    const fs::path temporary = folder / kLogTempName;
    std::error_code regularEc;
    // Checked before opening, since opening a named pipe for reading would wait for a writer.
    if (!fs::is_regular_file(log, regularEc))
        return log.string();
    std::ifstream in(log, std::ios::binary | std::ios::ate);
    if (!in)
        return log.string();
    const std::streamoff size = in.tellg();
    if (size <= static_cast<std::streamoff>(kLogKeepBytes))
        return log.string();
    std::vector<char> tail(kLogKeepBytes);
    // With 250000 bytes, reading starts at 150000; the first line kept may therefore begin in its
    // middle.
    in.seekg(size - static_cast<std::streamoff>(kLogKeepBytes));
    if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size())))
        return log.string();
    in.close();
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The flush brings out a write error, such as a full disk, while the old log is still in
        // place.
        if (!out.write(tail.data(), static_cast<std::streamsize>(tail.size())) || !out.flush())
            return log.string();
    }
    // Rename replaces the log in one step: a failure leaves the old log, never none.
    std::error_code ec;
    fs::rename(temporary, log, ec);
    if (ec)
        fs::remove(temporary, ec);
    return log.string();
}

void PrepareToolkitEnvironment()
{
    setenv("GDK_BACKEND", "x11", 0);
    setenv("GTK_OVERLAY_SCROLLING", "0", 0);
}

void LogToolkitAssertions()
{
#ifdef NDEBUG
    // After logging, the handler returns and the program runs on past the failed check.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                          const wxString& message) {
        LogMessage(kLogAlways | 1, "Toolkit assertion failed in %s (%s:%d): %s %s", function.utf8_str().data(),
                   file.utf8_str().data(), line, condition.utf8_str().data(), message.utf8_str().data());
    });
#endif
}

bool AcceptStartArgument(const std::string& path)
{
    LogMessage(kLogAlways | kStartupLogMessage, "argument: %s", path.c_str());
    std::error_code ec;
    // The error_code form does not throw. A missing path counts as not existing and gets the
    // message without a reason, as does a regular file that cannot be read.
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_regular_file(status) && access(path.c_str(), R_OK) == 0)
        return true;
    // A folder, a pipe or a device is there, but no settings file: say what it is.
    ShowInvalidStartArgument(path, fs::exists(status) && !fs::is_regular_file(status)
                                       ? Translate("The file is no regular file.")
                                       : std::string());
    return false;
}

bool TakeStartArguments(const std::vector<std::string>& arguments, std::string& path)
{
    path.clear();
    if (arguments.empty())
        return false;
    if (arguments.size() == 1) {
        if (!AcceptStartArgument(arguments.front()))
            return false;
        path = arguments.front();
        return true;
    }
    // Several arguments are not looked up on disk: "a.txt" and "b.txt" are reported together as
    // "a.txt b.txt".
    std::string given;
    for (const std::string& argument : arguments)
        given += (given.empty() ? "" : " ") + argument;
    LogMessage(kLogAlways | kStartupLogMessage, "arguments: %s", given.c_str());
    ShowInvalidStartArgument(given);
    return false;
}

void ShowInvalidStartArgument(const std::string& path, const std::string& reason)
{
    if (reason.empty()) {
        ShowMessageBox(kStartupDefaultCaption,
                       FormatTranslated("Program was called with invalid argument: %s\nParameters will default to "
                                        "previous settings.",
                                        path.c_str()));
        return;
    }
    ShowMessageBox(kStartupDefaultCaption,
                   FormatTranslated("Program was called with invalid argument: %s\n%s\nParameters will default to "
                                    "previous settings.",
                                    path.c_str(), reason.c_str()));
}

void InitCpuLoad()
{
    CpuBaseline() = ReadCpuTimes();
}

double GetCpuLoad()
{
    const CpuTimes now = ReadCpuTimes();
    const double load = CpuLoadPercent(CpuBaseline(), now);
    CpuBaseline() = now;
    return load;
}

// The limit itself does not warn: 45.0 passes, while 45.3 warns and is shown rounded as 45.
bool CpuLoadNeedsWarning(double percent)
{
    return percent > kCpuLoadWarnPercent;
}

std::string CpuLoadWarningText(double percent)
{
    return FormatTranslated(
        "Warning!\nact. CPU-core load is: %0.f percent\nPlease be sure that you do not run programs in the background!",
        percent);
}

// Holding a bindable key outside text fields dispatches its first key-down and swallows the
// repeats; the key-up differs in type, so it is dispatched and the next press counts as new. The
// initial type 0 equals kOther, which returns early, so the first event cannot pass for a repeat.
KeyDecision KeyRepeatFilter::Decide(bool hotkeysActive, KeyKind kind, int keyCode, bool bindable,
                                    bool focusInTextField)
{
    if (kind == KeyKind::kOther || !hotkeysActive)
        return KeyDecision::kPass;
    // Typing in a text field is never taken away; Escape and the function keys still act.
    if (bindable && focusInTextField)
        return KeyDecision::kPass;
    const int type = static_cast<int>(kind);
    if (type == lastType_ && keyCode == lastKeyCode_) {
        LogMessage(kStartupFilterLog, "ERRORDEBUG: Filterevent same type %d key=%d", type, keyCode);
        return KeyDecision::kSwallow;
    }
    LogMessage(kStartupFilterLog, "ERRORDEBUG: Filterevent type changed %d key=%d", type, keyCode);
    lastType_ = type;
    lastKeyCode_ = keyCode;
    return KeyDecision::kDispatch;
}

} // namespace talvex
