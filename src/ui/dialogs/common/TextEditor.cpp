/*
 * Builds a resizable dialog around a multi-line text field, with the buttons for Save and Quit
 * below it. The text is neither loaded nor written here: the opener works on the field directly
 * and goes by the result of ShowModal, which is narrowed to two answers.
 */
#include "ui/dialogs/common/TextEditor.h"

#include "core/Translate.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace talvex {

namespace {

struct TextEditorIds {
    wxWindowID text, panel;
};

const TextEditorIds& TextEditorIdSet()
{
    // Both ids are drawn once, on the first call, so later dialogs get the same pair.
    static const TextEditorIds ids{wxNewId(), wxNewId()};
    return ids;
}

} // namespace

wxWindowID TextEditor::TextId()
{
    return TextEditorIdSet().text;
}

wxWindowID TextEditor::PanelId()
{
    return TextEditorIdSet().panel;
}

TextEditor::TextEditor(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
{
    Create(parent, id, wxString::FromUTF8(Translate("Text Editor")), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    SetClientSize(wxSize(312, 196));
    auto* outer = new wxBoxSizer(wxVERTICAL);
    Panel1 = new wxPanel(this, PanelId(), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Multi-line, no wrapping, the selection kept visible; myTextCtrl offers no context menu.
    TextCtrl1 = new myTextCtrl(Panel1, TextId(), wxString(), wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_RICH | wxTE_NOHIDESEL | wxTE_DONTWRAP, wxDefaultValidator,
                               "ID_TEXTCTRL1");
    // Proportion 1 here, for the row and for the panel hands the extra space of an enlarged window
    // to the text field.
    row->Add(TextCtrl1, 1, wxALL | wxEXPAND, 5);
    // The two spacers give the text area its smallest size.
    row->Add(1, 194, 0, wxALIGN_CENTER_VERTICAL, 0);
    column->Add(row, 1, wxEXPAND, 0);
    // With its border of 5 on either side this spacer asks for a column width of 407 pixels.
    column->Add(397, 9, 0, wxALL | wxEXPAND, 5);
    Panel1->SetSizer(column);
    column->Fit(Panel1);
    column->SetSizeHints(Panel1);
    outer->Add(Panel1, 1, wxALL | wxEXPAND, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    // The standard ids stay under the changed captions, so wxDialog itself ends the modal loop for
    // both buttons and no handler is needed.
    buttons->AddButton(new wxButton(this, wxID_OK, wxString::FromUTF8(Translate("Save"))));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, wxString::FromUTF8(Translate("Quit"))));
    buttons->Realize();
    outer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(outer);
    // The dialog is not fitted to its sizer, so the sizer is run once over the client size set
    // above.
    Layout();
}

int TextEditor::ShowModal()
{
    // Whatever else the base class returns becomes wxID_CANCEL, so an opener can compare with
    // either value.
    return wxDialog::ShowModal() == wxID_OK ? wxID_OK : wxID_CANCEL;
}

} // namespace talvex
