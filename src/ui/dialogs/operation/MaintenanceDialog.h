#pragma once
// "Maintenance Mode": the warning before the machine allows limited operation with the safety
// door open. OK is enabled only while "I have read and understood this" is ticked; the dialog
// switches nothing itself, its opener reads the result and the box. A missing attention picture
// leaves its place empty.
#include <string>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxStaticBitmap;
class wxStaticText;

namespace talvex {

class MaintenanceDialog : public wxDialog {
public:
    MaintenanceDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize);

    static std::string PictureFile();
    bool IsConfirmed() const;

    wxCheckBox* ConfirmBox() const { return confirm_; }
    wxButton* OkButton() const { return ok_; }
    wxStaticBitmap* Picture() const { return picture_; }
    wxStaticText* Heading() const { return heading_; }

private:
    void OnConfirmClick(wxCommandEvent& event);

    wxCheckBox* confirm_ = nullptr;
    wxButton* ok_ = nullptr;
    wxStaticBitmap* picture_ = nullptr;
    wxStaticText* heading_ = nullptr;
};

} // namespace talvex
