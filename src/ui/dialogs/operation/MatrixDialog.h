#pragma once
// "Axis Compensation Matrix": the 3x3 matrix at the head of the machine's G53 level, which
// corrects small scale errors of X, Y and Z (the diagonal, 0.99 to 1.01) and small couplings
// between them (-0.01 to 0.01). The nine fields are its only state; they filter keys by their
// range and are read clamped, so "Save" always ends the dialog. "Reset" shows the identity.
#include "core/Matrix3x3.h"
#include "ui/operation/MatrixFields.h"

#include <array>
#include <wx/dialog.h>

class wxButton;
class wxTextCtrl;

namespace talvex {

class MatrixDialog : public wxDialog {
public:
    MatrixDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    void SetMatrix(const Matrix3x3& matrix);
    Matrix3x3 GetMatrix() const;

    // Entry ix = row x 3 + column.
    wxTextCtrl* Field(int ix) const { return fields_.at(static_cast<std::size_t>(ix)); }
    wxButton* ResetButton() const { return reset_; }

private:
    void OnReset(wxCommandEvent& event);

    std::array<wxTextCtrl*, kMatrixEntryCount> fields_{};
    wxButton* reset_ = nullptr;
};

} // namespace talvex
