#pragma once
// "Change Tool": the tool that is to be in the spindle, the kind of change ("manual
// Toolchange", "automatic Toolchange", "change number only") and "measure Length". The dialog
// changes nothing itself; its opener reads the controls after "Execute" and makes the change.
#include <memory>
#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxImageList;

namespace talvex {

class ToolSelectCtrl;

class ToolChangeDialog : public wxDialog {
public:
    // Position and size are not used.
    explicit ToolChangeDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                              const wxSize& size = wxDefaultSize);
    ~ToolChangeDialog() override;

    ToolSelectCtrl* toolList = nullptr;
    wxCheckBox* measureLength = nullptr;
    wxChoice* modeChoice = nullptr; // index: the kind, as the setting "Tool change" numbers it

private:
    void OnModeSelected(wxCommandEvent& event);

    std::unique_ptr<wxImageList> imageList;
};

} // namespace talvex
