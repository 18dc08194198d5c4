#pragma once
// "Color selection": the colour in which a tool's path is drawn, picked from a grid of the 3-D
// view's tool-path colours. Button k of the grid stands for colour index k; the opener sets the
// index it starts from, shows the picker modally and after OK takes the index and its colour.
#include <vector>
#include <wx/dialog.h>

class wxButton;
class wxPanel;
class wxStaticText;

namespace talvex {

class GcgMaterial;

// The 3-D view's palette, which is the same fixed table in every view.
const GcgMaterial& ToolPathPalette();
// The swatch the 3-D view draws a tool's path with for a colour index.
wxColour ToolPathColour(int index);

class MaterialPicker : public wxDialog {
public:
    // Position and size are not used: the picker fits its contents over its parent.
    MaterialPicker(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    // An index outside the palette counts as 0; the current-colour field shows its colour.
    void SetColourIndex(int index);
    // The chosen index (0 when outside the palette) and the colour the current field shows.
    wxColour GetColour(int& index) const;

    // The grid's buttons in grid order, and the current-colour field.
    const std::vector<wxButton*>& GridButtons() const { return grid_; }
    wxButton* CurrentColourField() const { return current_; }

private:
    void OnColourButton(wxCommandEvent& event);

    int colourIndex = 0;
    std::vector<wxWindowID> buttonIds;
    std::vector<wxButton*> grid_;
    wxPanel* panel_ = nullptr;
    wxStaticText* label_ = nullptr;
    wxButton* current_ = nullptr;
};

} // namespace talvex
