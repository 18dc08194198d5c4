/*
 * Drives one dialog for both writing and reading settings, with the group boxes as the selection
 * that is handed on as a bit mask. An export starts from the caller's mask, an import from the
 * sections CheckFile finds in the file. Both then loop around the modal view until the work
 * succeeds or the operator cancels, so a failure leaves the chosen path and the view open to
 * another try. The icon and preset routes use the same export and import functions but run outside
 * those loops. The model also answers the import's questions by passing them to the view.
 */
#include "ui/setup/ParaFileModel.h"

#include "core/Directories.h"
#include "core/OwnFiles.h"
#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "machine/MachineSettings.h"
#include "ui/setup/PresetScan.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace talvex {

namespace {

constexpr int kParaDialogLog = 0x13;

// The array's order is the box index that SetBoxChecked takes. Macros and icons share one box, so
// either bit in a mask turns it on and GetGroupMask then returns both. Pitch compensation is the
// one box that starts unchecked.
std::array<ParaFileModel::Box, ParaFileModel::kBoxCount> InitialBoxes()
{
    return {{
        {"Machine parameters", kParaMachine},
        {"Tool list", kParaToolList},
        {"Offset positions", kParaOffsets},
        {"Hotkeys", kParaHotkeys},
        {"GUI parameters", kParaGuiParameters},
        {"Program variables", kParaUserVariables},
        {"IO pin mapping", kParaIoMapping},
        {"Module addresses", kParaModuleAddresses},
        {"Macros", kParaMacros | kParaIcons},
        {"Programmable logic", kParaLogic},
        {"Modbus registers", kParaModbus},
        {"Pitch compensation", kParaPitchCompensation, true, false},
        {"Import Filter", kParaImportFilter},
    }};
}

} // namespace

// The import gets `this` as its question port, so the model must outlive any import it runs. The
// select-all state is worked out at once because 12 of the 13 boxes start checked, which makes it
// Undetermined, not the member's initial Checked.
ParaFileModel::ParaFileModel(ParaFileDialogView& view, SettingsTargets targets)
    : view_(view), targets_(targets), import_(targets, this), boxes_(InitialBoxes()),
      filePath_(GetGuiParameters().exportParaPath)
{
    UpdateSelectAll();
}

bool ParaFileModel::AskYesNo(const std::string& text, const std::string& caption)
{
    return view_.AskYesNo(text, caption);
}

// Overwrites what the operator had ticked, so it belongs before the dialog or after a new file has
// been read, not in between.
void ParaFileModel::SetGroupMask(int mask)
{
    for (Box& box : boxes_) {
        box.enabled = (mask & box.bits) != 0;
        box.checked = box.enabled;
    }
    UpdateSelectAll();
}

int ParaFileModel::GetGroupMask() const
{
    int mask = 0;
    for (const Box& box : boxes_)
        if (box.checked)
            mask |= box.bits;
    return mask;
}

// A bad index or a disabled box is ignored, which keeps a group that the file or the caller does
// not offer out of the mask. The view is not told to redraw here.
void ParaFileModel::SetBoxChecked(int index, bool checked)
{
    if (index < 0 || index >= kBoxCount || !boxes_[static_cast<std::size_t>(index)].enabled)
        return;
    boxes_[static_cast<std::size_t>(index)].checked = checked;
    UpdateSelectAll();
}

// Disabled boxes count as well: with 5 boxes enabled and all 5 checked the result is Undetermined,
// since 5 is not 13.
void ParaFileModel::UpdateSelectAll()
{
    int count = 0;
    for (const Box& box : boxes_)
        count += box.checked ? 1 : 0;
    selectAll_ = count == 0 ? SelectAll::Unchecked : count == kBoxCount ? SelectAll::Checked : SelectAll::Undetermined;
}

void ParaFileModel::OnSelectAll()
{
    const bool none = GetGroupMask() == 0;
    for (Box& box : boxes_)
        if (box.enabled)
            box.checked = none;
    // Set directly, as UpdateSelectAll would report Undetermined after a full selection whenever
    // some boxes are disabled.
    selectAll_ = none ? SelectAll::Checked : SelectAll::Unchecked;
    view_.ShowState();
}

