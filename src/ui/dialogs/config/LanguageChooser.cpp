/*
 * Offers the scanned language catalogs in a modal list and turns the pick into a loaded catalog.
 * The scanned vector, the list entries and the dialog's selection share one index, so their order
 * must stay the same.
 */
#include "ui/dialogs/config/LanguageChooser.h"

#include "core/Translate.h"
#include "core/lang/LanguageCatalog.h"

#include <vector>
#include <wx/arrstr.h>
#include <wx/choicdlg.h>

namespace talvex {

bool ChooseLanguage(wxWindow* parent, const wxString& caption, std::string& name)
{
    std::vector<std::string> catalogs;
    LanguageScanCatalogs(catalogs);
    // Remembered because the entry added below is no scanned catalog: when nothing was found, OK
    // keeps the caller's name and loads that.
    const bool placeholder = catalogs.empty();
    if (placeholder)
        catalogs.push_back("English");

    wxArrayString choices;
    int preselected = -1;
    for (std::size_t i = 0; i < catalogs.size(); ++i) {
        choices.push_back(wxString::FromUTF8(catalogs[i]));
        if (catalogs[i] == name)
            preselected = static_cast<int>(i);
    }

    wxSingleChoiceDialog dialog(parent, wxString::FromUTF8(Translate("Please choose a language:")), caption,
                                choices, nullptr, wxCHOICEDLG_STYLE | wxRESIZE_BORDER);
    dialog.SetName("ChooseLanguage");
    if (preselected >= 0)
        dialog.SetSelection(preselected);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    const int chosen = dialog.GetSelection();
    if (chosen >= 0 && !placeholder)
        name = catalogs[static_cast<std::size_t>(chosen)];
    return LoadLanguageCatalog(name);
}

} // namespace talvex
