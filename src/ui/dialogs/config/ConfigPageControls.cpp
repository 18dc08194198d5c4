/*
 * Creates the labels, boxes, radio buttons, choices and numeric fields of the pages, and writes
 * values into text fields. Captions pass through ConfigText, while window names are used as given.
 * ShowNumber formats its value and hands it to ShowText, so both leave the field marked as
 * unedited, the state that NumberField's filter looks at before it rewrites text.
 */
#include "ui/dialogs/config/ConfigPageControls.h"

#include "ui/config/ConfigFields.h"
#include "ui/dialogs/config/ConfigText.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

namespace talvex {

wxStaticText* PageLabel(wxWindow* parent, const char* english, const char* name)
{
    return new wxStaticText(parent, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize, 0, name);
}

wxCheckBox* PageBox(wxWindow* parent, const char* english, const char* name)
{
    return new wxCheckBox(parent, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, name);
}

wxRadioButton* PageRadio(wxWindow* parent, const char* english, const char* name, bool first)
{
    // Buttons created after one with wxRB_GROUP join its group, so the order of creation decides
    // which buttons exclude each other.
    return new wxRadioButton(parent, wxID_ANY, ConfigText(english), wxDefaultPosition, wxDefaultSize,
                             first ? wxRB_GROUP : 0, wxDefaultValidator, name);
}

wxChoice* PageChoice(wxWindow* parent, std::initializer_list<const char*> english, const char* name)
{
    wxArrayString entries;
    for (const char* e : english)
        entries.Add(ConfigText(e));
    return new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries, 0, wxDefaultValidator,
                        name);
}

myTextCtrl* NumberField(wxWindow* parent, const char* name, double minimum, double maximum, long style)
{
    auto* field = new myTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_RIGHT | style, wxDefaultValidator, name);
    // Has to come first: it installs the filter that the next line fetches and adjusts.
    SetFloatKeyFilter(field, minimum, maximum);
    GetFloatKeyFilter(field)->RewriteEditedOnly(); // Save reads an untouched field as it stands
    return field;
}

void ShowNumber(wxTextCtrl* field, double value)
{
    ShowText(field, ConfigWx(FieldText(value)));
}

void ShowText(wxTextCtrl* field, const wxString& text)
{
    field->ChangeValue(text);
    field->DiscardEdits(); // the toolkit keeps a typed state over ChangeValue
}

} // namespace talvex
