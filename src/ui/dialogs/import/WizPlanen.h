#pragma once
// "Wizard Planen", the face-milling wizard: the overlap, the tool, the workpiece size, two X
// offsets and the coordinate system to use. It is a form without function yet: nothing reads
// its fields, "Select tool" and "Create Code" do nothing, and nothing opens it. OK and Cancel
// end it.
#include <wx/dialog.h>

#include <array>
#include <string>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticBitmap;
class wxTextCtrl;

namespace talvex {

class WizPlanen : public wxDialog {
public:
    static constexpr int kFieldCount = 8;

    // Position and size are not used: the form takes the size of its contents.
    WizPlanen(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
    ~WizPlanen() override;

    // The entry fields by number: "ID_TEXTCTRL1" is 1.
    wxTextCtrl* Field(int number) const;
    wxRadioButton* FromToolList() const { return fromToolList_; }
    wxRadioButton* OwnTool() const { return ownTool_; }
    wxCheckBox* UseG43() const { return useG43_; }
    wxButton* SelectTool() const { return selectTool_; }
    wxButton* CreateCode() const { return createCode_; }
    wxChoice* Offset() const { return offset_; }
    wxStaticBitmap* Picture() const { return picture_; }

private:
    std::array<wxTextCtrl*, kFieldCount> fields_{};
    wxRadioButton* fromToolList_ = nullptr;
    wxRadioButton* ownTool_ = nullptr;
    wxCheckBox* useG43_ = nullptr;
    wxButton* selectTool_ = nullptr;
    wxButton* createCode_ = nullptr;
    wxChoice* offset_ = nullptr;
    wxStaticBitmap* picture_ = nullptr;
};

} // namespace talvex
