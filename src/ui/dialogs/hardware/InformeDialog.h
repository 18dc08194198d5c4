#pragma once
// The connection-problem notice: a small modeless window, above the main window, that says the
// link to the machine is being re-established and offers one button to give up. It never closes
// itself: the main poll destroys it when the link is good again, or after Cancel forces the back
// end closed. The operator cannot close it from the title bar.
#include <wx/dialog.h>

class wxButton;
class wxPanel;
class wxStaticText;

namespace talvex {

class InformeDialog : public wxDialog {
public:
    explicit InformeDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                           const wxSize& size = wxDefaultSize);

    // The Cancel button: only records the wish.
    void OnCancel(wxCommandEvent& event);

    wxStaticText* GetHeading() const { return heading; }
    wxStaticText* GetMessage() const { return message; }
    wxButton* GetCancelButton() const { return cancelButton; }

    bool cancelled = false;

private:
    void OnClose(wxCloseEvent& event);

    wxPanel* panel = nullptr;
    wxStaticText* heading = nullptr;
    wxStaticText* message = nullptr;
    wxButton* cancelButton = nullptr;
};

} // namespace talvex
