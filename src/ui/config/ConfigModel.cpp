/*
 * Holds the working state of a configuration session and ends it in one of two ways. Commit moves
 * the copies into the globals, writes the files and reports the outcome; Discard drops the changes
 * and restores the language catalog. Pages add to the shared modified_ flag and the written_ set,
 * and Commit clears both at its end.
 */
#include "ui/config/ConfigModel.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/Parameters.h"
#include "core/Translate.h"
#include "core/lang/LanguageCatalog.h"
#include "machine/MachineSettings.h"

#include <vector>

namespace talvex {

// settings_ is a reference to the live settings, while axes_ and map_ are copies. kind_ reads
// settings_, which therefore has to stay declared before it.
ConfigModel::ConfigModel(ConfigQuestionPort& questions, Parameters& variables)
    : questions_(questions), settings_(GetMachineSettings()), variables_(variables),
      axes_(GetAxisParameters()), map_(GetAxisMap()), kind_(settings_.MachineType),
      openingCatalog_(ActiveLanguageCatalog())
{
}

bool ConfigModel::PickLanguage(const std::string& name)
{
    const std::string previous = ActiveLanguageCatalog();
    if (!LoadLanguageCatalog(name)) {
        // Reloaded before the message is built, so that Translate works with the earlier catalog
        // again.
        LoadLanguageCatalog(previous);
        LogMessage(kLogUserActions | 5, "language catalog %s could not be loaded", name.c_str());
        questions_.ShowMessage(
            FormatTranslated("The language catalog \"%s\" could not be loaded.", name.c_str()),
            Translate("Language selection"));
        return false;
    }
    modified_ = languageChanged_ = true;
    return true;
}

void ConfigModel::PickG53Mode(int entry)
{
    if (entry == 0 || entry == 1)
        questions_.ShowNotice(
            Translate("Changing the G53 behaviour mode affects\nall macros. Make sure you have "
                      "installed\nmacros that are compatible with the selected\nmode and "
                      "software version!"),
            Translate("Warning"));
}

void ConfigModel::Commit()
{
    AxisParameters& axes = GetAxisParameters();
    axes = axes_;
    ChannelLetters letters = map_.Entries();
    letters[8] = 0; // the spindle's channel carries no axis
    // Rebuilt from the working axis parameters before it replaces the global map, so the map in
    // force and the one written to the file both lack channel 8.
    map_.Build(letters, kind_, axes_);
    AxisMap& map = GetAxisMap();
    map = map_;
    ParaFile& file = GetParameterFile(ParamFile::ParameterTable);
    map.Write(file);
    axes.Save(file);
    settings_.Save(file, true);
    // Map, axis parameters and settings are first collected in the same file object, then written
    // once.
    file.Write();
    Parameters::WriteVariableFile(variables_, false); // named with the other files below
    written_.insert(ParamFile::ParameterTable);
    written_.insert(ParamFile::VariableTable);

    if (languageChanged_)
        questions_.ShowNotice(
            Translate("The language has been changed. However, text in\nopen windows won't be "
                      "updated until the next\nrestart of the software."),
            Translate("Language selection"));
    // Has to run before written_ is cleared, since the set tells it which files to check. It
    // includes files the pages noted before the commit.
    ReportFailedWrites();
    written_.clear();
    modified_ = false;
}

void ConfigModel::ReportFailedWrites()
{
    std::string failed;
    std::vector<const ParaFile*> files;
    for (ParamFile f : written_) {
        const ParaFile& file = GetParameterFile(f);
        files.push_back(&file);
        // A file that is still modified after its write did not reach the disk. Being a set,
        // written_ names each file once even if it was noted repeatedly.
        if (file.IsModified())
            failed += std::string("\n") + ParameterFileName(f) + ": " + file.LastError();
    }
    TellUnwritten(files); // the message list keeps them after the box
    if (failed.empty()) {
        AdviseBackup();
        return;
    }
    questions_.ShowMessage(
        FormatTranslated("These files could not be written:%s\n\nThe new settings are in use "
                         "until the program ends.",
                         failed.c_str()),
        Translate("Save Configuration"));
}

void ConfigModel::AdviseBackup()
{
    // The flag is read a second time after the notice because the box may just have set it.
    // Without a full backup it is taken back, and the advice returns with the next save.
    GuiParameters& gui = GetGuiParameters();
    if (!gui.GetDontAnoyFlag(kBackupNotice))
        questions_.ShowDontAnoyNotice(
            Translate(
                "After changing the machine parameters it's strongly\nrecommended to make a Backup of the "
                "settings.\nPlease go to Menu -> File -> Export settings...)\nIf you have problems, please "
                "read the manual.\n(see Menu - Help - User manual or Online help)"),
            Translate("Important"), kBackupNotice);
    // "Don't show again" counts only once every group has been exported.
    if (!gui.fullBackupDone && gui.GetDontAnoyFlag(kBackupNotice))
        gui.SetDontAnoyFlag(kBackupNotice, false);
}

bool ConfigModel::ConfirmDiscard()
{
    // Without a change the question is skipped, but Discard still runs.
    if (modified_ &&
        !questions_.AskYesNo(Translate("Configuration was modified\nAre you sure you want to discard "
                                       "the changes?"),
                             Translate("Save Configuration")))
        return false;
    Discard();
    return true;
}

void ConfigModel::Discard()
{
    // The copies of axes and map need no undoing, as the globals they came from are replaced only
    // in Commit.
    modified_ = false;
    // The picked catalog would otherwise serve every window opened later.
    if (ActiveLanguageCatalog() != openingCatalog_)
        LoadLanguageCatalog(openingCatalog_);
}

} // namespace talvex
