#pragma once
// The tool table as a list in table order: type picture, number, place, name and the ten values
// under the machine kind's short titles. A row stands for its record by its number and place;
// the list keeps no copy of the table.
#include "ui/tools/ToolListModel.h"

#include <optional>
#include <wx/listctrl.h>

namespace talvex {

class ToolListCtrl : public wxListCtrl {
public:
    static constexpr int kColumnCount = 14;

    // `images` (the tool-type pictures) stays its owner's.
    ToolListCtrl(wxWindow* parent, wxWindowID id, int columnSet, wxImageList* images);

    // Columns and rows anew; no row is selected afterwards.
    void Fill(const ToolTable& table);
    // The number and place of the selected row, none without one.
    std::optional<ToolKey> GetSelectedTool() const;

    int selectedRow = -1;
    int columnSet;
};

} // namespace talvex
