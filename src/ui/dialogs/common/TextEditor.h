#pragma once
// "Text Editor": a plain multi-line text (the description of a problem for a support request)
// with Save and Quit. Save answers wxID_OK, whatever the text (an empty one too); Quit, the
// close box and every other end answer wxID_CANCEL. The opener reads TextCtrl1.
#include <wx/dialog.h>

class wxPanel;

namespace talvex {

class myTextCtrl;

class TextEditor : public wxDialog {
public:
    // The position and size are not used: the client area is 312 x 196 pixels.
    TextEditor(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

    // wxID_OK after Save, otherwise wxID_CANCEL.
    int ShowModal() override;

    // The ids of the text area and its panel, the same for every dialog of the process.
    static wxWindowID TextId();
    static wxWindowID PanelId();

    myTextCtrl* TextCtrl1 = nullptr; // "ID_TEXTCTRL1"
    wxPanel* Panel1 = nullptr;       // "ID_PANEL1"
};

} // namespace talvex
