/*
 * Fills a two-column list from the macro table, with row and macro index equal, so that a selected
 * row can be used directly as a macro index.
 */
#include "ui/dialogs/operation/MacroListCtrl.h"

#include "interp/MacroTable.h"
#include "ui/widgets/UiText.h"

namespace talvex {

MacroListCtrl::MacroListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style, validator, name)
{
    Fill();
}

void MacroListCtrl::Fill()
{
    // Removes the columns as well as the rows, which is why both are inserted again.
    ClearAll();
    InsertColumn(0, UiText("Name"), wxLIST_FORMAT_LEFT);
    SetColumnWidth(0, 75);
    InsertColumn(1, UiText("Description"), wxLIST_FORMAT_LEFT, 250);
    for (int index = 0; index < kMacroCount; ++index) {
        const long row = InsertItem(index, wxString::FromUTF8(GetMacroName(index)));
        SetItem(row, 1, wxString::FromUTF8(GetMacroDescription(index)));
    }
}

bool MacroListCtrl::GetSelectedName(std::string& name) const
{
    // Rejects -1 and any row past the end; name is then left unchanged.
    if (selectedRow < 0 || selectedRow >= GetItemCount())
        return false;
    name = GetItemText(selectedRow, 0).utf8_string();
    return true;
}

} // namespace talvex
