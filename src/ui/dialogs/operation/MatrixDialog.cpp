/*
 * Shows a 3x3 matrix as nine text fields and reads it back from them. Numbers pass through
 * MatrixEntryTexts on the way in and MatrixFromEntryTexts on the way out, with no matrix kept in
 * between. Fields, window names, texts and entry rules all share one index, row by row, and that
 * order has to stay the same in each of them.
 */
#include "ui/dialogs/operation/MatrixDialog.h"

#include "core/Translate.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Window names of the fields by entry.
constexpr const char* kFieldNames[kMatrixEntryCount] = {"ID_TEXTCTRL1", "ID_TEXTCTRL2", "ID_TEXTCTRL3",
                                                        "ID_TEXTCTRL6", "ID_TEXTCTRL5", "ID_TEXTCTRL9",
                                                        "ID_TEXTCTRL8", "ID_TEXTCTRL7", "ID_TEXTCTRL4"};
constexpr int kResetMinWidth = 30; // at 96 dpi

} // namespace

// The id, position and size passed in are not used.
MatrixDialog::MatrixDialog(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
    : wxDialog(parent, wxID_ANY, UiText("Axis Compensation Matrix"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "wxID_ANY")
{
    const auto label = [this](const char* english, const char* name) {
        return new wxStaticText(this, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0, name);
    };
    // Four columns: a row label and three fields. The fourth row holds Reset below the row labels
    // and then the three column labels, so the order of the Add calls decides the layout.
    auto* grid = new wxFlexGridSizer(4, 0, 0);
    const char* const rowLabels[3][2] = {
        {"X ->", "ID_STATICTEXT1"}, {"Y ->", "ID_STATICTEXT2"}, {"Z ->", "ID_STATICTEXT3"}};
    for (int row = 0; row < 3; ++row) {
        grid->Add(label(rowLabels[row][0], rowLabels[row][1]), 1, wxALL | wxALIGN_CENTER, 5);
        for (int column = 0; column < 3; ++column) {
            // Row 1, column 2 gives 1 x 3 + 2 = 5, the third field of the "Y ->" row, named
            // "ID_TEXTCTRL9". The names do not run in index order, so a field must be found by its
            // index and not by the number in its name.
            const int ix = row * 3 + column;
            auto* field = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                         wxTE_RIGHT, wxDefaultValidator, kFieldNames[ix]);
            fields_[static_cast<std::size_t>(ix)] = field;
            grid->Add(field, 1, wxALL | wxALIGN_LEFT | wxALIGN_TOP, 5);
        }
    }
    reset_ = new wxButton(this, wxID_ANY, UiText("Reset"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "ID_BUTTON1");
    // A set minimum width replaces the best one: never narrower than the label.
    reset_->SetMinSize(wxSize(std::max(FromDIP(kResetMinWidth), reset_->GetBestSize().x), -1));
    grid->Add(reset_, 1, wxALL | wxALIGN_LEFT | wxALIGN_TOP, 5);
    grid->Add(label("-> X", "ID_STATICTEXT6"), 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    grid->Add(label("-> Y", "ID_STATICTEXT5"), 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    grid->Add(label("-> Z", "ID_STATICTEXT4"), 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, UiText("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxALL, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);
    column->Fit(this);
    column->SetSizeHints(this);

    Bind(wxEVT_BUTTON, &MatrixDialog::OnReset, this, reset_->GetId());
    // Each entry gets its own limits, as the diagonal and the couplings have different ranges.
    for (int ix = 0; ix < kMatrixEntryCount; ++ix) {
        const EntryRule rule = MatrixEntryRule(ix);
        SetFloatKeyFilter(fields_[static_cast<std::size_t>(ix)], rule.Minimum(), rule.Maximum());
    }
    // Fills the fields at once, so that GetMatrix has numbers to read even if the opener sets no
    // matrix.
    SetMatrix(Matrix3x3{});
}

// Replaces all nine texts; ChangeValue does so without sending text events.
void MatrixDialog::SetMatrix(const Matrix3x3& matrix)
{
    const auto texts = MatrixEntryTexts(matrix);
    for (std::size_t ix = 0; ix < fields_.size(); ++ix)
        fields_[ix]->ChangeValue(wxString::FromUTF8(texts[ix]));
}

// The result comes from the texts as they stand, so it carries no more digits than the fields
// show.
Matrix3x3 MatrixDialog::GetMatrix() const
{
    std::array<std::string, kMatrixEntryCount> texts;
    for (std::size_t ix = 0; ix < fields_.size(); ++ix)
        texts[ix] = std::string(fields_[ix]->GetValue().utf8_str());
    return MatrixFromEntryTexts(texts);
}

// Changes the fields alone; the dialog stays open, and Cancel still leaves the opener free to
// ignore the reset.
void MatrixDialog::OnReset(wxCommandEvent&)
{
    SetMatrix(Matrix3x3{});
}

} // namespace talvex
