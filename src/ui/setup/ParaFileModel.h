#pragma once
// The settings export and import dialog without its window: the group boxes and the group mask,
// the "select all" state, the file check, the export and import loops around the modal dialog,
// the file choosers' start folders, the desktop icon and the machine preset of a first start.
// The window, its choosers and boxes sit behind ParaFileDialogView. GUI thread only.
#include "core/ParaGroups.h"
#include "ui/setup/SettingsFile.h"

#include <array>
#include <string>

namespace talvex {

class ParaFileDialogView {
public:
    virtual ~ParaFileDialogView() = default;
    // The dialog shown modally with the model's state; true for its OK ("Save" or "Open").
    virtual bool RunModal() = 0;
    // A file chooser: the import chooser (existing "*.ini" files) or the export chooser (asks
    // before overwriting). `start` is a file path, or a folder ending in "/". The chosen path;
    // false when cancelled.
    virtual bool ChooseFile(bool forExport, const std::string& start, std::string& path) = 0;
    // The machine preset tree of the configuration folder's "defaults"; false when cancelled.
    virtual bool ChoosePreset(std::string& path) = 0;
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // The model's state changed: boxes, "select all", file field, OK.
    virtual void ShowState() = 0;
    virtual void FocusIconName() = 0;
};

class ParaFileModel : public SettingsQuestionPort {
public:
    struct Box {
        const char* label;
        int bits;
        bool enabled = true;
        bool checked = true;
    };
    static constexpr int kBoxCount = 13;
    enum class SelectAll { Unchecked, Checked, Undetermined };

    ParaFileModel(ParaFileDialogView& view, SettingsTargets targets);

    bool IsExport() const { return export_; }

    // --- the group boxes --------------------------------------------------------------------
    const std::array<Box, kBoxCount>& Boxes() const { return boxes_; }
    // Enabled and checked for the groups of the mask, disabled and unchecked otherwise.
    void SetGroupMask(int mask);
    // The checked boxes, enabled or not.
    int GetGroupMask() const;
    // The operator's click on a box.
    void SetBoxChecked(int index, bool checked);
    SelectAll GetSelectAll() const { return selectAll_; }
    void UpdateSelectAll();
    // None checked: every enabled box checked; otherwise every enabled box unchecked.
    void OnSelectAll();

    // --- the file ---------------------------------------------------------------------------
    const std::string& FilePath() const { return filePath_; }
    void SetFilePath(const std::string& path) { filePath_ = path; }
    // A name whose folder exists; in import mode a readable settings file, whose sections then
    // set the boxes. Enables OK or disables it; CheckFailure says why it failed.
    bool CheckFile();
    bool IsOkEnabled() const { return okEnabled_; }
    const std::string& CheckFailure() const { return checkFailure_; }

    // "...": the chooser starts at the field's file; "Restore", "Defaults..." and "Backup..."
    // in their folders. The file is checked again, also after a cancel.
    void OnBrowse();
    void OnDefaultsOrBackup();
    void OnRestore();

    // --- the two uses -----------------------------------------------------------------------
    // Runs the dialog until it is cancelled or the export or import succeeded; a failure is
    // told and the dialog shown again. The field's text is stored as "ExportParaPath" on every
    // confirmation.
    void SetupExport(int mask);
    void SetupImport();

    // The desktop icon: the chosen groups exported into "<name>.ini" of the user data folder and
    // a launcher on the desktop that starts the program with it.
    const std::string& IconName() const { return iconName_; }
    void SetIconName(const std::string& name) { iconName_ = name; }
    void OnCreateIcon();

    // A first start: the preset tree when "defaults" holds a preset, and its import after OK.
    // False when there is none, the chooser was cancelled or the import failed.
    bool LoadDefaults();
    const std::string& GetDefaultsFile() const { return defaultsFile_; }

    // The groups the imports read.
    SettingsImport& Import() { return import_; }
    bool IncludesMachineOrIo() const { return (Imported() & (kParaMachine | kParaIoMapping)) != 0; }
    bool IncludesOffsets() const { return (Imported() & kParaOffsets) != 0; }
    bool IncludesModuleAddresses() const { return (Imported() & kParaModuleAddresses) != 0; }
    bool IncludesMacros() const { return (Imported() & kParaMacros) != 0; }
    bool IncludesToolList() const { return (Imported() & kParaToolList) != 0; }
    bool IncludesUserVariables() const { return (Imported() & kParaUserVariables) != 0; }

    bool AskYesNo(const std::string& text, const std::string& caption) override;

private:
    int Imported() const { return import_.ImportedGroups(); }
    void Browse(bool fromFolderButton, const std::string& folder);
    bool ImportChecked(const std::string& path, int mask);

    ParaFileDialogView& view_;
    SettingsTargets targets_;
    SettingsImport import_;
    bool export_ = false;
    std::array<Box, kBoxCount> boxes_;
    SelectAll selectAll_ = SelectAll::Checked;
    std::string filePath_;
    bool okEnabled_ = false;
    std::string checkFailure_;
    std::string iconName_ = "myConfig";
    std::string defaultsFile_;
};

} // namespace talvex
