#include "interp/RunFrom.h"

#include "core/Logging.h"
#include "core/NumberText.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "interp/PrgExecState.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"

namespace talvex {

double GetRunFromFeed()
{
    const double feed = ActiveState().GetVarByLetter('F');
    return feed > 0.0 ? feed : GetMachineSettings().DefaultFeed;
}

double GetRunFromSafeZ()
{
    return GetAxisParameters().SafeZLevel;
}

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
    return 60.0 * GetAxisParameters().PathFeedMax;
}

RunFromForm::RunFromForm() : rapidChecked(GetAxisParameters().RunFromRapid) {}

void RunFromForm::Select(Choice selected)
{
    choice = selected;
    AxisParameters& axes = GetAxisParameters();
    switch (selected) {
    case kRetractMovePlunge:
        rapidChecked = axes.RunFromRapid;
        rapidEnabled = true;
        break;
    case kStartImmediately:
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
    if (!file.Write())
        LogMessage(kLogAlways | 1, "RunFrom: %s not written: %s",
                   ParameterFileName(ParamFile::ParameterTable), file.LastError().c_str());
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
