/*
 * Lays out the workpiece form: a three-column grid on a panel, with Save and Cancel below it. The
 * grid places cells purely in the order of the Add calls, so each row has to add exactly three: a
 * label, a control, and a button or an empty spacer. The controls are public members, through
 * which an opener can set and read values directly.
 */
#include "ui/dialogs/tools/MaterialDialog.h"

#include "core/Translate.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Translates the entries when the form is built and keeps their order, so a choice's selection
// number is the position in the list written at the call.
wxArrayString FormItems(std::initializer_list<const char*> english)
{
    wxArrayString items;
    for (const char* item : english)
        items.Add(UiText(item));
    return items;
}

} // namespace

MaterialDialog::MaterialDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : wxDialog(parent, id, UiText("Material definition"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "id")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    const auto label = [&](const char* text, const wxString& name, int align = wxALIGN_LEFT) {
        grid->Add(new wxStaticText(panel_, wxID_ANY, UiText(text), wxDefaultPosition, wxDefaultSize, 0, name),
                  1, wxALL | align | wxALIGN_CENTER_VERTICAL, 5);
    };
    // Fills the third column of rows that have no button. Without it the next label would move up
    // into the free cell and shift the rows after it.
    const auto spacer = [&] { grid->Add(-1, -1, 1, wxALL | wxEXPAND, 5); };

    label("material shape", "ID_STATICTEXT8");
    shapeChoice = new wxChoice(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               FormItems({"rectangular sheet/box", "load from STL file"}), 0, wxDefaultValidator,
                               "ID_CHOICE2");
    // Selects the first entry explicitly, so that GetSelection gives 0 rather than wxNOT_FOUND
    // before the operator picks anything.
    shapeChoice->SetSelection(0);
    grid->Add(shapeChoice, 1, wxALL | wxEXPAND, 5);
    fileButton =
        new wxButton(panel_, wxID_ANY, UiText("File..."), wxDefaultPosition,
                     panel_->ConvertDialogToPixels(wxSize(50, 20)), 0, wxDefaultValidator, "ID_BUTTON1");
    // The size is in dialog units, which follow the font; as a minimum it also keeps the sizer
    // from making the button smaller.
    fileButton->SetMinSize(panel_->ConvertDialogToPixels(wxSize(50, 20)));
    fileButton->Disable();
    grid->Add(fileButton, 1, wxALL | wxALIGN_CENTER, 5);

    label("material rendering", "ID_STATICTEXT7");
    renderingChoice = new wxChoice(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   FormItems({"wire frame", "transparent", "solid opaque"}), 0, wxDefaultValidator,
                                   "ID_CHOICE1");
    renderingChoice->SetSelection(0);
    grid->Add(renderingChoice, 1, wxALL | wxEXPAND, 5);
    spacer();

    // The order fixes the meaning of fields: 0 to 2 are the X, Y and Z position, 3 to 5 the
    // extents along the same axes. The extent that belongs to position i is fields[i + 3].
    constexpr const char* kLabels[6] = {"X coordinate of left edge", "Y coordinate of front edge",
                                        "Z coordinate of lower face", "length in X direction",
                                        "width in Y direction",      "height in Z direction"};
    for (int i = 0; i < 6; ++i) {
        // Window names count from 1 and the array from 0: fields[4], the width in Y, is
        // "ID_TEXTCTRL5" beside "ID_STATICTEXT5".
        label(kLabels[i], wxString::Format("ID_STATICTEXT%d", i + 1));
        fields[i] = new myTextCtrl(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                                   wxDefaultValidator, wxString::Format("ID_TEXTCTRL%d", i + 1));
        grid->Add(fields[i], 1, wxALL | wxALIGN_CENTER, 5);
        spacer();
    }

    label("used offset", "ID_STATICTEXT9", wxALIGN_CENTER_HORIZONTAL);
    // The selection number follows this list: 0 is G53, 1 to 6 are G54 to G59, and 7 is the
    // temporary offset.
    offsetChoice = new wxChoice(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                FormItems({"G53 (none)", "G54", "G55", "G56", "G57", "G58", "G59", "Temporary offset"}),
                                0, wxDefaultValidator, "ID_CHOICE3");
    offsetChoice->SetSelection(0);
    grid->Add(offsetChoice, 1, wxALL | wxALIGN_CENTER, 5);

    panel_->SetSizer(grid);
    top->Add(panel_, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, UiText("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    // Realize arranges the buttons in the platform's order, so it has to follow the last
    // AddButton.
    buttons->Realize();
    top->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // Fitting measures the children, so it comes after every control has been added.
    SetSizerAndFit(top);
}

} // namespace talvex
