/*
 * Turns a DXF drawing into a G-code program. Load reads the drawing into the post-processor pp and
 * sets loaded_; StartConversation then checks the drawing, applies the settings kept in the
 * parameter file and writes the program. Each stage runs only when the one before it succeeded, so
 * a refused drawing does not reach the write.
 */
#include "importers/dxf/DXF_Parser.h"

#include "core/Logging.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "importers/dxf/DxfImportModel.h"

#include <utility>

namespace talvex {

DXF_Parser::DXF_Parser(std::string fileName) : fileName_(std::move(fileName)) {}

void DXF_Parser::LayerAdded(const std::string& name)
{
    // The match must lie past position 0: "1_Rohmaterial" is found at 2 and switches the knife on,
    // while plain "Rohmaterial" is found at 0 and does not.
    const std::size_t at = name.find("Rohmaterial");
    if (at != std::string::npos && at > 0)
        pp.SetTangentialKnife(true);
}

int DXF_Parser::Load()
{
    loaded_ = false;
    const bool read = ReadFile(fileName_);
    const DxfReadReport& r = Report();
    // A broken DXF drawing is taken, so that the conversion can say what is wrong with it.
    const bool broken = r.dxfStructure && (!read || r.badInput > 0 || r.truncated);
    if (!(read && !pp.IsEmpty()) && !broken)
        return 0;
    loaded_ = true;
    return 100;
}

bool DXF_Parser::PrepareConversion(ParaFile& guiSettings)
{
    if (!CheckDrawing())
        return false;
    config.ReadFromFile(guiSettings);
    std::vector<std::string> unassigned;
    if (!config.ApplySettings(pp, &unassigned)) {
        error_ = UnassignedLayersMessage(unassigned);
        return false;
    }
    return true;
}

bool DXF_Parser::CheckDrawing()
{
    error_.clear();
    if (!loaded_)
        return false;
    if (const std::string fault = ReadFault(); !fault.empty()) {
        error_ = fault;
        return false;
    }
    return true;
}

bool DXF_Parser::StartConversation(ParaFile& guiSettings)
{
    return PrepareConversion(guiSettings) && WriteProgram();
}

bool DXF_Parser::WriteProgram()
{
    if (std::string fault = PlacedProgramFault(); !fault.empty()) {
        error_ = std::move(fault);
        return false;
    }
    if (!pp.WriteGCode(fileName_, false, 0)) {
        error_ = pp.GetWriteError();
        return false;
    }
    // The name changes only after a successful write, so GetOutputName gives "part.dxf" up to here
    // and "part.dxf.nc" from now on.
    fileName_ += ".nc";
    if (const std::string notes = Report().Notes(); !notes.empty())
        LogMessage(kLogAlways | 3, "DXF import: %s", notes.c_str());
    return true;
}

bool DXF_Parser::RunDialog(wxWindow* /*parent*/)
{
    if (!loaded_)
        return false;
    const bool written = StartConversation(GetParameterFile(ParamFile::GuiSettings));
    if (!error_.empty())
        LogMessage(kLogAlways | 3, "DXF import: %s", error_.c_str());
    return written;
}

ImporterFactory DxfImporterFactory()
{
    return [](const std::string& fileName) { return std::make_unique<DXF_Parser>(fileName); };
}

} // namespace talvex
