#pragma once
// "Select Tool": the tool table with a "no tool" row, opened on the machine's current tool, for
// the tool-number fields of the drawing imports. "Use selected" ends it with the OK result; the
// opener reads the selection.
#include <memory>
#include <wx/dialog.h>

class wxImageList;

namespace talvex {

class SelToolListCtrl;

class SelectToolDialog : public wxDialog {
public:
    // Position and size are not used: the dialog is centred over its parent.
    explicit SelectToolDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                              const wxSize& size = wxDefaultSize);
    ~SelectToolDialog() override;

    SelToolListCtrl* toolList = nullptr;

private:
    std::unique_ptr<wxImageList> imageList;
};

} // namespace talvex
