/*
 * Puts the settings dialog between the importer's acceptance check and its conversion. A file that
 * is not accepted returns false before any dialog opens, and so does a dialog ended without OK.
 * The settings that filled the dialog are then passed to the conversion, whose error text, if any,
 * is logged.
 */
#include "ui/dialogs/import/HpglImportRoad.h"

#include "core/Logging.h"
#include "core/ParameterFiles.h"
#include "importers/hpgl/HpglImportModel.h"
#include "ui/dialogs/import/DxfImportRoad.h"
#include "ui/dialogs/import/HPGL_Import.h"

#include <wx/utils.h>

namespace talvex {

bool HpglDialogImport::Convert(wxWindow* parent)
{
    // The import keeps a busy cursor over the whole chain; not over the dialogs.
    wxBusyCursorSuspender notBusy;
    if (!IsAccepted())
        return false;
    ParaFile& guiSettings = GetParameterFile(ParamFile::GuiSettings);
    HpglImportModel model(config, this, MachineDxfLimits());
    {
        // The block destroys the dialog before the conversion starts.
        HPGL_Import dialog(parent, model);
        dialog.Init(guiSettings);
        if (dialog.ShowModal() != wxID_OK)
            return false;
    }
    const bool written = RunConversion(guiSettings);
    if (!GetError().empty())
        LogMessage(kLogAlways | 3, "HPGL import: %s", GetError().c_str());
    return written;
}

ImporterFactory HpglDialogImporterFactory()
{
    return [](const std::string& fileName) { return std::make_unique<HpglDialogImport>(fileName); };
}

} // namespace talvex