// Runs the checks from cheap to costly and stops at the first failure, whose text stays in
// checkFailure_. In import mode success replaces the boxes' state; a failure before the sections
// are read leaves them as they were.
bool ParaFileModel::CheckFile()
{
    checkFailure_.clear();
    bool ok = !filePath_.empty();
    if (!ok) {
        checkFailure_ = Translate("No file chosen.");
    } else {
        std::error_code ec;
        const fs::path folder = fs::path(filePath_).parent_path();
        // A bare name such as "mill.ini" has an empty parent path and is looked up in the current
        // directory. The error_code overload turns a file system error into a plain false instead
        // of an exception.
        ok = fs::is_directory(folder.empty() ? fs::path(".") : folder, ec);
        if (!ok)
            checkFailure_ = Translate("The folder of the file does not exist.");
    }
    if (ok && export_)
        ok = CheckRegularOrNone(filePath_, checkFailure_);
    if (ok && !export_) {
        ParaFile file(ParaFile::kSectionRead);
        ok = OpenSettingsFile(file, filePath_, checkFailure_);
        if (ok) {
            int mask = 0;
            // An empty section name ends the walk. Each section adds its group's bit, so a group
            // spread over several sections is counted once.
            for (std::string name = file.NextSection(); !name.empty(); name = file.NextSection()) {
                const int bit = ParaGroupFlag(name);
                mask |= bit;
                // Module addresses have no section of their own in this case: they lie within the
                // IO mapping, so that section can enable two boxes.
                if (bit == kParaIoMapping && IoMapping::HasModuleList(file))
                    mask |= kParaModuleAddresses;
            }
            SetGroupMask(mask);
            ok = mask != 0;
            if (!ok)
                checkFailure_ = Translate("The file holds no settings.");
        }
    }
    okEnabled_ = ok;
    view_.ShowState();
    return ok;
}

// A cancelled chooser leaves filePath_ alone, but the check still runs because the file may have
// changed on disk meanwhile. In import mode this also sets the boxes anew from the file.
void ParaFileModel::Browse(bool fromFolderButton, const std::string& folder)
{
    std::string path;
    if (view_.ChooseFile(export_, fromFolderButton ? folder : filePath_, path))
        filePath_ = path;
    CheckFile();
}

void ParaFileModel::OnBrowse()
{
    Browse(false, {});
}

void ParaFileModel::OnDefaultsOrBackup()
{
    if (export_) {
        const std::string folder = GetBackupDir();
        LogMessage(kParaDialogLog, "exportPath=%s", folder.c_str());
        Browse(true, folder);
    } else {
        const std::string folder = GetDefaultsDir();
        LogMessage(kParaDialogLog, "importPath=%s", folder.c_str());
        Browse(true, folder);
    }
}

void ParaFileModel::OnRestore()
{
    const std::string folder = GetBackupDir();
    LogMessage(kParaDialogLog, "importPath=%s", folder.c_str());
    Browse(true, folder);
}

void ParaFileModel::SetupExport(int mask)
{
    export_ = true;
    // A demo machine's module addresses are taken out before the boxes are set, which leaves that
    // box disabled so that the operator cannot add it again.
    if (GetMachineSettings().IsDemoMode())
        mask &= ~kParaModuleAddresses;
    SetGroupMask(mask);
    // In export mode the check does not touch the boxes, so the mask just set survives; it only
    // decides whether OK is enabled when the dialog opens.
    CheckFile();
    const std::string caption = Translate("Export Parameters");
    while (view_.RunModal()) {
        GetGuiParameters().exportParaPath = filePath_;
        const int groups = GetGroupMask();
        std::string error;
        if (ExportSettings(filePath_, groups, targets_, &error)) {
            // Only an export of exactly the full mask counts as a full backup; with one group
            // unticked the flag keeps its earlier value.
            if (groups == kParaAllGroups)
                GetGuiParameters().fullBackupDone = true;
            return;
        }
        view_.ShowMessage(FormatTranslated("The settings could not be written to %s:\n%s", filePath_.c_str(),
                                           error.c_str()),
                          caption);
    }
}

// The closing notice is asked for only after a successful import; on failure the caller reads
// LastError instead.
bool ParaFileModel::ImportChecked(const std::string& path, int mask)
{
    const bool ok = import_.ImportFile(path, mask);
    if (ok) {
        const std::string notice = import_.ClosingNotice();
        if (!notice.empty())
            view_.ShowMessage(notice, Translate("Import Parameters"));
    }
    return ok;
}

void ParaFileModel::SetupImport()
{
    export_ = false;
    // Must come before the first RunModal: it fills the boxes from the remembered file, and
    // without it the dialog would open with the boxes of an earlier use.
    CheckFile();
    const std::string caption = Translate("Import Parameters");
    while (view_.RunModal()) {
        GetGuiParameters().exportParaPath = filePath_;
        const int groups = GetGroupMask();
        // The file may hold settings while the operator has unticked all of them; the dialog is
        // then shown again instead of running an import that reads nothing.
        if (groups == 0) {
            view_.ShowMessage(Translate("Choose at least one group."), caption);
            continue;
        }
        if (ImportChecked(filePath_, groups))
            return;
        view_.ShowMessage(FormatTranslated("The settings could not be read from %s:\n%s", filePath_.c_str(),
                                           import_.LastError().c_str()),
                          caption);
    }
}

