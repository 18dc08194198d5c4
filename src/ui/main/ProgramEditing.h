#pragma once
// Editing the loaded program and creating new NC files without the toolkit: the built-in editor
// or an external editor program, the header of a new file and the teach-in log. The window fills
// EditWindowPort; GUI thread only.
#include "ui/main/FileCommandPort.h"
#include "ui/main/ProgramRoad.h"

#include <optional>
#include <string>
#include <vector>

namespace talvex {

// The editor's text as the file stores it: every character outside 7-bit ASCII becomes "_".
std::string SevenBitText(const std::string& utf8);

// Starts argv[0] with the other elements as its arguments, without a shell, and waits for its
// end. False, with the reason, when it could not be started.
bool RunProgramAndWait(const std::vector<std::string>& argv, std::string& error);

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
    // An external program, waited for with the window disabled; false with the reason when it
    // could not be started.
    virtual bool RunExternal(const std::vector<std::string>& argv, std::string& error) = 0;
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    // The save chooser for new files on `folder` (when not empty); nothing on Cancel.
    virtual std::optional<Chosen> ChooseNewFile(const std::string& folder) = 0;
};

class ProgramEditing {
public:
    static constexpr const char* kTeachLogName = "TeachLog.txt";

    // `dataDir` holds the teach-in log.
    ProgramEditing(EditWindowPort& window, WallSeconds clock, std::string dataDir);

    // The edit button: the loaded program in the editor, then loaded again.
    void EditProgram();
    // "Create NC-File": a new file, or the teach-in log, in the editor, then loaded.
    void CreateNewFile();
    // Edits the file, or creates it when createNew; true when the built-in editor saved it or
    // the external editor ran.
    bool CreateNcFile(const std::string& path, bool createNew);

private:
    bool EditBuiltIn(const std::string& path, bool createNew);
    bool EditExternal(const std::string& editor, const std::string& path, bool createNew);

    EditWindowPort& window_;
    WallSeconds clock_;
    std::string dataDir_;
};

} // namespace talvex
