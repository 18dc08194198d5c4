#pragma once
// The macro dialog's list: one row per macro, its name and its description, in macro order.
#include <wx/listctrl.h>

#include <string>

namespace talvex {

class MacroListCtrl : public wxListCtrl {
public:
    MacroListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxLC_REPORT | wxLC_SINGLE_SEL,
                  const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListCtrlNameStr);

    // Both columns and all 56 rows afresh.
    void Fill();
    // The selected row's name; false when no row is selected.
    bool GetSelectedName(std::string& name) const;

    int selectedRow = -1; // written by the dialog's selection handlers
};

} // namespace talvex
