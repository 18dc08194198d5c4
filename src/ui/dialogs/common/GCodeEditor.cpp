/*
 * Builds the editor window: a RichTextDisplay that takes all spare space above a Save and Cancel
 * row. Loading and storing the text is left to the opener, which reaches the control through
 * Custom1.
 */
#include "ui/dialogs/common/GCodeEditor.h"

#include "core/Translate.h"
#include "views/RichTextDisplay.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace talvex {

// The static is set on the first call only, so every later call returns the same id.
wxWindowID GCodeEditor::TextId()
{
    static const wxWindowID id = wxNewId();
    return id;
}

GCodeEditor::GCodeEditor(wxWindow* parent, bool gcodeStyling, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    Create(parent, id, wxString::FromUTF8(Translate("GCode Editor")), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    // Without a parent the dialog's own font serves as the measure for dialog units.
    const wxWindow* units = parent ? parent : static_cast<wxWindow*>(this);
    SetClientSize(units->ConvertDialogToPixels(wxSize(200, 200)));

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    Custom1 = new RichTextDisplay(this, TextId(), wxDefaultPosition, wxDefaultSize, "ID_CUSTOM1", gcodeStyling);
    row->Add(Custom1, 1, wxALL | wxEXPAND, ConvertDialogToPixels(wxSize(10, 0)).x);
    column->Add(row, 1, wxEXPAND, 0);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, wxString::FromUTF8(Translate("Save"))));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, wxString::FromUTF8(Translate("Cancel"))));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizer(column);
    Layout();
    Centre(wxBOTH);

    // The stored window geometry, where the opener has one.
    if (size != wxDefaultSize)
        SetSize(size);
    // Has to follow Centre, which would otherwise overwrite the given position. The size is
    // applied on its own, so either may be given without the other.
    if (pos != wxDefaultPosition)
        Move(pos);
}

} // namespace talvex
