/*
 * Shows a numbered notice unless its flag in the GUI settings suppresses it. The constructor
 * builds only the message and the check box; ShowDontAnoyMsgBox adds title, text and buttons, runs
 * the box and stores the flag if the check box was ticked.
 */
#include "ui/dialogs/common/DontAnoyMsgBox.h"

#include "core/GuiParameters.h"
#include "core/Translate.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

DontAnoyMsgBox::DontAnoyMsgBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, "DontAnoyMsgBox")
{
    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    message = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT1");
    dontShow = new wxCheckBox(panel, wxID_ANY, wxString::FromUTF8(Translate("Don't display this message again")),
                              wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(message, 1, wxALL | wxEXPAND, 10);
    column->Add(dontShow, 0, wxALL, 10);
    panel->SetSizer(column);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(panel, 1, wxEXPAND, 0);
    SetSizerAndFit(main);
    Centre();
}

int ShowDontAnoyMsgBox(const wxString& message, const wxString& caption, int number, int style, wxWindow* parent)
{
    GuiParameters& gui = GetGuiParameters();
    // Asked before anything is built. A caller that offered Cancel cannot tell this OK from a
    // pressed one.
    if (gui.GetDontAnoyFlag(number))
        return wxID_OK;

    DontAnoyMsgBox box(parent);
    box.SetTitle(caption);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(&box, wxID_OK);
    buttons->AddButton(ok);
    if (style & wxCANCEL)
        buttons->AddButton(new wxButton(&box, wxID_CANCEL));
    // Realize puts the buttons into the platform's order, so it has to come after the last
    // AddButton.
    buttons->Realize();
    box.GetMessageText()->SetLabel(message);
    box.GetSizer()->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // The constructor fitted an empty message. The real text is laid out first, then the box takes
    // its size, and centring comes last because it depends on that size.
    box.GetPanel()->Layout();
    box.Fit();
    box.Centre();
    // Enter must press OK: on the check box it would tick it and silence the notice for good.
    ok->SetDefault();
    ok->SetFocus();

    const int result = box.ShowModal();
    // The box is on the stack, so its controls can still be read after ShowModal. An unticked box
    // leaves the flag untouched.
    if (box.GetDontShowBox()->IsChecked())
        gui.SetDontAnoyFlag(number, true);
    return result;
}

} // namespace talvex
