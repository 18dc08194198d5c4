#include "importers/prefilters/ProgramPreFilters.h"

#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/Translate.h"
#include "importers/prefilters/ImportDinIso.h"
#include "importers/prefilters/NCP_Filter.h"

namespace talvex {

namespace {

constexpr int kLogPreFilter = 19;

// Detect, then Convert when the score is not 0; false after a failed conversion was reported.
bool RunFilter(ImportFilter& filter, const char* caption)
{
    if (filter.Detect() == ImportFilter::kNotRecognised || filter.Convert(nullptr))
        return true;
    LogMessage(kLogPreFilter, "Conversion of %s failed: %s", filter.GetFileName().c_str(),
               filter.GetError().c_str());
    ShowMessageBox(Translate(caption),
                   FormatTranslated("%s could not be converted.\n%s", filter.GetFileName().c_str(),
                                    filter.GetError().c_str()));
    return false;
}

} // namespace

PreFilterResult RunProgramPreFilters(const std::string& fileName, const std::string& sourceName)
{
    PreFilterResult result;
    if (fileName.empty()) {
        result.load = false;
        return result;
    }
    ImportDinIso dinIso(fileName);
    if (!RunFilter(dinIso, "ConstruCam Import Filter")) {
        result.load = false;
        return result;
    }
    result.program = dinIso.GetOutputName();
    result.watchFile = fileName;
    result.watchSource = result.program != fileName ? result.program : sourceName;

    // Runs on the program file itself; its output is not loaded.
    NCP_Filter ncp(fileName);
    RunFilter(ncp, "Isel NCP Import Filter");
    return result;
}

} // namespace talvex
