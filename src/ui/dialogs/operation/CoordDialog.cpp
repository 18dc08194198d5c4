#include "ui/dialogs/operation/CoordDialog.h"

#include "core/Translate.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/myTextCtrl.h"

#include <algorithm>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace talvex {

namespace {

struct CoordDialogIds {
    wxWindowID text, check;
};

const CoordDialogIds& CoordDialogIdSet()
{
    static const CoordDialogIds ids{wxNewId(), wxNewId()};
    return ids;
}

constexpr double kCoordinateLimit = 999999999.999;
constexpr int kMinWidth = 200;

} // namespace

wxWindowID CoordDialog::TextId()
{
    return CoordDialogIdSet().text;
}

wxWindowID CoordDialog::CheckId()
{
    return CoordDialogIdSet().check;
}

CoordDialog::CoordDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
{
    Create(parent, id, wxString::FromUTF8(Translate("Enter Coordinate")), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP);
    auto* column = new wxBoxSizer(wxVERTICAL);
    TextCtrl1 = new myTextCtrl(this, TextId(), wxString(), wxDefaultPosition, wxDefaultSize,
                               wxTE_RIGHT | wxTE_PROCESS_ENTER, wxDefaultValidator, "ID_TEXTCTRL1");
    TextCtrl1->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(100, 0)).x, -1));
    TextCtrl1->SetFont(wxFont(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    SetFloatValidator(TextCtrl1, -kCoordinateLimit, kCoordinateLimit, nullptr);
    column->Add(TextCtrl1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    CheckBox1 = new wxCheckBox(this, CheckId(), wxString::FromUTF8(Translate("relative")), wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    CheckBox1->SetValue(false);
    column->Add(CheckBox1, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);
    column->Fit(this);
    column->SetSizeHints(this);
    // At least 200 pixels wide, after the sizer has set its own hints.
    const wxSize minimum(std::max(GetMinSize().x, kMinWidth), GetMinSize().y);
    SetMinSize(minimum);
    SetSize(wxSize(std::max(GetSize().x, minimum.x), GetSize().y));

    TextCtrl1->Bind(wxEVT_TEXT_ENTER, &CoordDialog::OnTextEnter, this);
}

void CoordDialog::OnTextEnter(wxCommandEvent&)
{
    // The field's validator refuses a text that is no number in range, says why and keeps it;
    // the dialog then stays open.
    if (!Validate())
        return;
    // The opener reads the text as accepted: without the validator, the field losing the focus
    // as the dialog closes does not rewrite it in its own number form.
    TextCtrl1->SetValidator(wxDefaultValidator);
    EndModal(wxID_OK);
}

} // namespace talvex
