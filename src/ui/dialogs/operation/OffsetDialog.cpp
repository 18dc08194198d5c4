/*
 * Lays out the offset window and acts as the screen side of an OffsetsModel, which holds the rows.
 * Clicks and list selections pass straight to the model, and the model reads and writes the
 * widgets through the OffsetFieldsPort overrides here. Those overrides use the widget pointers
 * without checking them, so the constructor makes the widgets first and the model after them. Text
 * crosses this border as UTF-8, and numbers are neither parsed nor clamped on this side.
 */
#include "ui/dialogs/operation/OffsetDialog.h"

#include "core/Translate.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"
#include "views/CoordDisplay.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Window names of the axis rows by logical axis: letter, value field, unit.
struct AxisRowNames {
    const char* letter;
    const char* field;
    const char* unit;
};
// The position in the table is the axis number, and the window names do not follow it: axis 1 has
// the field "ID_TEXTCTRL9", axis 8 has "ID_TEXTCTRL2". Moving a line would give an axis the names
// of another.
constexpr AxisRowNames kAxisRows[kAxisCount] = {
    {"ID_STATICTEXT1", "ID_TEXTCTRL1", "ID_STATICTEXT18"},
    {"ID_STATICTEXT10", "ID_TEXTCTRL9", "ID_STATICTEXT17"},
    {"ID_STATICTEXT9", "ID_TEXTCTRL8", "ID_STATICTEXT16"},
    {"ID_STATICTEXT8", "ID_TEXTCTRL7", "ID_STATICTEXT15"},
    {"ID_STATICTEXT7", "ID_TEXTCTRL6", "ID_STATICTEXT14"},
    {"ID_STATICTEXT6", "ID_TEXTCTRL5", "ID_STATICTEXT13"},
    {"ID_STATICTEXT5", "ID_TEXTCTRL4", "ID_STATICTEXT12"},
    {"ID_STATICTEXT4", "ID_TEXTCTRL3", "ID_STATICTEXT11"},
    {"ID_STATICTEXT3", "ID_TEXTCTRL2", "ID_STATICTEXT2"},
};

} // namespace

