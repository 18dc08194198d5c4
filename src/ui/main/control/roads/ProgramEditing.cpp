#include "ui/main/control/roads/ProgramEditing.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/OwnFiles.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "platform/AtomicFile.h"
#include "platform/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>


namespace talvex {

namespace fs = std::filesystem;

namespace {

constexpr int kLogEdit = kLogUserActions | 3;
constexpr int kLogEditError = kLogUserActions | 1;

// The file's bytes; nothing when it cannot be read (missing, a folder).
std::optional<std::string> FileBytes(const std::string& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

std::string SevenBitText(const std::string& utf8)
{
    std::string text;
    text.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            text += c;
        else if ((byte & 0xC0) != 0x80) // the lead byte of one character; its followers go
            text += '_';
    }
    return text;
}

ChildProgram::~ChildProgram()
{
    // Reaped when it is over already; an editor still open keeps the operator's work.
    if (pid_ > 0)
        HasEnded();
}

bool ChildProgram::Start(const std::vector<std::string>& argv, std::string& error)
{
    if (pid_ > 0) {
        error = std::strerror(EBUSY);
        return false;
    }
    if (argv.empty() || argv[0].empty()) {
        error = std::strerror(ENOENT);
        return false;
    }
    // Standard input, output and error are the program's: the editor may be a terminal one.
    pid_t pid = 0;
    if (const int started = StartChild(argv, {}, pid); started != 0) {
        error = std::strerror(started);
        return false;
    }
    pid_ = pid;
    return true;
}

bool ChildProgram::HasEnded()
{
    if (pid_ <= 0)
        return true;
    int status = 0;
    pid_t result = 0;
    while ((result = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (result == 0)
        return false;
    // Ended, or reaped by someone else (ECHILD): either way it runs no more.
    pid_ = -1;
    return true;
}

ProgramEditing::ProgramEditing(EditWindowPort& window, WallSeconds clock, std::string dataDir)
    : window_(window), clock_(clock ? std::move(clock) : SystemWallSeconds()), dataDir_(std::move(dataDir))
{
}

bool ProgramEditing::RefusedWhileEditing() const
{
    if (externalRunning_)
        LogMessage(kLogEdit, "Refused: the external editor still runs");
    return externalRunning_;
}

void ProgramEditing::EditProgram()
{
    LogMessage(kLogEdit, "UserAction: EditProgram");
    if (RefusedWhileEditing() || window_.IsMachineRunning())
        return;
    if (!window_.CheckRight(Rights::MenuFileOpenNC, false) || !window_.CheckRight(Rights::MenuFileEditNC, false))
        return;
    window_.IgnoreNextFileEvent(true);
    const std::string name = window_.LoadedProgram();
    if (name.empty())
        return;
    window_.SuspendInputDevices();
    CreateNcFile(name, false, Rights::MenuFileEditNC, [this, name](bool edited) {
        // A cancelled edit writes nothing: the next change of the file is someone else's again.
        if (!edited)
            window_.IgnoreNextFileEvent(false);
        window_.LoadNcFile(name);
        window_.ResumeInputDevices();
    });
}

void ProgramEditing::CreateNewFile()
{
    LogMessage(kLogEdit, "UserAction: CreateNcFile");
    if (RefusedWhileEditing() || window_.IsMachineRunning())
        return;
    window_.SuspendInputDevices();
    const fs::path teachLog = fs::path(dataDir_) / kTeachLogName;
    std::error_code error;
    bool teachIn = fs::is_regular_file(teachLog, error) &&
                   window_.AskYesNo(Translate("Create NC-File"),
                                    Translate("Teach in program file found\nDo you want to load it?"));
    GuiParameters& gui = GetGuiParameters();
    if (const std::optional<FileCommandPort::Chosen> chosen = window_.ChooseNewFile(gui.ncFilePath)) {
        // The chooser asks before replacing a file; the program's own are never replaced. A new
        // file replaces nothing, wherever it stands.
        std::error_code missing;
        if (fs::exists(fs::symlink_status(chosen->path, missing)) && IsProgramOwnFile(chosen->path)) {
            LogMessage(kLogEditError, "Create NC_File: %s refused: one of the program's own files",
                       chosen->path.c_str());
            window_.ShowError(FormatTranslated("Could not write the file %s", chosen->path.c_str()) + "\n" +
                                  Translate("The file is one of the program's own files."),
                              Translate("Create NC-File"));
            window_.ResumeInputDevices();
            return;
        }
        gui.ncFilePath = chosen->folder;
        if (teachIn) {
            teachIn = fs::copy_file(teachLog, chosen->path, fs::copy_options::overwrite_existing, error) && !error;
            if (teachIn)
                fs::remove(teachLog, error);
            else
                LogMessage(kLogEditError, "Teach-in: cannot copy %s to %s: %s", teachLog.c_str(),
                           chosen->path.c_str(), error.message().c_str());
        }
        CreateNcFile(chosen->path, !teachIn, 0, [this, path = chosen->path](bool edited) {
            if (edited)
                window_.LoadNcFile(path);
            window_.ResumeInputDevices();
        });
        return;
    }
    window_.ResumeInputDevices();
}

void ProgramEditing::CreateNcFile(const std::string& path, bool createNew, RightId saveRight, Done done)
{
    const GuiParameters& gui = GetGuiParameters();
    if (gui.externalEditor && !gui.externalEditorPath.empty())
        EditExternal(gui.externalEditorPath, path, createNew, std::move(done));
    else
        done(EditBuiltIn(path, createNew, saveRight));
}

bool ProgramEditing::EditBuiltIn(const std::string& path, bool createNew, RightId saveRight)
{
    window_.ClearProgramList();
    std::optional<std::string> text = createNew ? std::optional<std::string>(NewNcFileHeader(clock_())) : std::nullopt;
    // What the file held when the editor read it: another program (a CAM post) may write it
    // meanwhile, and a Save must not wipe that unasked.
    std::optional<std::string> read = FileBytes(path);
    for (;;) {
        text = window_.RunEditor(path, text);
        if (!text)
            return false;
        // Asked again at the Save: the right may have gone while the editor was open. The
        // edits stay: the editor opens again with them.
        if (saveRight != 0 && !window_.CheckRight(saveRight, false))
            continue;
        if (const std::optional<std::string> now = FileBytes(path); now && now != read) {
            LogMessage(kLogEdit, "Edit NC_File: %s changed on disk since it was read", path.c_str());
            const ChangedFileChoice choice = window_.AskChangedFile(path);
            if (choice == ChangedFileChoice::kReload) {
                text.reset();
                read = now;
                continue;
            }
            if (choice == ChangedFileChoice::kCancel)
                continue;
        }
        errno = 0;
        if (WriteFileAtomically(path, SevenBitText(*text))) {
            LogMessage(kLogEdit, "Create NC_File: %s", path.c_str());
            return true;
        }
        const int cause = errno;
        LogMessage(kLogEditError, "Could not create NC_File: %s", path.c_str());
        // The edits stay: the editor opens again with them.
        std::string message = FormatTranslated("Could not write the file %s", path.c_str());
        if (cause != 0)
            message += std::string("\n") + std::strerror(cause);
        window_.ShowError(message, Translate("Create NC-File"));
    }
}

void ProgramEditing::EditExternal(const std::string& editor, const std::string& path, bool createNew,
                                  Done done)
{
    if (createNew) {
        if (WriteFileAtomically(path, NewNcFileHeader(clock_())))
            LogMessage(kLogEdit, "Create NC_File: %s", path.c_str());
        else
            LogMessage(kLogEditError, "Could not create NC_File: %s", path.c_str());
    }
    std::string error;
    externalRunning_ = true;
    if (window_.StartExternal({editor, path}, error, [this, done] {
            externalRunning_ = false;
            done(true);
        }))
        return;
    externalRunning_ = false;
    LogMessage(kLogEditError, "Cannot start the editor %s: %s", editor.c_str(), error.c_str());
    window_.ShowError(FormatTranslated("The editor %s could not be started:\n%s", editor.c_str(), error.c_str()),
                      Translate("Edit NC-File"));
    done(false);
}

} // namespace talvex
