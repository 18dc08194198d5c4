/*
 * Builds the macro window and lends model_ the parts that need a window: the modal G-code editor,
 * the folder chooser, the hotkey switch and the error box. A handler copies the two folder fields
 * into model_ and calls it; the model reaches back through the MacroEditPort overrides, and the
 * handler then shows what the model holds. The selected row lives in list_->selectedRow, which the
 * selection handlers write and EditMacro uses as the macro index. The folders are stored after the
 * modal loop has ended with OK.
 */
#include "ui/dialogs/operation/MacroDialog.h"

#include "core/GuiParameters.h"
#include "core/Translate.h"
#include "input/Hotkeys.h"
#include "interp/MacroTable.h"
#include "ui/dialogs/common/GCodeEditor.h"
#include "ui/dialogs/operation/MacroListCtrl.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"
#include "views/RichTextDisplay.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

constexpr int kMacroDialogBorder = 5;
constexpr int kMacroChooserMinWidth = 50;
constexpr int kMacroListDluWidth = 150, kMacroListDluHeight = 120;

} // namespace

// hotkeys_ is declared before model_ and so is set before the model receives this dialog as its
// port. The window itself exists only from Create on, and the child windows must come after that.
MacroDialog::MacroDialog(wxWindow* parent, Hotkeys* hotkeys, wxWindowID id, const wxPoint&, const wxSize&)
    : hotkeys_(hotkeys), model_(*this)
{
    Create(parent, id, UiText("Macros"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "id");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* panelColumn = new wxBoxSizer(wxVERTICAL);

    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    list_ = new MacroListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL,
                              wxDefaultValidator, "ID_LISTCTRL1");
    list_->SetMinSize(panel->ConvertDialogToPixels(wxSize(kMacroListDluWidth, kMacroListDluHeight)));
    listRow->Add(list_, 1, wxALL | wxEXPAND, kMacroDialogBorder);
    auto* buttonColumn = new wxBoxSizer(wxVERTICAL);
    edit_ = new wxButton(panel, wxID_ANY, UiText("Edit Macro"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, "ID_BUTTON3");
    // No row is selected yet; the selection handlers enable and disable the button from here on.
    edit_->Disable();
    buttonColumn->Add(edit_, 0, wxALL, kMacroDialogBorder);
    listRow->Add(buttonColumn, 0, wxALIGN_CENTER_VERTICAL);
    panelColumn->Add(listRow, 1, wxEXPAND);

    auto* grid = new wxFlexGridSizer(3, 0, 0);
    grid->AddGrowableCol(1);
    // Adds one row of three cells (label, field, button), matching the grid's three columns, of
    // which the middle one takes the spare width. The field and button come back through the
    // reference parameters, so each call sets two members of the dialog.
    const auto addFolderRow = [&](const char* label, const char* labelName, const std::string& text,
                                  const char* fieldName, const char* buttonName, myTextCtrl*& field,
                                  wxButton*& button) {
        grid->Add(
            new wxStaticText(panel, wxID_ANY, UiText(label), wxDefaultPosition, wxDefaultSize, 0, labelName),
            0, wxALL | wxALIGN_CENTER_VERTICAL, kMacroDialogBorder);
        field = new myTextCtrl(panel, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, fieldName);
        grid->Add(field, 1, wxALL | wxEXPAND, kMacroDialogBorder);
        button = new wxButton(panel, wxID_ANY, "> ...", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              buttonName);
        button->SetMinSize(wxSize(kMacroChooserMinWidth, -1));
        grid->Add(button, 0, wxALL | wxALIGN_CENTER, kMacroDialogBorder);
    };
    addFolderRow("Macro path", "ID_STATICTEXT1", model_.macroField, "ID_TEXTCTRL1", "ID_BUTTON1", macroField_,
                 macroChooser_);
    addFolderRow("Icon path", "ID_STATICTEXT2", model_.iconField, "ID_TEXTCTRL2", "ID_BUTTON2", iconField_,
                 iconChooser_);
    panelColumn->Add(grid, 0, wxALL | wxEXPAND, kMacroDialogBorder);
    panel->SetSizer(panelColumn);
    column->Add(panel, 1, wxALL | wxEXPAND, kMacroDialogBorder);

    auto* buttons = new wxStdDialogButtonSizer();
    // With the id wxID_OK, wxDialog's own handling closes the dialog with the result that
    // ShowModal tests; no handler is bound here.
    auto* save = new wxButton(this, wxID_OK, UiText("Save"));
    buttons->AddButton(save);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kMacroDialogBorder);
    SetSizer(column);
    column->Fit(this);
    column->SetSizeHints(this);

    // One chooser serves both folder rows. As a child of this dialog it is destroyed along with
    // it.
    chooser_ = new wxDirDialog(this, UiText("Select directory"), wxEmptyString,
                               wxDD_DEFAULT_STYLE | wxRESIZE_BORDER | wxDD_DIR_MUST_EXIST, wxDefaultPosition,
                               wxDefaultSize, "wxDirDialog");

    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &MacroDialog::OnSelected, this);
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, &MacroDialog::OnDeselected, this);
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &MacroDialog::OnActivated, this);
    edit_->Bind(wxEVT_BUTTON, &MacroDialog::OnEdit, this);
    macroChooser_->Bind(wxEVT_BUTTON, &MacroDialog::OnChooseMacroFolder, this);
    iconChooser_->Bind(wxEVT_BUTTON, &MacroDialog::OnChooseIconFolder, this);
}