OffsetDialog::OffsetDialog(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
    : wxDialog(parent, wxID_ANY, UiText("Workpiece Offsets"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "wxID_ANY")
{
    panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");

    auto* left = new wxBoxSizer(wxVERTICAL);
    list_ = new wxListBox(panel_, wxID_ANY, wxDefaultPosition, panel_->ConvertDialogToPixels(wxSize(53, 77)),
                          0, nullptr, wxLB_SINGLE, wxDefaultValidator, "ID_LISTBOX1");
    // The rows are added empty because SetString can only replace the text of an item that exists;
    // SetRowText and the loop further down both rely on it.
    for (int row = 0; row < OffsetsModel::kRowCount; ++row)
        list_->Append(wxEmptyString);
    list_->SetSelection(0);
    // The list and the spacer below it share the spare height 3 to 1, and the buttons keep their
    // own height.
    left->Add(list_, 3, wxALL | wxEXPAND, 5);
    use_ = new wxButton(panel_, wxID_ANY, UiText("Use"), wxDefaultPosition, wxDefaultSize, 0,
                        wxDefaultValidator, "ID_BUTTON3");
    left->Add(use_, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    left->AddStretchSpacer(1);
    currentPosition_ = new wxButton(panel_, wxID_ANY, UiText("Current Position ->"), wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON1");
    left->Add(currentPosition_, 0, wxALL | wxEXPAND, 5);
    currentOffset_ = new wxButton(panel_, wxID_ANY, UiText("Current Offset ->"), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON2");
    left->Add(currentOffset_, 0, wxALL | wxEXPAND, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    // Three columns and as many rows as needed, so letter, field and unit added one after the
    // other make up one axis row.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const AxisRowNames& names = kAxisRows[axis];
        const auto index = static_cast<std::size_t>(axis);
        letters_[index] = new wxStaticText(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                           0, names.letter);
        fields_[index] = new myTextCtrl(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        wxTE_RIGHT, wxDefaultValidator, names.field);
        units_[index] = new wxStaticText(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                         names.unit);
        for (wxWindow* cell : {static_cast<wxWindow*>(letters_[index]),
                               static_cast<wxWindow*>(fields_[index]), static_cast<wxWindow*>(units_[index])})
            grid->Add(cell, 1, wxALL | wxALIGN_CENTER, 5);
    }
    right->Add(grid, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 1);
    auto* commentRow = new wxBoxSizer(wxHORIZONTAL);
    commentLabel_ = new wxStaticText(panel_, wxID_ANY, UiText("Comment"), wxDefaultPosition, wxDefaultSize, 0,
                                     "ID_STATICTEXT19");
    commentRow->Add(commentLabel_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    comment_ = new myTextCtrl(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "ID_TEXTCTRL10");
    comment_->SetMaxLength(OffsetsModel::kCommentLength);
    commentRow->Add(comment_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    right->Add(commentRow, 0, wxALL | wxEXPAND, 0);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 3, wxALL | wxEXPAND, 5);
    row->AddStretchSpacer(1);
    row->Add(right, 4, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    panel_->SetSizer(row);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, UiText("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(panel_, 1, wxALL | wxEXPAND, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    // The controls were made with wxID_ANY, so their ids are known only at run time and are asked
    // for here. The dialog itself can listen because command events travel up from the panel's
    // children.
    Bind(wxEVT_LISTBOX, &OffsetDialog::OnListBoxSelect, this, list_->GetId());
    Bind(wxEVT_BUTTON, &OffsetDialog::OnUse, this, use_->GetId());
    Bind(wxEVT_BUTTON, &OffsetDialog::OnCurrentPosition, this, currentPosition_->GetId());
    Bind(wxEVT_BUTTON, &OffsetDialog::OnCurrentOffset, this, currentOffset_->GetId());

    // The model gets this dialog as its port and may only be made once the widgets behind the port
    // methods exist.
    model_ = std::make_unique<OffsetsModel>(static_cast<OffsetFieldsPort&>(*this));
    for (int r = 0; r < OffsetsModel::kRowCount; ++r)
        list_->SetString(static_cast<unsigned>(r), wxString::FromUTF8(model_->RowText(r)));
    // SetSelection sends no event, so OnListBoxSelect does not run and the list merely follows the
    // row the model has already selected.
    list_->SetSelection(model_->Selected());

    SetSizer(column);
    // Fitted after the texts are in; SetSizeHints also makes the fitted size the minimum.
    column->Fit(this);
    column->SetSizeHints(this);
}

// The model goes first, as a member, and the base class deletes the child windows after it; the
// raw widget pointers own nothing.
OffsetDialog::~OffsetDialog() = default;

// The model belongs to the dialog, so this has to be called before the dialog is destroyed, even
// though its window is already closed.
bool OffsetDialog::SaveOffsets()
{
    return model_->Save();
}

// Sets the widest range an offset can have; ShowField then replaces it with the range of the row
// shown. An unused axis keeps its letter but has an empty unit and a disabled field. The axis must
// lie in 0 to kAxisCount - 1, as the index is not checked here.
void OffsetDialog::SetupAxis(int axis, const std::string& letter, bool used)
{
    const auto index = static_cast<std::size_t>(axis);
    letters_[index]->SetLabel(wxString::FromUTF8(letter));
    SetFloatKeyFilter(fields_[index], -OffsetsModel::kOffsetLimit, OffsetsModel::kOffsetLimit);
    units_[index]->SetLabel(used ? CoordDisplay::GetUnitText(axis) : wxString());
    fields_[index]->Enable(used);
}

// The range is set before the text, so the filter already fits the new value when it appears.
// Without a filter only the text changes. ChangeValue sends no text event, unlike SetValue, and an
// axis out of range throws from at().
void OffsetDialog::ShowField(int axis, const std::string& text, double minimum, double maximum)
{
    wxTextCtrl* field = fields_.at(static_cast<std::size_t>(axis));
    if (FloatKeyFilter* filter = GetFloatKeyFilter(field))
        filter->SetRange(minimum, maximum);
    field->ChangeValue(wxString::FromUTF8(text));
}

// Returns the text just as it stands in the field, which may be empty or half typed; making a
// number of it is left to the caller.
std::string OffsetDialog::FieldText(int axis)
{
    return std::string(fields_.at(static_cast<std::size_t>(axis))->GetValue().utf8_str());
}

void OffsetDialog::ShowComment(const std::string& text, bool enabled)
{
    comment_->ChangeValue(wxString::FromUTF8(text));
    comment_->Enable(enabled);
}

std::string OffsetDialog::CommentText()
{
    return std::string(comment_->GetValue().utf8_str());
}

void OffsetDialog::SetRowText(int row, const std::string& text)
{
    list_->SetString(static_cast<unsigned>(row), wxString::FromUTF8(text));
}

void OffsetDialog::EnableUse(bool on)
{
    use_->Enable(on);
}

// With no row selected GetSelection gives wxNOT_FOUND, which is -1, and the model receives it
// unchanged.
void OffsetDialog::OnListBoxSelect(wxCommandEvent&)
{
    model_->Select(list_->GetSelection());
}

void OffsetDialog::OnUse(wxCommandEvent&)
{
    model_->Use();
}

void OffsetDialog::OnCurrentPosition(wxCommandEvent&)
{
    model_->CurrentPosition();
}

void OffsetDialog::OnCurrentOffset(wxCommandEvent&)
{
    model_->CurrentOffset();
}

} // namespace talvex
