#pragma once
// The list of the twenty tool types, each row with its type's picture: row i stands for type i.
// The tool data dialog offers it; the image list it shows comes from its owner.
#include <memory>
#include <wx/listctrl.h>

class wxImageList;

namespace talvex {

// The tool-type pictures as the toolkit's image list (16 x 16, with mask), in the order of
// CreateToolTypeImageList: 0 blank, 1..19 the types, 20 the question mark of "custom".
std::unique_ptr<wxImageList> MakeToolTypeImages();

class ToolTypeList : public wxListCtrl {
public:
    ToolTypeList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxLC_SMALL_ICON | wxLC_SINGLE_SEL,
                 const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListCtrlNameStr);
};

} // namespace talvex
