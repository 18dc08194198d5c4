/*
 * Presents the segment editor's rows as a virtual list: the control keeps only a row count and
 * fetches each cell through OnGetItemText while painting. Refill must run whenever the number of
 * rows changes, or the count no longer fits the editor.
 */
#include "ui/dialogs/import/SegmentListCtrl.h"

#include "core/Translate.h"
#include "importers/post/SegmentEditor.h"

namespace talvex {

SegmentListCtrl::SegmentListCtrl(wxWindow* parent, wxWindowID id, SegmentEditor& editor, const wxSize& size)
    : wxListCtrl(parent, id, wxDefaultPosition, size, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
      editor_(editor)
{
    Refill();
}

void SegmentListCtrl::Refill()
{
    DeleteAllColumns();
    for (int c = 0; c < SegmentEditor::kColumns; ++c)
        AppendColumn(wxString::FromUTF8(Translate(editor_.ColumnTitle(c).c_str())), wxLIST_FORMAT_LEFT,
                     SegmentEditor::ColumnWidth(c));
    SetItemCount(editor_.RowCount());
    Refresh();
}

int SegmentListCtrl::SelectedRow() const
{
    return static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void SegmentListCtrl::ShowRow(int row)
{
    // Selecting in code raises the same event as a click. With the handler off, the owner does not
    // take it for a choice by the user.
    SetEvtHandlerEnabled(false);
    const int current = SelectedRow();
    if (current >= 0 && current != row)
        SetItemState(current, 0, wxLIST_STATE_SELECTED);
    // A row outside the list ends with nothing selected.
    if (row >= 0 && row < GetItemCount()) {
        SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        EnsureVisible(row);
    }
    SetEvtHandlerEnabled(true);
}

wxString SegmentListCtrl::OnGetItemText(long item, long column) const
{
    return wxString::FromUTF8(editor_.RowText(static_cast<int>(item), static_cast<int>(column)));
}

} // namespace talvex
