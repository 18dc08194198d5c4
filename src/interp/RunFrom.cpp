/*
 * Decides what resuming an interrupted program offers and stores, with no display code. A form is
 * built knowing whether the approach is available, Select and SetRapidChecked change its choice
 * and rapid box, and Accept stores the entries and turns the choice into a result code. The axis
 * parameters are shared state, and Select can write to them before Accept does.
 */
#include "interp/RunFrom.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/NumberText.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "interp/GCodeParser.h"
#include "interp/PrgExecState.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"

#include <filesystem>

namespace talvex {

namespace {

constexpr const char* kResumeMacro = "PrgResume";

} // namespace

double GetRunFromFeed()
{
    const double feed = ActiveState().GetVarByLetter('F');
    return feed > 0.0 ? feed : GetMachineSettings().DefaultFeed;
}

double GetRunFromSafeZ()
{
    return GetAxisParameters().SafeZLevel;
}

// The two flags are judged separately: with both set, the caution, its picture and the cursor
// warning are on, but not the cursor picture. Other bits are ignored.
RunFromWarnings RunFromWarningsFor(std::uint32_t flags)
{
    const bool moved = (flags & PrgExecState::kMoved) != 0;
    const bool lineChanged = (flags & PrgExecState::kLineChanged) != 0;
    RunFromWarnings warnings;
    warnings.cautionPicture = moved;
    warnings.caution = moved;
    warnings.cursorWarning = lineChanged;
    // One picture beside the warnings is enough when both are shown.
    warnings.cursorPicture = lineChanged && !moved;
    return warnings;
}

double RunFromForm::FeedMax()
{
    // The stored maximum is per second, so 100 becomes 6000 per minute.
    return 60.0 * GetAxisParameters().PathFeedMax;
}

std::string ResumeMacroMissingText()
{
    const std::string file = (std::filesystem::path(GetMacroDir()) / kResumeMacro).string() + ".txt";
    return FormatTranslated("The macro file %s is missing: retract, move and plunge cannot run without it. "
                            "Start immediately instead, or add the macro file.",
                            file.c_str());
}

RunFromForm::RunFromForm(bool approach)
    : rapidChecked(GetAxisParameters().RunFromRapid), approachAvailable(approach)
{
    // Stores the box as it was read: nothing changes until OK.
    if (!approachAvailable)
        Select(kStartImmediately);
}

bool RunFromForm::ResumeMacroFound()
{
    return !GCodeParser::FindMacroFile(kResumeMacro).empty();
}

void RunFromForm::Select(Choice selected)
{
    // Returns before anything is changed, so the earlier choice and box stay.
    if (selected == kRetractMovePlunge && !approachAvailable)
        return;
    choice = selected;
    AxisParameters& axes = GetAxisParameters();
    switch (selected) {
    case kRetractMovePlunge:
        rapidChecked = axes.RunFromRapid;
        rapidEnabled = true;
        break;
    case kStartImmediately:
        // Must come before the box is cleared: retract-move-plunge reads this value back when it
        // is selected again.
        axes.RunFromRapid = rapidChecked;
        rapidChecked = false;
        rapidEnabled = false;
        break;
    case kCursorBack:
        break;
    }
}

void RunFromForm::SetRapidChecked(bool checked)
{
    if (rapidEnabled)
        rapidChecked = checked;
}

int RunFromForm::Accept(const std::string& safeZText, const std::string& feedText) const
{
    AxisParameters& axes = GetAxisParameters();
    axes.SafeZLevel = TextToDoubleOr0(safeZText);
    axes.RunFromRapid = rapidChecked;
    ParaFile& file = GetParameterFile(ParamFile::ParameterTable);
    axes.SaveOffsets(file);
    // A failed write is only logged: the new values stay in memory and the result is returned as
    // usual.
    if (!file.Write())
        LogMessage(kLogAlways | 1, "RunFrom: %s not written: %s",
                   ParameterFileName(ParamFile::ParameterTable), file.LastError().c_str());
    // A text that reads as 0 is stored too, and GetRunFromFeed then answers the default feed.
    ActiveState().SetVarByLetter('F', TextToDoubleOr0(feedText));
    switch (choice) {
    case kStartImmediately:
        return kResultStartImmediately;
    case kRetractMovePlunge:
        return kResultRetractMovePlunge;
    case kCursorBack:
        break;
    }
    return kResultCursorBack;
}

} // namespace talvex
