#pragma once
// The options of the Gerber dispenser import: nine fields that start with the filter's settings
// and go into them at OK. OK is refused with the reason, naming the field, while one of them
// cannot be used (GerberImportModel); the dialog then stays open.
#include "importers/gerber/GerberImportModel.h"

#include <array>
#include <wx/dialog.h>

class wxCommandEvent;
class wxTextCtrl;

namespace talvex {

class Gerber_RS274X;

class GERBER_Import : public wxDialog {
public:
    GERBER_Import(wxWindow* parent, Gerber_RS274X& filter);

    wxTextCtrl* Field(GerberField field) const { return fields_[static_cast<std::size_t>(field)]; }

private:
    void OnOk(wxCommandEvent& event);

    Gerber_RS274X& filter_;
    std::array<wxTextCtrl*, kGerberFieldCount> fields_{};
};

} // namespace talvex
