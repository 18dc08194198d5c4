#pragma once
// The frame in which a running program asks the operator something: a picture, a bold heading
// and a message, a grid of labelled value fields, OK and Cancel. Its user fills it, adds one
// label and one field per value (field i created with FieldId(i), with Enter reported), binds
// Enter navigation and shows it modally. Enter moves to the next field; in the last one it
// answers like the OK button, so the fields' validators are asked first.
#include <array>
#include <wx/dialog.h>
#include <wx/windowid.h>

class wxFlexGridSizer;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

namespace talvex {

class AskMsgDialog : public wxDialog {
public:
    static constexpr int kMaxFields = 10;

    explicit AskMsgDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize);

    // The window id for value field index (0..9); fresh ids for every dialog. Other indexes
    // give wxID_NONE.
    int FieldId(int index) const;
    // Enter in value field index runs OnTextEnter; with isLast, Enter there answers the dialog.
    void BindEnterNavigation(int index, bool isLast);

    // The parent of every control, and of the value fields the user adds.
    wxPanel* GetPanel() const { return panel; }
    wxStaticBitmap* GetPicture() const { return picture; }
    wxStaticText* GetHeading() const { return heading; }
    wxStaticText* GetMessageText() const { return message; }
    // Two columns: label, field.
    wxFlexGridSizer* GetValueGrid() const { return valueGrid; }
    int GetLastField() const { return lastField; }

    void OnTextEnter(wxCommandEvent& event);

private:
    wxPanel* panel = nullptr;
    wxStaticBitmap* picture = nullptr;
    wxStaticText* heading = nullptr;
    wxStaticText* message = nullptr;
    wxFlexGridSizer* valueGrid = nullptr;
    // References keep the ids reserved for this dialog until it is gone.
    std::array<wxWindowIDRef, kMaxFields> fieldIds;
    int lastField = 0;
};

} // namespace talvex
