#pragma once
// "Workpiece Offsets": the work offsets G54 to G59 with their comments and the park position,
// one row of the list at a time in the nine axis fields. "Use" marks the system that becomes
// current on "Save"; the two "Current" buttons fill the row shown from the machine's position or
// the marked system's saved offset. The fields filter keys by the shown row's range and are read
// clamped, so they never hold the dialog. Its opener calls SaveOffsets after "Save"; the rows
// live in OffsetsModel.
#include "core/AxisVector.h"
#include "ui/operation/OffsetsModel.h"

#include <array>
#include <memory>
#include <wx/dialog.h>

class wxButton;
class wxListBox;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class OffsetDialog : public wxDialog, private OffsetFieldsPort {
public:
    OffsetDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~OffsetDialog() override;

    // Everything into the machine parameters, the machine state and the files; false when
    // "ParameterTable.txt" could not be written.
    bool SaveOffsets();

    wxListBox* List() const { return list_; }
    wxButton* UseButton() const { return use_; }
    wxTextCtrl* Field(int axis) const { return fields_.at(static_cast<std::size_t>(axis)); }
    wxStaticText* Letter(int axis) const { return letters_.at(static_cast<std::size_t>(axis)); }
    wxStaticText* Unit(int axis) const { return units_.at(static_cast<std::size_t>(axis)); }
    wxTextCtrl* Comment() const { return comment_; }

private:
    // OffsetFieldsPort
    void SetupAxis(int axis, const std::string& letter, bool used) override;
    void ShowField(int axis, const std::string& text, double minimum, double maximum) override;
    std::string FieldText(int axis) override;
    void ShowComment(const std::string& text, bool enabled) override;
    std::string CommentText() override;
    void SetRowText(int row, const std::string& text) override;
    void EnableUse(bool on) override;

    void OnListBoxSelect(wxCommandEvent& event);
    void OnUse(wxCommandEvent& event);
    void OnCurrentPosition(wxCommandEvent& event);
    void OnCurrentOffset(wxCommandEvent& event);

    wxPanel* panel_ = nullptr;
    wxListBox* list_ = nullptr;
    wxButton* use_ = nullptr;
    wxButton* currentPosition_ = nullptr;
    wxButton* currentOffset_ = nullptr;
    std::array<wxStaticText*, kAxisCount> letters_{};
    std::array<wxTextCtrl*, kAxisCount> fields_{};
    std::array<wxStaticText*, kAxisCount> units_{};
    wxStaticText* commentLabel_ = nullptr;
    wxTextCtrl* comment_ = nullptr;
    std::unique_ptr<OffsetsModel> model_;
};

} // namespace talvex
