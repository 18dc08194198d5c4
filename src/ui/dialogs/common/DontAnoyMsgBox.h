#pragma once
// Notices that help once and annoy afterwards: a message box with the check box "Don't display
// this message again". Each notice has a number 0..7; once its box was ticked the notice is no
// longer shown and ShowDontAnoyMsgBox answers OK at once. The flags live in the GUI settings.
#include <wx/dialog.h>
#include <wx/string.h>

class wxCheckBox;
class wxPanel;
class wxStaticText;

namespace talvex {

class DontAnoyMsgBox : public wxDialog {
public:
    // Built without buttons; the caller sets title, message and the button row.
    explicit DontAnoyMsgBox(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize);

    wxPanel* GetPanel() const { return panel; }
    wxStaticText* GetMessageText() const { return message; }
    wxCheckBox* GetDontShowBox() const { return dontShow; }

private:
    wxPanel* panel = nullptr;
    wxStaticText* message = nullptr;
    wxCheckBox* dontShow = nullptr;
};

// wxID_OK or wxID_CANCEL; wxID_OK unseen when the notice is suppressed. Of the style only wxCANCEL
// counts: it adds a Cancel button. A ticked box suppresses the number whichever button closed
// the dialog, and the GUI settings are saved at once.
int ShowDontAnoyMsgBox(const wxString& message, const wxString& caption, int number, int style, wxWindow* parent);

} // namespace talvex
