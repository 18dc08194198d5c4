#pragma once
// The macro dialog without its window: the macro and icon folder fields, the macro file opened
// in the editor and written back whole, and the folders stored on OK. The editor, the folder
// chooser, the hotkeys and the messages are behind a port. GUI thread only.
#include <optional>
#include <string>

namespace talvex {

class MacroEditPort {
public:
    virtual ~MacroEditPort() = default;
    // The editor shown modally on `text`; true for "Save" with the edited text in `text`. The
    // editor's window geometry is stored however it ends.
    virtual bool RunEditor(std::string& text) = 0;
    // The folder chooser started at `start`; nothing when cancelled.
    virtual std::optional<std::string> ChooseFolder(const std::string& start, const std::string& message) = 0;
    virtual bool HotkeysEnabled() = 0;
    virtual void EnableHotkeys(bool on) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

class MacroEditing {
public:
    // The fields start with the folders as stored in the machine settings.
    explicit MacroEditing(MacroEditPort& port);

    std::string macroField;
    std::string iconField;

    // The macro's file in the folder the macro field names (not yet stored, maybe).
    std::string MacroFilePath(int index) const;
    // Opens the macro's file in the editor and writes it back on "Save"; true when it was
    // written. A file that cannot be written offers the text again until it is written or the
    // editor is cancelled; one that exists but cannot be read is not opened.
    bool EditMacro(int index);
    bool MacrosChanged() const { return changed_; }

    // "> ..." of either field; the chosen folder goes into the field, relative to the
    // configuration folder where it is near enough.
    void ChooseMacroFolder();
    void ChooseIconFolder();
    // OK: both fields become the folders in force and are written to "ParameterTable.txt".
    void StoreFolders();

private:
    void ChooseFolder(std::string& field, const char* message);
    bool WriteMacro(const std::string& path, std::string& text);

    MacroEditPort& port_;
    bool changed_ = false;
};

} // namespace talvex
