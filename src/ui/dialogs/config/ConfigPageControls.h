#pragma once
// The controls the configuration dialog's pages are made of, built alike on every page: labels
// and texts through the catalog, numeric fields right-aligned with the key filter of their range,
// and numbers shown in the parameter files' form.
#include <initializer_list>
#include <wx/defs.h>
#include <wx/string.h>

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace talvex {

class myTextCtrl;

// A cell of a page's grid or row: left-aligned, vertically centred, a 5-pixel border.
inline const int kPageCell = wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL;

wxStaticText* PageLabel(wxWindow* parent, const char* english, const char* name);
wxCheckBox* PageBox(wxWindow* parent, const char* english, const char* name);
// `first` starts a new group of radio buttons.
wxRadioButton* PageRadio(wxWindow* parent, const char* english, const char* name, bool first = false);
wxChoice* PageChoice(wxWindow* parent, std::initializer_list<const char*> english, const char* name);
// A numeric field filtered to minimum .. maximum (FloatKeyFilter); leaving it brings only edited
// text into the range. `style` adds to right alignment.
myTextCtrl* NumberField(wxWindow* parent, const char* name, double minimum, double maximum, long style = 0);

// A number shown by the program: nine decimals, trailing zeros trimmed, and not counted as typed.
void ShowNumber(wxTextCtrl* field, double value);
void ShowText(wxTextCtrl* field, const wxString& text);

} // namespace talvex
