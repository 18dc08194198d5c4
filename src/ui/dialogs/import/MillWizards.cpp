/*
 * Lays out the menu of milling wizards as a grid of picture buttons with their labels beneath. One
 * table drives it: a cell's index there is also its index in buttons_ and labels_, and the
 * constructor binds handlers by that index. Pictures are read from the Wizards folder of the
 * resources while the window is built.
 */
#include "ui/dialogs/import/MillWizards.h"

#include "core/Directories.h"
#include "core/Translate.h"
#include "ui/widgets/Pictures.h"

#include <algorithm>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// The menu's cells in order: button name, picture (none for empty), label name, label.
struct WizardCell {
    const char* button;
    const char* picture;
    const char* labelName;
    const char* label;
};

// The order counts: the constructor binds OnFaceMilling to cell 0 and OnCirclePocket to cell 1, so
// moving those two means changing the binds. The labels are UTF-8 and serve as keys for Translate.
constexpr WizardCell kWizardCells[MillWizards::kWizardCount] = {
    {"ID_BITMAPBUTTON9", "btnplanen.jpg", "ID_STATICTEXT9", "Planfräsen"},
    {"ID_BITMAPBUTTON7", "BtnKreisTasche.jpg", "ID_STATICTEXT1", "Inner circle contour"},
    {"ID_BITMAPBUTTON1", nullptr, "ID_STATICTEXT2", "outer circle contour"},
    {"ID_BITMAPBUTTON3", nullptr, "ID_STATICTEXT4", "Inner polygon contour"},
    {"ID_BITMAPBUTTON4", nullptr, "ID_STATICTEXT5", "outer polygon contour"},
    {"ID_BITMAPBUTTON5", nullptr, "ID_STATICTEXT6", "Polygon pocket"},
    {"ID_BITMAPBUTTON6", nullptr, "ID_STATICTEXT7", "Drill list"},
    {"ID_BITMAPBUTTON8", nullptr, "ID_STATICTEXT8", "Drill figure"},
};

constexpr int kColumns = 3;

} // namespace

std::string MillWizards::PictureFile(const std::string& name)
{
    return GetResourcesDir() + "/Wizards/" + name;
}

// The window takes its size from its contents and is centred, whatever position and size are
// passed in.
MillWizards::MillWizards(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
{
    Create(parent, id, wxString::FromUTF8(Translate("Milling Wizards")), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE, "id");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* grid = new wxFlexGridSizer(kColumns, 0, 0);
    const int cell = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
    // Rows of three buttons, each followed by the row of their labels.
    for (int first = 0; first < kWizardCount; first += kColumns) {
        // With the eight cells above, rows start at 0, 3 and 6. The last would run to 9 and is cut
        // to 8, which leaves it two buttons.
        const int last = std::min(first + kColumns, kWizardCount);
        for (int k = first; k < last; ++k) {
            const WizardCell& wizard = kWizardCells[k];
            // A cell without a picture and a picture that fails to load end alike, as a button
            // with an empty bitmap, so the menu still opens.
            const wxBitmap picture = wizard.picture ? LoadPicture(PictureFile(wizard.picture)) : wxBitmap();
            buttons_[static_cast<std::size_t>(k)] =
                new wxBitmapButton(panel, wxID_ANY, picture.IsOk() ? picture : wxBitmap(), wxDefaultPosition,
                                   wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, wizard.button);
            grid->Add(buttons_[static_cast<std::size_t>(k)], 1, cell, 5);
        }
        // The grid fills strictly from left to right, so a short button row needs its third place
        // taken or the first label would slip up into it. One spacer does for a row of two cells;
        // a last row of one would need two. The labels after it need no filler, since nothing
        // follows them.
        if (last - first < kColumns)
            grid->AddStretchSpacer();
        for (int k = first; k < last; ++k) {
            const WizardCell& wizard = kWizardCells[k];
            labels_[static_cast<std::size_t>(k)] =
                new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(Translate(wizard.label)), wxDefaultPosition,
                                 wxDefaultSize, 0, wizard.labelName);
            grid->Add(labels_[static_cast<std::size_t>(k)], 1, cell, 5);
        }
    }
    panel->SetSizer(grid);
    grid->Fit(panel);
    column->Add(panel, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    // The standard cancel id lets wxDialog close the menu on this button and on Escape without a
    // handler here.
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizerAndFit(column);
    Centre(wxBOTH);

    // Needs the buttons made by the loop above, so it stands after it.
    buttons_[0]->Bind(wxEVT_BUTTON, &MillWizards::OnFaceMilling, this);
    buttons_[1]->Bind(wxEVT_BUTTON, &MillWizards::OnCirclePocket, this);
}

MillWizards::~MillWizards() = default;

// The wizards themselves are still to come: a press leaves the menu as it is.
void MillWizards::OnFaceMilling(wxCommandEvent&) {}

void MillWizards::OnCirclePocket(wxCommandEvent&) {}

} // namespace talvex