// Works in three steps, each ending the method on failure: the name is checked, the settings file
// written, the shortcut made. The file comes first because the shortcut refers to it, so a failed
// export leaves no shortcut behind.
void ParaFileModel::OnCreateIcon()
{
    const std::string caption = Translate("Save Desktop Icon");
    if (!view_.AskYesNo(
            Translate("You are about to create a desktop icon for a special\nconfiguration. This means that for every "
                      "future restart\nof the software all parameters with the checkmarks set\nwill be overwritten "
                      "with the current values. This can\nlead to serious crashes if, for example, offsets and\ntools "
                      "are saved in the icon.\nSaving parameters to a desktop icon is only useful\nto reset parameters "
                      "to a known state or to switch\nbetween multiple machine configurations.\nDO NOT use it to "
                      "create a simple shortcut. Please\nuse a simple file link to the executable in this case.\nDo "
                      "you want to proceed anyway?"),
            Translate("Desktop-Icon warning")))
        return;
    // Changed in place before the checks, so "my mill" becomes "my_mill" in both the settings
    // file's name and the shortcut's. A name of spaces alone becomes underscores and is not taken
    // as empty.
    for (char& c : iconName_)
        if (c == ' ')
            c = '_';
    view_.ShowState();
    // Has to precede the next check, which calls front() and so needs at least one character.
    if (iconName_.empty()) {
        view_.ShowMessage(Translate("Please provide a name for the icon"), caption);
        view_.FocusIconName();
        return;
    }
    // The name makes a file of the user data folder and one on the desktop: no folder parts.
    if (iconName_.find_first_of("/\\") != std::string::npos || iconName_.front() == '.') {
        view_.ShowMessage(Translate("The icon name must not contain \"/\" or \"\\\" nor begin with \".\"."), caption);
        view_.FocusIconName();
        return;
    }
    const std::string file = GetUserDataDir() + "/" + iconName_ + kIconSettingsExtension;
    std::string error;
    if (!ExportSettings(file, GetGroupMask(), targets_, &error)) {
        view_.ShowMessage(
            FormatTranslated("Could not create icon file.\n%s could not be written: %s", file.c_str(), error.c_str()),
            caption);
        return;
    }
    if (!CreateDesktopShortcut(iconName_ + ".lnk", GetExecutablePath(), std::string(kProgramName) + " " + iconName_,
                               GetExecutableDir(), file, &error)) {
        // The settings file stays: the operator can start the program with it by hand.
        view_.ShowMessage(
            FormatTranslated("Could not create icon file.\n%s\nThe settings file is %s.", error.c_str(), file.c_str()),
            caption);
        return;
    }
    view_.ShowMessage(Translate("Icon file created successfully"), caption);
}

// Looks for a preset first so that no empty chooser appears, then examines the chosen file before
// any setting is changed. The return value tells whether the preset is in force.
bool ParaFileModel::LoadDefaults()
{
    if (!HasPresetFile(ScanPresets(GetConfigDir(), "defaults")))
        return false;
    std::string path;
    if (!view_.ChoosePreset(path) || path.empty())
        return false;
    // Stored before the file is examined, so GetDefaultsFile names the chosen preset even when it
    // is refused.
    defaultsFile_ = path;
    LogMessage(kParaDialogLog, "Path: %s", path.c_str());
    // A preset is taken whole or not at all: one cut short or without a machine would leave the
    // first start a machine of no axes. One whose axis map is cut short keeps the axes in force
    // (the starter mill's) under its other settings, and says so.
    ParaFile in(ParaFile::kSectionRead);
    std::string reason;
    // If opening fails, `reason` already carries the message and the outline is skipped. Otherwise
    // a general refusal takes precedence over the missing axis map, and a map that was cut short
    // is let through.
    if (OpenSettingsFile(in, path, reason)) {
        const SettingsOutline outline = OutlineSettings(in);
        reason = SettingsRefusal(outline);
        if (reason.empty() && !outline.machine && !outline.mapCut)
            reason = Translate("The file holds no machine: its axis map is missing.");
    }
    // The order matters: with a reason present the import is not started at all. An empty reason
    // inside the block therefore means the import itself failed, and its own error is taken.
    if (!reason.empty() || !import_.ImportFile(path, kParaAllGroups)) {
        if (reason.empty())
            reason = import_.LastError();
        LogMessage(kParaDialogLog, "preset %s refused: %s", path.c_str(), reason.c_str());
        view_.ShowMessage(FormatTranslated("The machine preset %s has not been loaded:\n%s\nThe first start goes on "
                                           "with a three-axis mill.",
                                           path.c_str(), reason.c_str()),
                          Translate("Predefined parameters"));
        return false;
    }
    const std::string notice = import_.ClosingNotice();
    if (!notice.empty())
        view_.ShowMessage(notice, Translate("Predefined parameters"));
    return true;
}

} // namespace talvex
