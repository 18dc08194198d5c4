/*
 * Shows the palette's tool-path colours as a grid of buttons and keeps the picked index together
 * with its colour. The constructor fills grid_ and buttonIds in one loop, so a button's place in
 * either is its colour index. SetColourIndex and OnColourButton both update colourIndex and the
 * background of current_, and GetColour reads those two back.
 */
#include "ui/dialogs/tools/MaterialPicker.h"

#include "core/Translate.h"
#include "ui/widgets/UiText.h"
#include "views/preview/Material.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Takes a position in the whole palette, not a colour index; ToolPathColour does the conversion
// first.
wxColour Swatch(int position)
{
    const Rgb rgb = ToolPathPalette().Colour(position);
    return wxColour(rgb.red, rgb.green, rgb.blue);
}

} // namespace

const GcgMaterial& ToolPathPalette()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const GcgMaterial palette;
    return palette;
}

wxColour ToolPathColour(int index)
{
    return Swatch(ToolPathPalettePosition(index));
}

MaterialPicker::MaterialPicker(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : wxDialog(parent, id, UiText("Color selection"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "id")
{
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    const int count = ToolPathPalette().Count();
    for (int position = kToolPathPaletteStart; position < count; ++position) {
        // The grid skips the palette entries before kToolPathPaletteStart: the button at that
        // position has index 0, the next one index 1.
        const int index = position - kToolPathPaletteStart;
        // The id is only a unique number and says nothing about the colour, which is why it is
        // stored for OnColourButton to look up.
        const wxWindowID buttonId = wxWindow::NewControlId();
        buttonIds.push_back(buttonId);
        // The window name carries the palette position, not the index.
        auto* button = new wxButton(panel_, buttonId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, wxString::Format("ID_BUTTON%d", position));
        // Button k shows what the 3-D view draws for index k.
        button->SetBackgroundColour(ToolPathColour(index));
        grid->Add(button, 1, wxALIGN_CENTER, 0);
        button->Bind(wxEVT_BUTTON, &MaterialPicker::OnColourButton, this);
        grid_.push_back(button);
    }
    column->Add(grid, 1, wxALL | wxEXPAND, 5);
    auto* currentRow = new wxBoxSizer(wxHORIZONTAL);
    label_ = new wxStaticText(panel_, wxID_ANY, UiText("current color:"), wxDefaultPosition, wxDefaultSize, 0,
                              "ID_STATICTEXT2");
    currentRow->Add(label_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    current_ = new wxButton(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "ID_BUTTON2");
    currentRow->Add(current_, 1, wxALIGN_CENTER_VERTICAL, 0);
    column->Add(currentRow, 0, wxALL | wxEXPAND, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(panel_, wxID_OK));
    buttons->AddButton(new wxButton(panel_, wxID_CANCEL));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    panel_->SetSizer(column);
    outer->Add(panel_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    SetSizerAndFit(outer);
    // Needs current_, so it runs after the controls exist; an opener's later call replaces this
    // start value.
    SetColourIndex(0);
    // Centring uses the dialog's final size, so it follows the fit.
    CentreOnParent();
}

void MaterialPicker::SetColourIndex(int index)
{
    if (index < 0 || index >= ToolPathPalette().Count())
        index = 0;
    colourIndex = index;
    current_->SetBackgroundColour(ToolPathColour(index));
    current_->Refresh();
}

wxColour MaterialPicker::GetColour(int& index) const
{
    index = colourIndex < 0 || colourIndex >= ToolPathPalette().Count() ? 0 : colourIndex;
    // The colour is taken from the field, not looked up again from the index.
    return current_->GetBackgroundColour();
}

void MaterialPicker::OnColourButton(wxCommandEvent& event)
{
    // One handler serves the whole grid, so the event tells which button was pressed, and its
    // background is copied to the field.
    auto* button = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (button)
        current_->SetBackgroundColour(button->GetBackgroundColour());
    current_->Refresh();
    const auto found = std::find(buttonIds.begin(), buttonIds.end(), event.GetId());
    // The distance from the start of buttonIds is the index: the third button gives 2. An id that
    // is not in the list gives 0.
    colourIndex = found == buttonIds.end() ? 0 : static_cast<int>(found - buttonIds.begin());
}

} // namespace talvex
