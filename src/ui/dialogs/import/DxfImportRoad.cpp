/*
 * Runs the DXF import from the check of the drawing to the written program. Convert asks with
 * ImportSetup first, then either hands over to RunDialog or reads the settings into config and
 * lets DXF_Import edit them through one DxfImportModel. That model works on the parser's own
 * config and pp, so WriteProgram can follow the dialog directly. MachineDxfLimits supplies the
 * spindle and feed bounds.
 */
#include "ui/dialogs/import/DxfImportRoad.h"

#include "core/Logging.h"
#include "core/ParameterFiles.h"
#include "core/Rights.h"
#include "core/Translate.h"
#include "core/users/UserManagement.h"
#include "importers/dxf/DxfImportModel.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "ui/dialogs/import/DXF_Import.h"
#include "ui/dialogs/import/ImportSetup.h"

#include <algorithm>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace talvex {

// The feed bound follows the fastest axis: velocities of 50, 80 and 30 mm/s give 60 * 80 = 4800
// mm/min. Without axes it stays 0.
DxfMachineLimits MachineDxfLimits()
{
    DxfMachineLimits limits;
    const MachineSettings& m = GetMachineSettings();
    limits.minSpindle = m.MinS;
    limits.maxSpindle = m.MaxS;
    double velocity = 0.0;
    for (const AxisRecord& axis : GetAxisParameters().Axes)
        velocity = std::max(velocity, axis.MaxVelocity);
    limits.maxFeed = 60.0 * velocity; // mm/s to mm/min
    return limits;
}

bool DxfDialogParser::Convert(wxWindow* parent)
{
    // The import keeps a busy cursor over the whole chain; not over the questions.
    wxBusyCursorSuspender notBusy;
    if (!CheckDrawing())
        return false;
    bool setupRequested = false;
    bool allowed = false;
    {
        ImportSetup setup(parent);
        setup.SetFileName(GetFileName());
        setup.SetLayerCount(static_cast<int>(pp.layers.size()));
        setup.SetNotes(Report().Notes());
        allowed = GetUserManagement().CheckRight(Rights::SetupDXFFilter, true);
        setup.EnableSetup(allowed);
        if (setup.ShowModal() != wxID_OK)
            return false;
        setupRequested = setup.SetupRequested();
    }
    if (!setupRequested)
        return RunDialog(parent);
    // A request without the right ends here, before any settings are read.
    if (!allowed)
        return false;

    ParaFile& guiSettings = GetParameterFile(ParamFile::GuiSettings);
    config.ReadFromFile(guiSettings);
    DxfImportModel model(config, pp, MachineDxfLimits());
    // With individual data a failed assignment brings a notice, and the dialog opens all the same.
    if (!model.Apply() && config.individual != 0)
        wxMessageBox(
            wxString::FromUTF8(Translate("Not all Layer could be assigned, but the setting is individual.\n"
                                         "Please open the Filtersetup and check the data.")),
            wxMessageBoxCaptionStr, wxOK, parent);
    bool save = false;
    {
        DXF_Import dialog(parent, model);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        save = dialog.SaveParameters();
    }
    std::string saveError;
    // The settings go out before the program, but a failed save does not stop it: saveError is
    // shown afterwards, and the result depends on written alone.
    const bool saved = !save || config.WriteToFile(guiSettings, saveError);
    const bool written = WriteProgram();
    if (!written)
        LogMessage(kLogAlways | 3, "DXF import: %s", GetError().c_str());
    if (!saved)
        wxMessageBox(wxString::FromUTF8(saveError), wxMessageBoxCaptionStr, wxOK | wxICON_ERROR, parent);
    return written;
}

ImporterFactory DxfDialogImporterFactory()
{
    return [](const std::string& fileName) { return std::make_unique<DxfDialogParser>(fileName); };
}

} // namespace talvex