// The windows behind the raw pointers are children that wxWidgets destroys with the dialog;
// hotkeys_ is not owned and stays untouched.
MacroDialog::~MacroDialog() = default;

// The fields can still be read after the modal loop, since its end hides the window without
// destroying it. Any result other than OK skips both calls, so folders typed in the fields are not
// stored.
int MacroDialog::ShowModal()
{
    const int result = wxDialog::ShowModal();
    if (result == wxID_OK) {
        ReadFields();
        model_.StoreFolders();
    }
    return result;
}

void MacroDialog::ReadFields()
{
    model_.macroField = macroField_->GetValue().utf8_string();
    model_.iconField = iconField_->GetValue().utf8_string();
}

// Without a valid selected row nothing happens; the name fetched serves only as that test, and the
// macro is addressed by its row index.
void MacroDialog::EditMacro()
{
    std::string name;
    if (!list_->GetSelectedName(name))
        return;
    // Hands the model the folders as they are typed now, even if they have not been saved.
    ReadFields();
    // The rows are in macro order.
    const int index = list_->selectedRow;
    // Once the model reports success, the description is read again from the macro table; the name
    // column keeps its text.
    if (model_.EditMacro(index))
        list_->SetItem(index, 1, wxString::FromUTF8(GetMacroDescription(index)));
}

// text is both input and output: it is replaced only when the editor ends with OK and stays as it
// was otherwise.
bool MacroDialog::RunEditor(std::string& text)
{
    GCodeEditor editor(this, true);
    GuiParameters& gui = GetGuiParameters();
    // Size and position are restored independently, each under its own flag.
    const WindowRestore restore = gui.LoadWindowPosAndSize(kMacroWindow, false);
    if (restore.resize)
        editor.SetSize(restore.width, restore.height);
    if (restore.move)
        editor.Move(restore.x, restore.y);
    editor.Custom1->SetTextForEdit(wxString::FromUTF8(text));
    const int result = editor.ShowModal();
    // Taken before the result is tested, so the window's place is remembered after Cancel too.
    const wxRect rect = editor.GetRect();
    gui.SaveWindowPosAndSize(kMacroWindow, rect.width, rect.height, rect.x, rect.y, editor.IsMaximized());
    if (result != wxID_OK)
        return false;
    text = editor.Custom1->GetText().utf8_string();
    return true;
}

// An empty optional means the operator cancelled, which keeps that case apart from any path
// returned.
std::optional<std::string> MacroDialog::ChooseFolder(const std::string& start, const std::string& message)
{
    // Path and message are set on every call because the shared chooser still holds those of its
    // previous use.
    chooser_->SetPath(wxString::FromUTF8(start));
    chooser_->SetMessage(wxString::FromUTF8(message));
    if (chooser_->ShowModal() != wxID_OK)
        return std::nullopt;
    return chooser_->GetPath().utf8_string();
}

// Without a hotkeys object the answer is false, and EnableHotkeys does nothing.
bool MacroDialog::HotkeysEnabled()
{
    return hotkeys_ && hotkeys_->IsEnabled();
}

void MacroDialog::EnableHotkeys(bool on)
{
    if (hotkeys_)
        hotkeys_->Enable(on);
}

void MacroDialog::ShowMessage(const std::string& text, const std::string& caption)
{
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxCENTRE | wxICON_ERROR, this);
}

void MacroDialog::OnSelected(wxListEvent& event)
{
    list_->selectedRow = static_cast<int>(event.GetIndex());
    edit_->Enable();
}

void MacroDialog::OnDeselected(wxListEvent&)
{
    // GetSelectedName refuses -1, so EditMacro has no effect until a row is selected again.
    list_->selectedRow = -1;
    edit_->Disable();
}

void MacroDialog::OnActivated(wxListEvent& event)
{
    // A double click: its first click has selected the row.
    list_->selectedRow = static_cast<int>(event.GetIndex());
    edit_->Enable();
    EditMacro();
}

void MacroDialog::OnEdit(wxCommandEvent&)
{
    EditMacro();
}

void MacroDialog::OnChooseMacroFolder(wxCommandEvent&)
{
    // Must come before the model call: the field is rewritten from the model afterwards, and text
    // typed since the last read would otherwise be lost.
    ReadFields();
    model_.ChooseMacroFolder();
    // ChangeValue, unlike SetValue, sends no text event.
    macroField_->ChangeValue(wxString::FromUTF8(model_.macroField));
}

void MacroDialog::OnChooseIconFolder(wxCommandEvent&)
{
    ReadFields();
    model_.ChooseIconFolder();
    iconField_->ChangeValue(wxString::FromUTF8(model_.iconField));
}

} // namespace talvex
