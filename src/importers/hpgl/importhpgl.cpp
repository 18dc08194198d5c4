/*
 * Runs an HPGL file from parsing to the written program, with the object itself being the parser
 * whose pens the settings fill and check. Load must succeed first, since accepted_ gates the
 * conversion; then PrepareSettings, StartConversion and RunConversion follow in that order, and
 * Convert chains them without a dialog.
 */
#include "importers/hpgl/importhpgl.h"

#include "core/Logging.h"
#include "core/ParameterFiles.h"

namespace talvex {

importhpgl::importhpgl(std::string fileName) : fileName_(std::move(fileName)) {}

importhpgl::~importhpgl() = default;

int importhpgl::Load()
{
    // Cleared first so that a failed parse cannot leave an earlier acceptance in force.
    accepted_ = false;
    if (!ParseFile(fileName_))
        return 0;
    // The comparison is strict: a density of exactly 2.0 is refused.
    accepted_ = PointDensity() > 2.0;
    return accepted_ ? 100 : 0;
}

void importhpgl::PrepareSettings(ParaFile& guiSettings)
{
    config.ResetToDefaults();
    config.LoadConfig(guiSettings, *this);
}

std::string importhpgl::StartConversion()
{
    std::string messages;
    const bool clean = config.CheckPens(*this, messages);
    return !clean && config.UsesPenValues() ? messages : std::string();
}

bool importhpgl::RunConversion(ParaFile& guiSettings)
{
    error_.clear();
    if (!accepted_)
        return false;
    // Copies the options into the parser part of this object, so it has to come before WriteGCode.
    config.ApplyTo(*this);
    std::string saveError;
    if (!config.SaveConfig(guiSettings, *this, saveError))
        error_ = saveError;
    if (!WriteGCode(fileName_)) {
        // A save error may already be held here; the write error goes in front of it, so both
        // reach the operator.
        error_ = error_.empty() ? GetWriteError() : GetWriteError() + "\n" + error_;
        return false;
    }
    // Changed only after a successful write, so on failure the name is still the drawing's. From
    // here on GetFileName returns the program's name as well.
    fileName_ += ".nc";
    return true;
}

bool importhpgl::Convert(wxWindow* /*parent*/)
{
    if (!accepted_)
        return false;
    ParaFile& settings = GetParameterFile(ParamFile::GuiSettings);
    PrepareSettings(settings);
    const std::string box = StartConversion();
    // There is nobody to confirm the corrections here, so they are logged and the conversion goes
    // on.
    if (!box.empty())
        LogMessage(kLogAlways | 3, "HPGL import: %s", box.c_str());
    const bool written = RunConversion(settings);
    if (!error_.empty())
        LogMessage(kLogAlways | 3, "HPGL import: %s", error_.c_str());
    return written;
}

ImporterFactory HpglImporterFactory()
{
    return [](const std::string& fileName) { return std::make_unique<importhpgl>(fileName); };
}

} // namespace talvex
