#pragma once
// The layer table of the DXF import dialog: every layer with contours or drill points and the
// values it will be cut with. Each row keeps the index of its post-processor layer as item data,
// so that an edit finds its layer by index, never by a name that may have gone stale.
#include <wx/listctrl.h>

namespace talvex {

class DxfImportModel;

class LayerListCtrl : public wxListCtrl {
public:
    static constexpr int kMaxWidth = 900;
    static constexpr int kMaxHeight = 150;

    LayerListCtrl(wxWindow* parent, wxWindowID id, const DxfImportModel& model);

    // Columns and rows anew from the drawing's current layers; the selection stays as it was.
    void Refill();
    // The layer shown in that row, or -1 for no row there.
    long LayerOfRow(long row) const;
    int SelectedRow() const { return selectedRow_; }
    void SetSelectedRow(int row) { selectedRow_ = row; }

private:
    void AddColumn(int column, const wxString& title, int widthDialogUnits);

    const DxfImportModel& model_;
    int selectedRow_ = -1;
};

} // namespace talvex
