#include "ui/dialogs/import/GerberImportRoad.h"

#include "ui/dialogs/import/GERBER_Import.h"

#include <wx/utils.h>

namespace talvex {

bool GerberDialogImport::Convert(wxWindow* parent)
{
    // The import keeps a busy cursor over the whole chain; not over the dialog.
    wxBusyCursorSuspender notBusy;
    SetDefaults();
    if (!IsLoaded())
        return false;
    {
        GERBER_Import dialog(parent, *this);
        if (dialog.ShowModal() != wxID_OK)
            return false;
    }
    return WriteProgram();
}

ImporterFactory GerberDialogImporterFactory()
{
    return [](const std::string& fileName) { return std::make_unique<GerberDialogImport>(fileName); };
}

} // namespace talvex
