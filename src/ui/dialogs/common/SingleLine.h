#pragma once
// Asks for one line of text. The caller sets the label and the initial text, shows it modally
// and reads the text after OK; Enter in the field answers OK as well. Checking the text (an
// empty one included) is the caller's business.
#include <wx/dialog.h>

class wxPanel;
class wxStaticText;

namespace talvex {

class myTextCtrl;

class SingleLine : public wxDialog {
public:
    SingleLine(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

    // The ids of panel, label and field, the same for every dialog of the process.
    static wxWindowID PanelId();
    static wxWindowID LabelId();
    static wxWindowID TextId();

    myTextCtrl* TextCtrl1 = nullptr;
    wxPanel* Panel1 = nullptr;
    wxStaticText* StaticText1 = nullptr;

    void OnTextEnter(wxCommandEvent& event);
};

} // namespace talvex
