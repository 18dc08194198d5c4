#pragma once
// "Enter Coordinate": the small dialog over a double-clicked read-out in which the operator types
// a new value for one axis. The opener puts the read-out's text in, shows it modally and on OK
// reads the number (in the read-out's unit) and "relative" (add it to the axis's coordinate in
// place of replacing it). Enter answers OK once the text is a number within
// -999999999.999..999999999.999; otherwise the operator is told why and the text stays to be
// corrected, so the opener always gets a number. The close box answers Cancel. There are no
// buttons.
#include <wx/dialog.h>

class wxCheckBox;

namespace talvex {

class myTextCtrl;

class CoordDialog : public wxDialog {
public:
    // The position and size are not used: the dialog fits its contents; the opener places it.
    CoordDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // The ids of the field and the check box, the same for every dialog of the process.
    static wxWindowID TextId();
    static wxWindowID CheckId();

    myTextCtrl* TextCtrl1 = nullptr; // "ID_TEXTCTRL1", empty until the opener fills it
    wxCheckBox* CheckBox1 = nullptr; // "relative", unchecked

private:
    void OnTextEnter(wxCommandEvent& event);
};

} // namespace talvex
