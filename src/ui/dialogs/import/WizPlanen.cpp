/*
 * Lays out the form in one pass: a picture on the left, a two-column grid of entries beside it,
 * and OK and Cancel below. The grid fills strictly in the order of the Add calls, so every row has
 * to supply two cells, with a spacer where one stays empty. The text fields are stored by the
 * number in their window name, which is not their order on the form, and Field hands them out by
 * that number.
 */
#include "ui/dialogs/import/WizPlanen.h"

#include "core/Translate.h"
#include "ui/dialogs/import/MillWizards.h"
#include "ui/widgets/Pictures.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex {

namespace {

constexpr const char* kOffsetEntries[] = {
    "no Offset (temp. Offset)", "G53 (Machine Coordinates)", "G54", "G55", "G56", "G57", "G58", "G59",
};
// An index into kOffsetEntries, so an entry put in before G54 means raising this too.
constexpr int kStartOffset = 2; // G54

} // namespace

WizPlanen::WizPlanen(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
{
    // The base class was default-constructed and has no window yet; Create makes it and must come
    // before the first child.
    Create(parent, id, UiText("Wizard Planen"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
           "id");
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // A missing picture leaves the place empty.
    picture_ = new wxStaticBitmap(panel, wxID_ANY, LoadPicture(MillWizards::PictureFile("planen.jpg")),
                                  wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "ID_STATICBITMAP1");
    row->Add(picture_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    auto* grid = new wxFlexGridSizer(2, 0, 0);
    const int left = wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL;
    const int fill = wxALL | wxEXPAND;
    const int centred = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
    auto label = [&](const char* name, const char* text) {
        grid->Add(new wxStaticText(panel, wxID_ANY, UiText(text), wxDefaultPosition, wxDefaultSize, 0, name),
                  1, left, 5);
    };
    // The number sets both the window name and the slot: 7 gives "ID_TEXTCTRL7" in fields_[6]. It
    // is not checked here and must lie between 1 and kFieldCount.
    auto field = [&](int number, int flags) {
        const wxString name = wxString::Format("ID_TEXTCTRL%d", number);
        wxTextCtrl* text = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                          wxDefaultValidator, name);
        fields_[static_cast<std::size_t>(number - 1)] = text;
        grid->Add(text, 1, flags, 5);
        return text;
    };
    auto empty = [&] { grid->AddStretchSpacer(); };

    label("ID_STATICTEXT1", "Wizard Planen:");
    empty();
    label("ID_STATICTEXT2", "Overlapping A:");
    field(1, fill);
    // The two ways to give the tool exclude each other, though other controls stand between them.
    fromToolList_ = new wxRadioButton(panel, wxID_ANY, UiText("Select tool from Toollist"), wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "ID_RADIOBUTTON1");
    grid->Add(fromToolList_, 1, left, 5);
    empty();
    // Shares its row with the "Select tool" button. Both start disabled, in keeping with the start
    // choice of own tool parameters below.
    field(7, left)->Disable();
    selectTool_ = new wxButton(panel, wxID_ANY, UiText("Select tool"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_BUTTON1");
    selectTool_->Disable();
    grid->Add(selectTool_, 1, fill, 5);
    // Has no wxRB_GROUP, so it joins the group begun by fromToolList_. A radio button with that
    // style created between the two would split them.
    ownTool_ = new wxRadioButton(panel, wxID_ANY, UiText("define own Tool parameter"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "ID_RADIOBUTTON2");
    // Selecting one button of a group clears the other, so the form starts with own parameters.
    ownTool_->SetValue(true);
    grid->Add(ownTool_, 1, left, 5);
    empty();
    label("ID_STATICTEXT3", "Tool diameter D:");
    field(2, fill);
    useG43_ = new wxCheckBox(panel, wxID_ANY, UiText("Use G43"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "ID_CHECKBOX1");
    grid->Add(useG43_, 1, left, 5);
    // Takes the second cell beside the check box and starts disabled, as the box starts unchecked.
    field(8, fill)->Disable();
    label("ID_STATICTEXT4", "Length of Workpiece L:");
    field(3, fill);
    label("ID_STATICTEXT5", "Width of Workpiece B:");
    field(4, fill);
    label("ID_STATICTEXT6", "Offset X1:");
    field(5, fill);
    label("ID_STATICTEXT7", "Offset X2:");
    field(6, fill);
    label("ID_STATICTEXT8", "Offset to use:");
    wxArrayString entries;
    // The entries keep the order of the array, so the selected index of the choice is also the
    // index into kOffsetEntries.
    for (const char* entry : kOffsetEntries)
        entries.Add(UiText(entry));
    offset_ = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries, 0, wxDefaultValidator,
                           "ID_CHOICE1");
    offset_->SetSelection(kStartOffset);
    grid->Add(offset_, 1, centred, 5);
    createCode_ = new wxButton(panel, wxID_ANY, UiText("Create Code"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_BUTTON2");
    grid->Add(createCode_, 1, centred, 5);

    row->Add(grid, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(row, 1, wxEXPAND);
    auto* buttons = new wxStdDialogButtonSizer();
    // The buttons belong to the panel, yet their events still end the dialog, because command
    // events travel up from child to parent.
    buttons->AddButton(new wxButton(panel, wxID_OK));
    buttons->AddButton(new wxButton(panel, wxID_CANCEL));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    // Sizes are worked out from the inside: the panel is fitted to its column first, then the
    // dialog to the panel.
    panel->SetSizer(column);
    column->Fit(panel);
    outer->Add(panel, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizerAndFit(outer);
}

WizPlanen::~WizPlanen() = default;

wxTextCtrl* WizPlanen::Field(int number) const
{
    // Numbers count from 1, so 8 is the last field, in fields_[7]; 0 or 9 gives null.
    return number >= 1 && number <= kFieldCount ? fields_[static_cast<std::size_t>(number - 1)] : nullptr;
}

} // namespace talvex
