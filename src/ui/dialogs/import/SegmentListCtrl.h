#pragma once
// The segment editor's list: one row per segment of the used layers, read from the editor when
// the row is drawn, so that it always shows the drawing's present state and lists any number of
// segments at once. Single selection.
#include <wx/listctrl.h>

namespace talvex {

class SegmentEditor;

class SegmentListCtrl : public wxListCtrl {
public:
    SegmentListCtrl(wxWindow* parent, wxWindowID id, SegmentEditor& editor, const wxSize& size);

    // The columns and the row count anew from the editor's rows.
    void Refill();
    // The selected row, or -1.
    int SelectedRow() const;
    // Selects the row (or none for -1) and shows it, without a selection event.
    void ShowRow(int row);

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    SegmentEditor& editor_;
};

} // namespace talvex
