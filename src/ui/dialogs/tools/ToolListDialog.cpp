/*
 * Runs the tool list window on top of ToolListModel, which does the editing. Each button handler
 * passes the key of the selected row, or none, to the model; the model calls back through the
 * ToolListUi methods for questions, messages and the tool data dialog. When Add, Edit or Remove
 * reports a change, Refill rebuilds the list from the shared tool table, which also drops the
 * selection. The selection handlers keep the list's selectedRow and the Edit and Remove buttons in
 * step.
 */
#include "ui/dialogs/tools/ToolListDialog.h"

#include "core/Translate.h"
#include "machine/MachineSettings.h"
#include "ui/dialogs/tools/ToolDialog.h"
#include "ui/dialogs/tools/ToolListCtrl.h"
#include "ui/dialogs/tools/ToolTypeList.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace talvex {

// The pictures are made before the body runs, because the list control receives only a plain
// pointer to them and images_ stays their owner.
ToolListDialog::ToolListDialog(wxWindow* parent, ToolListWindowPort* window, wxWindowID id, const wxPoint&,
                               const wxSize&)
    : wxDialog(parent, id, UiText("Tool List"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      images_(MakeToolTypeImages()), model_(GetToolTable(), GetMachineSettings().MachineType, *this, window)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    list = new ToolListCtrl(panel, wxID_ANY, model_.ColumnSet(), images_.get());
    list->SetMinSize(panel->ConvertDialogToPixels(wxSize(300, 200)));
    row->Add(list, 1, wxALL | wxEXPAND, 5);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const auto addButton_ = [&](const char* label) {
        auto* button = new wxButton(panel, wxID_ANY, UiText(label));
        buttons->Add(button, 0, wxALL | wxEXPAND, 5);
        return button;
    };
    editButton = addButton_("Edit");
    addButton = addButton_("Add");
    removeButton = addButton_("Remove");
    csvButton = addButton_("Save as .csv");
    atcButton = addButton_("Move ATC\nto tool");
    // No row is selected yet; OnSelected enables both buttons.
    editButton->Disable();
    removeButton->Disable();
    row->Add(buttons, 0, wxALIGN_CENTER_VERTICAL, 0);
    panel->SetSizer(row);
    top->Add(panel, 1, wxEXPAND, 0);
    auto* standard = new wxStdDialogButtonSizer();
    // The standard OK identifier under another label, so wxDialog's own handling closes the dialog
    // with wxID_OK.
    standard->AddButton(new wxButton(this, wxID_OK, UiText("Save")));
    standard->AddButton(new wxButton(this, wxID_CANCEL));
    standard->Realize();
    top->Add(standard, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizerAndFit(top);

    // A save chooser without its own overwrite prompt: the export asks before it replaces a file.
    chooser_ = std::make_unique<wxFileDialog>(this, UiText("Select file"), wxEmptyString, wxEmptyString,
                                              "*.csv", wxFD_SAVE);

    list->Bind(wxEVT_LIST_ITEM_SELECTED, &ToolListDialog::OnSelected, this);
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, &ToolListDialog::OnDeselected, this);
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ToolListDialog::OnActivated, this);
    editButton->Bind(wxEVT_BUTTON, &ToolListDialog::OnEdit, this);
    addButton->Bind(wxEVT_BUTTON, &ToolListDialog::OnAdd, this);
    removeButton->Bind(wxEVT_BUTTON, &ToolListDialog::OnRemove, this);
    csvButton->Bind(wxEVT_BUTTON, &ToolListDialog::OnSaveCsv, this);
    atcButton->Bind(wxEVT_BUTTON, &ToolListDialog::OnMoveAtc, this);

    if (model_.ColumnSet() != 0)
        SetTitle(UiText("Material List"));
    // The macro is looked for once: a file put there later shows the button next time.
    atcButton->Show(window && ToolListModel::OffersMoveAtc(GetMachineSettings().MachineType));
    Refill();
    // The sizer was fitted while the ATC button still counted, so the layout is done again after
    // the button may have been hidden.
    Layout();
}

// Defined where wxImageList and wxFileDialog are complete types, as the unique_ptr members need
// them for deletion.
ToolListDialog::~ToolListDialog() = default;

// Fill clears selectedRow directly, so the buttons that need a selection are disabled here as well
// and do not depend on a deselect event.
void ToolListDialog::Refill()
{
    list->Fill(GetToolTable());
    editButton->Disable();
    removeButton->Disable();
}

// The record is input and output: the dialog works on its own copy, and the record is written only
// after OK. On Cancel it keeps its values and the result is false.
bool ToolListDialog::EditTool(ToolRecord& record)
{
    ToolDialog dialog(this, record);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetTool(record);
    return true;
}

// Whatever is neither Yes nor No counts as Cancel, including closing the box.
ToolListUi::Answer ToolListDialog::Ask(const std::string& text, const std::string& caption)
{
    switch (wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxYES_NO | wxCANCEL, this)) {
    case wxYES:
        return Answer::Yes;
    case wxNO:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

// An empty caption is replaced by the default title of wxMessageBox.
void ToolListDialog::ShowMessage(const std::string& text, const std::string& caption)
{
    wxMessageBox(wxString::FromUTF8(text), caption.empty() ? wxString(wxMessageBoxCaptionStr) : wxString::FromUTF8(caption),
                 wxOK, this);
}

// Stores the row first, because GetSelectedTool reads selectedRow when a button is pressed later.
void ToolListDialog::OnSelected(wxListEvent& event)
{
    list->selectedRow = static_cast<int>(event.GetIndex());
    const bool selected = list->selectedRow >= 0;
    editButton->Enable(selected);
    removeButton->Enable(selected);
}

// With -1 GetSelectedTool returns no key.
void ToolListDialog::OnDeselected(wxListEvent&)
{
    list->selectedRow = -1;
    editButton->Disable();
    removeButton->Disable();
}

void ToolListDialog::OnActivated(wxListEvent&)
{
    // A double click on a row edits it.
    wxCommandEvent edit;
    // OnEdit does not look at its event, so an empty one will do.
    OnEdit(edit);
}

// Works without a selection too: the model then gets no key. The list is rebuilt only if the model
// reports a change, so otherwise selection and scroll position stay.
void ToolListDialog::OnAdd(wxCommandEvent&)
{
    if (model_.Add(list->GetSelectedTool()))
        Refill();
}

void ToolListDialog::OnEdit(wxCommandEvent&)
{
    if (model_.Edit(list->GetSelectedTool()))
        Refill();
}

// Refill matters here because the row indexes behind the removed tool shift by one.
void ToolListDialog::OnRemove(wxCommandEvent&)
{
    if (model_.Remove(list->GetSelectedTool()))
        Refill();
}

// The list is not refilled, so the selection stays and the command can be given again for the same
// tool.
void ToolListDialog::OnMoveAtc(wxCommandEvent&)
{
    model_.MoveAtc(list->GetSelectedTool());
}

void ToolListDialog::OnSaveCsv(wxCommandEvent&)
{
    // One chooser serves every export while the dialog is open; without OK nothing is passed to
    // the model.
    if (chooser_->ShowModal() != wxID_OK)
        return;
    model_.SaveCsv(std::filesystem::path(chooser_->GetPath().utf8_string()));
}

} // namespace talvex
