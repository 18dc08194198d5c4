#pragma once
// "Material definition": a form for the workpiece material (shape, rendering, position and size,
// the coordinate system they refer to). Nothing acts on it yet: no control has a handler and
// "Save" only ends the dialog with OK.
#include <array>
#include <wx/dialog.h>

class wxButton;
class wxChoice;
class wxPanel;

namespace talvex {

class myTextCtrl;

class MaterialDialog : public wxDialog {
public:
    // Position and size are not used: the form fits its contents.
    MaterialDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    wxChoice* shapeChoice = nullptr;     // "ID_CHOICE2"
    wxChoice* renderingChoice = nullptr; // "ID_CHOICE1"
    wxChoice* offsetChoice = nullptr;    // "ID_CHOICE3"
    wxButton* fileButton = nullptr;      // "File...", disabled
    std::array<myTextCtrl*, 6> fields{}; // "ID_TEXTCTRL1".."ID_TEXTCTRL6"

private:
    wxPanel* panel_ = nullptr;
};

} // namespace talvex
