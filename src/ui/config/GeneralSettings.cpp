/*
 * Copies the machine settings into plain values for the page's controls and writes them back, so
 * neither step needs a window. LoadGeneralValues takes the list of languages from its caller and
 * keeps it in the values, because StoreGeneralValues later turns the chosen index back into a name
 * from that same list. Two small helpers choose and normalise the watch folder.
 */
#include "ui/config/GeneralSettings.h"

#include "machine/AxisConfig.h"
#include "machine/MachineSettings.h"
#include "ui/config/ConfigFields.h"

#include <filesystem>

namespace talvex {

GeneralValues LoadGeneralValues(const MachineSettings& settings, std::vector<std::string> languages)
{
    GeneralValues v;
    v.languages = std::move(languages);
    // Searches v.languages, not the parameter, which the line above has moved from; the two lines
    // cannot be swapped.
    v.language = FindNoCase(v.languages, settings.Language);
    v.machineType = ChoiceEntry(settings.MachineType, AxisConfigCount());
    v.comment = settings.MachineDescr;
    v.displayUnits = settings.DisplayInch ? 1 : 0;
    v.reloadMode = ChoiceEntry(settings.WatchFileMode, kReloadModes);
    v.watchPath = settings.WatchFileDir;
    v.loadLastJob = settings.LoadLastJob;
    v.stopOnError = settings.StopOnError;
    v.ignoreZPreview = settings.ignoreZPreview;
    v.restoreTransformation = ChoiceEntry(settings.RestoreTransformation, kRestoreModes);
    v.toolChange = ChoiceEntry(settings.ToolChangeMode, kToolChangeModes);
    v.alwaysG79 = settings.AlwaysG79;
    v.toolChangeInterruptible = settings.ToolChangeInt;
    v.g53Mode = ChoiceEntry(settings.ModalG53, kG53Modes);
    return v;
}

void StoreGeneralValues(const GeneralValues& v, MachineSettings& settings)
{
    // The lower bound rejects -1 before the cast to an unsigned index, and an empty list fails the
    // upper bound, so the stored language stays in both cases.
    if (v.language >= 0 && v.language < static_cast<int>(v.languages.size()))
        settings.Language = v.languages[static_cast<std::size_t>(v.language)];
    // The stored number is passed along so that a choice without a selection can hand it back
    // unchanged.
    settings.MachineType = ChoiceValue(v.machineType, settings.MachineType);
    settings.MachineDescr = v.comment;
    settings.StopOnError = v.stopOnError;
    settings.ignoreZPreview = v.ignoreZPreview;
    settings.LoadLastJob = v.loadLastJob;
    settings.RestoreTransformation = ChoiceValue(v.restoreTransformation, settings.RestoreTransformation);
    settings.ToolChangeMode = ChoiceValue(v.toolChange, settings.ToolChangeMode);
    settings.ToolChangeInt = v.toolChangeInterruptible;
    settings.AlwaysG79 = v.alwaysG79;
    // Two entries: with none selected the stored flag stays.
    if (v.displayUnits >= 0)
        settings.DisplayInch = v.displayUnits != 0;
    settings.WatchFileMode = ChoiceValue(v.reloadMode, settings.WatchFileMode);
    settings.WatchFileDir = v.watchPath;
    settings.ModalG53 = ChoiceValue(v.g53Mode, settings.ModalG53);
}

std::string WatchChooserStart(const std::string& field, const std::string& ncFilePath)
{
    return field.empty() ? ncFilePath : field;
}

std::string WatchPathOf(const std::string& folder)
{
    constexpr char kSeparator = std::filesystem::path::preferred_separator;
    // The empty test must come first, since back() on an empty string is undefined. On Linux "/nc"
    // becomes "/nc/", while "/nc/" comes back as it is.
    if (!folder.empty() && folder.back() == kSeparator)
        return folder;
    return folder + kSeparator;
}

} // namespace talvex
