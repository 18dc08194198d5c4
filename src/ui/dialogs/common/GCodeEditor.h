#pragma once
// "GCode Editor": a G-code file (the loaded program or a macro file) edited in a styled text
// control with Save and Cancel. The openers load the file into Custom1 before showing it and
// write Custom1's text back after Save (wxID_OK, also when nothing was changed); Cancel and the
// close box answer wxID_CANCEL.
#include <wx/dialog.h>

namespace talvex {

class RichTextDisplay;

class GCodeEditor : public wxDialog {
public:
    // gcodeStyling colours the text as G-code. The dialog is 200 x 200 dialog units of the parent
    // and centred on the screen; a size or position given here (not -1) replaces that.
    GCodeEditor(wxWindow* parent, bool gcodeStyling, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // The id of the text control, the same for every dialog of the process.
    static wxWindowID TextId();

    RichTextDisplay* Custom1 = nullptr; // "ID_CUSTOM1"
};

} // namespace talvex
