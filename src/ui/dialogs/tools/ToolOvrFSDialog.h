#pragma once
// "Tool Settings": whether one tool's own feed rate F and speed or power S replace the program's,
// and the two values. The caller fills it with SetTool and reads the controls after OK; the
// fields filter their keys and never hold the dialog.
#include "ui/setup/TrajectorySettings.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class ToolOvrFSDialog : public wxDialog {
public:
    // The speed field's range ends at "MaxS" as it is now.
    ToolOvrFSDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);

    // Fills the controls from the tool table; a missing tool leaves them as built.
    void SetTool(int number, bool replaceF, bool replaceS);
    // The boxes as ticked, with the fields' texts and whether the operator edited them.
    ToolOverrideForm Form() const;
    FieldEntry FeedEntry() const;
    FieldEntry SpeedEntry() const;

    wxStaticText* toolLabel = nullptr;
    wxCheckBox* replaceFCheck = nullptr;
    wxTextCtrl* feedField = nullptr;
    wxCheckBox* replaceSCheck = nullptr;
    wxTextCtrl* speedField = nullptr;

private:
    ToolOverrideForm form_;
};

} // namespace talvex
