#pragma once
// The program information box of the Help menu: name, credits, web and e-mail address, and
// the version in a field the caller fills. OK or the close box end it; nothing is stored.
#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

namespace talvex {

class AboutDialog : public wxDialog {
public:
    explicit AboutDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize);

    wxStaticText* GetHeading() const { return heading; }
    // The version field ("ID_TEXTCTRL6"); the caller puts the version text in.
    wxTextCtrl* GetVersionField() const { return version; }

private:
    wxStaticText* heading = nullptr;
    wxTextCtrl* version = nullptr;
};

// The Help menu's About: the dialog with the version filled in, shown modally and destroyed.
// Returns the modal result.
int ShowAboutDialog(wxWindow* parent);

} // namespace talvex
