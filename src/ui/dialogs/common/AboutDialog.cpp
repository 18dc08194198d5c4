/*
 * Builds the program information box from a two-column grid above a lone OK button, then shows it
 * with the version filled in. The constructor creates the controls, fits the window round them and
 * sets the heading last. ShowAboutDialog keeps the dialog on the stack, writes the version into
 * the field that was left empty, and runs it modally.
 */
#include "ui/dialogs/common/AboutDialog.h"

#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "ui/widgets/UiText.h"

#include <string>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex {

namespace {

// Neutral texts of this build; a deployment may carry its own.
constexpr const char* kAboutCredits = "Machine control, tool-path preview and program interpreter.";
constexpr const char* kAboutWebAddress = "https://talvex.example.org";
constexpr const char* kAboutMailAddress = "support@talvex.example.org";

} // namespace

AboutDialog::AboutDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, UiText("About"), pos, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP, "AboutDialog")
{
    // With 0 rows given, the grid grows a row for every two items, so the order of the Add calls
    // alone decides the cell. One item more or less moves all later ones to the other column.
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    auto label = [this](const wxString& text, const char* name) {
        return new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name);
    };

    grid->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX),
                                 wxDefaultPosition, wxDefaultSize, 0, "ID_STATICBITMAP1"),
              0, wxALL | wxALIGN_CENTER, 5);
    heading = label(UiText("CNC Controller"), "ID_STATICTEXT13");
    heading->SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    grid->Add(heading, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    // Empty cell below the picture, which keeps the credits in the right column under the heading.
    grid->AddStretchSpacer();
    grid->Add(label(UiText(kAboutCredits), "ID_STATICTEXT1"), 0, wxALL, 5);
    grid->Add(label(UiText("Internet:"), "ID_STATICTEXT2"), 0, wxALL, 5);
    grid->Add(label(kAboutWebAddress, "ID_STATICTEXT3"), 0, wxALL, 5);
    grid->Add(label(UiText("Email:"), "ID_STATICTEXT4"), 0, wxALL, 5);
    grid->Add(label(kAboutMailAddress, "ID_STATICTEXT5"), 0, wxALL, 5);

    wxStaticText* system = label(UiText("System Information:"), "ID_STATICTEXT6");
    system->SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "Arial"));
    grid->Add(system, 0, wxALL, 5);
    // Fills the cell beside the section title, so that "Software version:" starts a new row on the
    // left.
    grid->AddStretchSpacer();

    grid->Add(label(UiText("Software version:"), "ID_STATICTEXT12"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    version = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(220, -1), 0,
                             wxDefaultValidator, "ID_TEXTCTRL6");
    version->SetFont(wxFont(10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "Consolas"));
    grid->Add(version, 1, wxALL | wxEXPAND, 5);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->Realize();

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(grid, 1, wxALL | wxEXPAND, 5);
    main->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // Fitting also sets the minimum size, so it has to follow the last Add; the frame can then
    // grow but not shrink below its contents.
    SetSizerAndFit(main);
    Centre(wxBOTH);

    // The temporary std::string gives %s a terminated text and lives until the whole expression
    // ends. Layout places the heading again, since its new label may differ in width.
    heading->SetLabel(wxString::FromUTF8(FormatTranslated("%s CNC Controller", std::string(kProgramName).c_str())));
    Layout();
}

int ShowAboutDialog(wxWindow* parent)
{
    AboutDialog dialog(parent, wxID_ANY);
    // Passing pointer and size together means the version text needs no terminating zero.
    dialog.GetVersionField()->SetValue(wxString::FromUTF8(kProgramVersion.data(), kProgramVersion.size()));
    return dialog.ShowModal();
}

} // namespace talvex
