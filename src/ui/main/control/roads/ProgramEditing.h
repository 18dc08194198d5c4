#pragma once
// Editing the loaded program and creating new NC files without the toolkit: the built-in editor
// or an external editor program, the header of a new file and the teach-in log. The window fills
// EditWindowPort; GUI thread only.
#include "ui/main/control/roads/FileCommandPort.h"
#include "ui/main/control/roads/ProgramRoad.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace talvex {

// The editor's text as the file stores it: every character outside 7-bit ASCII becomes "_".
std::string SevenBitText(const std::string& utf8);

// A program started without a shell, with only our standard input, output and error, and not
// waited for: its owner looks for its end with HasEnded, so that the owner's event loop keeps
// running meanwhile. A program still running when its owner goes is left to run.
class ChildProgram {
public:
    ChildProgram() = default;
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Starts argv[0] with the other elements as its arguments. False, with the reason, when it
    // could not be started or another one still runs.
    bool Start(const std::vector<std::string>& argv, std::string& error);
    // True once the program has ended, and when none was started.
    bool HasEnded();
    bool IsRunning() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// The operator's answer when the file changed on disk while the editor had it open.
enum class ChangedFileChoice { kOverwrite, kReload, kCancel };

class EditWindowPort : public FileCommandPort {
public:
    // The interpreter's main file; empty without a program.
    virtual std::string LoadedProgram() = 0;
    virtual void IgnoreNextFileEvent(bool ignore) = 0;
    virtual void LoadNcFile(const std::string& path) = 0;
    // The program list shows no program while the file is edited.
    virtual void ClearProgramList() = 0;
    // The built-in editor, modal, on `text`, or on the file's own when none is given. The
    // edited text on Save; nothing on Cancel or when the file cannot be read (the window has
    // said so).
    virtual std::optional<std::string> RunEditor(const std::string& path, const std::optional<std::string>& text) = 0;
    // Starts an external program; `ended` runs from the window's event loop once it has ended.
    // Meanwhile the window takes no input but goes on polling and painting. False with the
    // reason when it could not be started; `ended` never runs then.
    virtual bool StartExternal(const std::vector<std::string>& argv, std::string& error,
                               std::function<void()> ended) = 0;
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    // The save chooser for new files on `folder` (when not empty); nothing on Cancel.
    virtual std::optional<Chosen> ChooseNewFile(const std::string& folder) = 0;
    // The editor's Save found `path` changed on disk since the editor read it.
    virtual ChangedFileChoice AskChangedFile(const std::string& path) = 0;
};

class ProgramEditing {
public:
    // `dataDir` holds the teach-in log.
    ProgramEditing(EditWindowPort& window, WallSeconds clock, std::string dataDir);

    // The edit button: the loaded program in the editor, then loaded again.
    void EditProgram();
    // "Create NC-File": a new file, or the teach-in log, in the editor, then loaded.
    void CreateNewFile();
    // Edits the file, or creates it when createNew, then `done` learns whether the built-in
    // editor saved it or the external editor ran. The built-in editor's Save needs `saveRight`
    // (0: none). The external editor's end comes later, from the window's event loop.
    using Done = std::function<void(bool edited)>;
    void CreateNcFile(const std::string& path, bool createNew, RightId saveRight, Done done);
    // Both commands are refused while an external editor they started runs.
    bool IsExternalEditorRunning() const { return externalRunning_; }

private:
    bool RefusedWhileEditing() const;
    bool EditBuiltIn(const std::string& path, bool createNew, RightId saveRight);
    void EditExternal(const std::string& editor, const std::string& path, bool createNew, Done done);

    EditWindowPort& window_;
    WallSeconds clock_;
    std::string dataDir_;
    bool externalRunning_ = false;
};

} // namespace talvex
