/*
 * Builds the warning window and ties its OK button to the check box. The picture, texts and box
 * sit in a grid on a panel, while the buttons belong to the dialog itself. OK starts disabled, and
 * each click on the box passes through OnConfirmClick, which sets the button to match.
 */
#include "ui/dialogs/operation/MaintenanceDialog.h"

#include "core/Directories.h"
#include "core/Translate.h"
#include "ui/widgets/Pictures.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// The line breaks are part of the text, as a static text does not wrap on its own here.
constexpr const char* kExplanation =
    "You are about to enter the maintenance mode. This mode allows\nsome limited operation of the machine "
    "while the safety door is open.\nThis is meant for recovery from faults only, which would otherwise\nbe "
    "impossible with the door locked. Switching on outputs or moving \nthe axes must be done with great "
    "caution and at your own risk.\nAbuse of the maintenance mode could lead to severe injuries or\neven "
    "death!";

constexpr const char* kAdministratorNote =
    "Maintenance mode is only available while being logged in as \nadministrator. To continue with normal "
    "operation and execution \nof CNC programs you have to leave maintenance mode, first.";

} // namespace

MaintenanceDialog::MaintenanceDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : wxDialog(parent, id, UiText("Maintenance Mode"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "id")
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* grid = new wxGridBagSizer(0, 0);
    picture_ = new wxStaticBitmap(panel, wxID_ANY, LoadPicture(PictureFile()), wxDefaultPosition,
                                  wxDefaultSize, wxBORDER_NONE, "ID_STATICBITMAP1");
    grid->Add(picture_, {0, 0}, {1, 1}, wxALL | wxALIGN_CENTER, 5);

    heading_ = new wxStaticText(panel, wxID_ANY, UiText("Warning, Danger!"), wxDefaultPosition, wxDefaultSize,
                                0, "ID_STATICTEXT1");
    // Half as large again as the dialog's own text, and bold.
    wxFont font = GetFont();
    // The dialog may have no usable font of its own; the system's GUI font is then the base for
    // the heading.
    if (!font.IsOk())
        font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // A 9 point font gives 13.5; the fractional size keeps the half point that a whole-number size
    // would drop. The font is a local copy, so the dialog's other texts keep theirs.
    font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.5);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    heading_->SetFont(font);
    grid->Add(heading_, {0, 1}, {1, 1}, wxALL | wxALIGN_CENTER, 5);

    grid->Add(new wxStaticText(panel, wxID_ANY, UiText(kExplanation), wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT2"),
              {1, 0}, {1, 2}, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    confirm_ = new wxCheckBox(panel, wxID_ANY, UiText("I have read and understood this"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    confirm_->SetValue(false);
    grid->Add(confirm_, {2, 0}, {1, 2}, wxALL | wxALIGN_CENTER, 5);
    grid->Add(new wxStaticText(panel, wxID_ANY, UiText(kAdministratorNote), wxDefaultPosition, wxDefaultSize,
                               0, "ID_STATICTEXT3"),
              {3, 0}, {1, 2}, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    panel->SetSizer(grid);
    // The panel is sized around its grid first; the outer column then fits the dialog around the
    // panel and the buttons.
    grid->Fit(panel);
    grid->SetSizeHints(panel);

    auto* buttons = new wxStdDialogButtonSizer();
    ok_ = new wxButton(this, wxID_OK);
    buttons->AddButton(ok_);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(panel, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);
    column->Fit(this);
    column->SetSizeHints(this);
    Centre(wxBOTH);

    // The box is a child of the panel, but command events travel up to the parent windows, so the
    // dialog can catch them; the id limits the handler to this box.
    Bind(wxEVT_CHECKBOX, &MaintenanceDialog::OnConfirmClick, this, confirm_->GetId());
    // Matches the unticked box. SetValue sends no event, so the starting state has to be set by
    // hand.
    ok_->Disable();
}

std::string MaintenanceDialog::PictureFile()
{
    return GetResourcesDir() + "/images/attention.png";
}

// Reads the box directly, with no copy kept, so the opener can ask after the modal loop for as
// long as the dialog object exists.
bool MaintenanceDialog::IsConfirmed() const
{
    return confirm_->GetValue();
}

// Works in both directions: removing the tick disables OK again.
void MaintenanceDialog::OnConfirmClick(wxCommandEvent&)
{
    ok_->Enable(confirm_->GetValue());
}

} // namespace talvex
