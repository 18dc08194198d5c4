/*
 * One window for both importing and exporting parameter files, driven by a ParaFileModel that
 * holds the choices, the path and the results of the checks. User actions go to the model, and
 * ShowState copies its state back into the controls. The dialog passes itself to the model and
 * offers file choosers, questions and messages in UTF-8 strings, which keeps wx types out of that
 * exchange. Whether it imports or exports must be settled in the model before RunModal, which sets
 * the wording and the visible parts accordingly.
 */
#include "ui/dialogs/setup/ParaFileDialog.h"

#include "core/Directories.h"
#include "ui/dialogs/setup/TreeFileDialog.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace talvex {

namespace {

// The group boxes' window names in the model's box order.
constexpr const char* kBoxNames[ParaFileModel::kBoxCount] = {
    "ID_CHECKBOX1", "ID_CHECKBOX2", "ID_CHECKBOX5",  "ID_CHECKBOX7",  "ID_CHECKBOX3",  "ID_CHECKBOX6",  "ID_CHECKBOX4",
    "ID_CHECKBOX8", "ID_CHECKBOX10", "ID_CHECKBOX12", "ID_CHECKBOX14", "ID_CHECKBOX15", "ID_CHECKBOX13"};

} // namespace

// The model receives the dialog before any control exists, so ShowState and FocusIconName must not
// be called until the body has created them. The title stays empty here because RunModal sets it.
ParaFileDialog::ParaFileDialog(wxWindow* parent, SettingsTargets targets, wxWindowID id, const wxPoint& pos,
                               const wxSize& size)
    : wxDialog(parent, id, wxString(), pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(*this, targets)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* groups = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("Include parameter types"));
    auto* grid = new wxGridSizer(2, wxSize(12, 4));
    // The index links the control, the model's box and the window name; OnGroupChecked relies on
    // it to get from a control back to its box. The grid has two columns filled row by row, so box
    // 0 is at the left, box 1 beside it and box 2 below box 0.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i] = new wxCheckBox(groups->GetStaticBox(), wxID_ANY, UiText(model_.Boxes()[i].label),
                                   wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, kBoxNames[i]);
        boxes_[i]->Bind(wxEVT_CHECKBOX, &ParaFileDialog::OnGroupChecked, this);
        grid->Add(boxes_[i], 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    }
    groups->Add(grid, 0, wxALL | wxEXPAND, 4);
    // With wxCHK_3STATE alone a user's click gives only checked or unchecked; the undetermined
    // state can be set from code only, as ShowState does.
    selectAll_ = new wxCheckBox(groups->GetStaticBox(), wxID_ANY, UiText("select all"), wxDefaultPosition,
                                wxDefaultSize, wxCHK_3STATE | wxALIGN_RIGHT, wxDefaultValidator, "ID_CHECKBOX11");
    selectAll_->Bind(wxEVT_CHECKBOX, &ParaFileDialog::OnSelectAll, this);
    groups->Add(selectAll_, 0, wxALL | wxALIGN_RIGHT, 4);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(groups, 1, wxEXPAND);
    panel->SetSizer(panelSizer);
    top->Add(panel, 0, wxALL | wxEXPAND, 6);

    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(new wxStaticText(this, wxID_ANY, UiText("File"), wxDefaultPosition, wxDefaultSize, 0,
                                  "ID_STATICTEXT1"),
                 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    file_ = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(model_.FilePath()), wxDefaultPosition,
                           wxSize(320, -1), wxTE_RIGHT | wxTE_PROCESS_ENTER, wxDefaultValidator, "ID_TEXTCTRL1");
    // Checked as it is typed: OK and the note follow the field, with no Enter needed.
    file_->Bind(wxEVT_TEXT, &ParaFileDialog::OnFileChanged, this);
    file_->Bind(wxEVT_TEXT_ENTER, &ParaFileDialog::OnFileChanged, this);
    fileRow->Add(file_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    auto* browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                wxDefaultValidator, "ID_BUTTON1");
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnBrowse(); });
    fileRow->Add(browse, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    top->Add(fileRow, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);
    // Why the file check failed; empty while it passes.
    checkFailure_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                     "ID_STATICTEXT2");
    top->Add(checkFailure_, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);

    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    folderRow->AddStretchSpacer();
    restore_ = new wxButton(this, wxID_ANY, UiText("Restore"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "ID_BUTTON4");
    restore_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnRestore(); });
    // Hidden until RunModal knows the direction; it appears for an import only.
    restore_->Hide();
    folderRow->Add(restore_, 0, wxALL, 4);
    // One button for two jobs: RunModal labels it "Backup..." for an export and "Defaults..." for
    // an import, and the model picks the matching action.
    defaults_ = new wxButton(this, wxID_ANY, UiText("Defaults..."), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "ID_BUTTON2");
    defaults_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnDefaultsOrBackup(); });
    folderRow->Add(defaults_, 0, wxALL, 4);
    top->Add(folderRow, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);

    iconFrame_ = new wxStaticBoxSizer(wxHORIZONTAL, this, UiText("Create a desktop icon for the this configuration"));
    iconName_ = new wxTextCtrl(iconFrame_->GetStaticBox(), wxID_ANY, wxString::FromUTF8(model_.IconName()),
                               wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_TEXTCTRL2");
    // Only changes made by the user go to the model; while ShowState fills the controls, showing_
    // holds them back.
    iconName_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!showing_)
            model_.SetIconName(iconName_->GetValue().utf8_string());
    });
    iconFrame_->Add(iconName_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    auto* createIcon = new wxButton(iconFrame_->GetStaticBox(), wxID_ANY, UiText("Create icon"), wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON3");
    createIcon->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The busy cursor lasts until the end of the handler, however OnCreateIcon returns.
        wxBusyCursor busy;
        model_.OnCreateIcon();
    });
    iconFrame_->Add(createIcon, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    top->Add(iconFrame_, 0, wxALL | wxEXPAND, 6);
    // Hides the frame with everything in it, so that the first fit leaves no room for it. RunModal
    // shows it again for an export.
    top->Show(iconFrame_, false);

    auto* buttons = new wxStdDialogButtonSizer;
    ok_ = new wxButton(this, wxID_OK);
    buttons->AddButton(ok_);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxALL | wxEXPAND, 6);

    SetSizerAndFit(top);

    // Both choosers are made once and reused, so each keeps its last folder between calls. The
    // dialog is their parent as well as their owner; that causes no double deletion, because the
    // members go before the base class deletes its children, and a deleted window removes itself
    // from its parent's list.
    importChooser_ = std::make_unique<wxFileDialog>(this, UiText("Select file to import"), wxString(), wxString(),
                                                    "*.ini", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    exportChooser_ = std::make_unique<wxFileDialog>(this, UiText("Enter filename for export"), wxString(),
                                                    wxString(), "*.ini", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    ShowState();
}

// Defined here, where wxFileDialog is a complete type, as the unique_ptr members need for deleting
// the choosers.
ParaFileDialog::~ParaFileDialog() = default;

// Prepares the window for the model's direction and runs it. Labels and visibility are set both
// ways each time, so the same object can serve an import after an export. Returns true only when
// the dialog ended with OK.
bool ParaFileDialog::RunModal()
{
    const bool exporting = model_.IsExport();
    SetTitle(UiText(exporting ? "Export Parameters" : "Import Parameters"));
    ok_->SetLabel(UiText(exporting ? "Save" : "Open"));
    defaults_->SetLabel(UiText(exporting ? "Backup..." : "Defaults..."));
    restore_->Show(!exporting);
    GetSizer()->Show(iconFrame_, exporting);
    ShowState();
    Layout();
    // Fits the window to its visible parts and makes that its minimum size. It has to come after
    // the parts are shown or hidden, and before centring, which needs the final size.
    GetSizer()->SetSizeHints(this);
    CentreOnParent();
    return ShowModal() == wxID_OK;
}

// The form of start decides what the chooser opens with: "/cfg/" opens that folder with no name
// filled in, "/cfg/mill.ini" preselects that file, and an empty text leaves the chooser as it was
// last used. On cancel path keeps its old value.
bool ParaFileDialog::ChooseFile(bool forExport, const std::string& start, std::string& path)
{
    wxFileDialog& chooser = forExport ? *exportChooser_ : *importChooser_;
    if (!start.empty() && start.back() == '/') {
        chooser.SetDirectory(wxString::FromUTF8(start));
        // The chooser is reused, so a name left from an earlier call has to be cleared.
        chooser.SetFilename(wxString());
    } else if (!start.empty()) {
        chooser.SetPath(wxString::FromUTF8(start));
    }
    if (chooser.ShowModal() != wxID_OK)
        return false;
    path = chooser.GetPath().utf8_string();
    return true;
}

bool ParaFileDialog::ChoosePreset(std::string& path)
{
    TreeFileDialog tree(nullptr);
    // The tree is filled before ShowModal, which blocks until the user is done. It is built anew
    // for each call, so it shows the folder as it is now. As in ChooseFile, path is written only
    // on OK.
    tree.ScanDir(GetConfigDir(), "defaults", wxTreeItemId());
    if (tree.ShowModal() != wxID_OK)
        return false;
    path = tree.GetFilePath();
    return true;
}

bool ParaFileDialog::AskYesNo(const std::string& text, const std::string& caption)
{
    // wxMessageBox answers with wxYES, not with the button id wxID_YES. Any other result counts as
    // no.
    return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxYES_NO | wxICON_QUESTION, this) ==
           wxYES;
}

