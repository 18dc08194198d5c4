/*
 * Builds a modal dialog with a label, a one-line field and the OK and Cancel buttons, all on one
 * panel. The field and the label are reached through the public members, which are valid once the
 * constructor has run. Enter in the field and the OK button both end the modal loop with wxID_OK.
 */
#include "ui/dialogs/common/SingleLine.h"

#include "core/Translate.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/windowid.h>

namespace talvex {

namespace {

struct SingleLineIds {
    wxWindowID panel, label, text;
};

const SingleLineIds& SingleLineIdSet()
{
    // Reserved together on the first call of one of the three id functions and kept for the rest
    // of the process.
    static const SingleLineIds ids{wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId()};
    return ids;
}

} // namespace

wxWindowID SingleLine::PanelId()
{
    return SingleLineIdSet().panel;
}

wxWindowID SingleLine::LabelId()
{
    return SingleLineIdSet().label;
}

wxWindowID SingleLine::TextId()
{
    return SingleLineIdSet().text;
}

SingleLine::SingleLine(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    // The base class was default-constructed, so the window comes into being here and has to exist
    // before it can be the parent of the panel.
    Create(parent, id, wxString::FromUTF8(Translate("Text input")), pos, size, wxDEFAULT_DIALOG_STYLE);
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    Panel1 = new wxPanel(this, PanelId(), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    StaticText1 = new wxStaticText(Panel1, LabelId(), wxString::FromUTF8(Translate("Label")), wxDefaultPosition,
                                   wxDefaultSize, 0, "ID_STATICTEXT1");
    column->Add(StaticText1, 0, wxALL | wxALIGN_LEFT, 5);
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and the handler bound
    // below would not run.
    TextCtrl1 = new myTextCtrl(Panel1, TextId(), wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                               wxDefaultValidator, "ID_TEXTCTRL1");
    column->Add(TextCtrl1, 0, wxALL | wxEXPAND, 5);
    column->AddStretchSpacer(1);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(Panel1, wxID_OK));
    buttons->AddButton(new wxButton(Panel1, wxID_CANCEL));
    // Puts the added buttons into the platform's usual order, so it has to follow the last
    // AddButton.
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxEXPAND, 5);
    Panel1->SetSizer(column);
    column->Fit(Panel1);
    column->SetSizeHints(Panel1);
    outer->Add(Panel1, 1, wxALL | wxEXPAND, 0);
    SetSizer(outer);
    // The inner sizer was fitted to the panel first; the dialog then takes its size from the
    // finished panel, and that size becomes its minimum.
    outer->Fit(this);
    outer->SetSizeHints(this);
    Center(wxBOTH);

    TextCtrl1->Bind(wxEVT_TEXT_ENTER, &SingleLine::OnTextEnter, this);
}

void SingleLine::OnTextEnter(wxCommandEvent&)
{
    // The same way out as the OK button.
    EndModal(wxID_OK);
}

} // namespace talvex
