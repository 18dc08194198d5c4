#pragma once
// The pen table of the HPGL import dialog: every pen the drawing selects with the values it will
// be cut with. It remembers the row the dialog last saw selected; the rows come back in the same
// order at every refill, so the remembered row keeps its pen.
#include <wx/listctrl.h>

namespace talvex {

class HpglImportModel;

class PenListCtrl : public wxListCtrl {
public:
    // Empty until the first Refill.
    PenListCtrl(wxWindow* parent, wxWindowID id, const HpglImportModel& model);

    // Columns and rows anew from the drawing's pens; the remembered row stays as it was.
    void Refill();
    // The pen of the remembered row; false (and the argument untouched) when no row is there.
    bool GetSelectedPen(int& pen) const;
    int SelectedRow() const { return selectedRow_; }
    void SetSelectedRow(int row) { selectedRow_ = row; }

private:
    void AddColumn(int column, const wxString& title, int widthDialogUnits);

    const HpglImportModel& model_;
    int selectedRow_ = -1;
};

} // namespace talvex