void ParaFileDialog::ShowMessage(const std::string& text, const std::string& caption)
{
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK, this);
}

void ParaFileDialog::ShowState()
{
    // Marks the span in which the controls change by program, which the handlers of the two text
    // fields check. It is cleared on the last line, so an early return in between would leave them
    // ignoring the user's typing.
    showing_ = true;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i]->SetValue(model_.Boxes()[i].checked);
        boxes_[i]->Enable(model_.Boxes()[i].enabled);
    }
    switch (model_.GetSelectAll()) {
    case ParaFileModel::SelectAll::Unchecked:
        selectAll_->Set3StateValue(wxCHK_UNCHECKED);
        break;
    case ParaFileModel::SelectAll::Checked:
        selectAll_->Set3StateValue(wxCHK_CHECKED);
        break;
    case ParaFileModel::SelectAll::Undetermined:
        selectAll_->Set3StateValue(wxCHK_UNDETERMINED);
        break;
    }
    const wxString path = wxString::FromUTF8(model_.FilePath());
    // This may run while the user is typing, and rewriting an equal text would move the caret.
    // ChangeValue also sends no wxEVT_TEXT.
    if (file_->GetValue() != path)
        file_->ChangeValue(path);
    const wxString icon = wxString::FromUTF8(model_.IconName());
    if (iconName_->GetValue() != icon)
        iconName_->ChangeValue(icon);
    ok_->Enable(model_.IsOkEnabled());
    const wxString failure = wxString::FromUTF8(model_.CheckFailure());
    if (checkFailure_->GetLabel() != failure)
        checkFailure_->SetLabel(failure);
    showing_ = false;
}

void ParaFileDialog::FocusIconName()
{
    iconName_->SetFocus();
}

void ParaFileDialog::OnGroupChecked(wxCommandEvent& event)
{
    // One handler serves all group boxes; the sender is found by comparing pointers, and its index
    // is the model's box number. The redraw afterwards brings "select all" and the enabled states
    // up to date.
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i] == event.GetEventObject())
            model_.SetBoxChecked(static_cast<int>(i), boxes_[i]->GetValue());
    ShowState();
}

void ParaFileDialog::OnSelectAll(wxCommandEvent&)
{
    // The clicked state is not passed on; the model works out the new selection from its own
    // state.
    model_.OnSelectAll();
}

void ParaFileDialog::OnFileChanged(wxCommandEvent&)
{
    // Enter checks the file; it does not close the dialog. The model's own changes to the field
    // are no typing.
    if (showing_)
        return;
    // CheckFile takes no argument and checks the path the model holds, so the new path has to be
    // stored first.
    model_.SetFilePath(file_->GetValue().utf8_string());
    model_.CheckFile();
}

} // namespace talvex
