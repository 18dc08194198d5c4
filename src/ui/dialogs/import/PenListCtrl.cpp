/*
 * Shows the pens of an HPGL drawing as a report list whose cells are copies of the model's texts.
 * Refill throws everything away and copies again, so a changed pen shows only after the next call.
 * The remembered row number is set from outside and turned back into a pen through the model.
 */
#include "ui/dialogs/import/PenListCtrl.h"

#include "core/Translate.h"
#include "importers/hpgl/HpglImportModel.h"

namespace talvex {

PenListCtrl::PenListCtrl(wxWindow* parent, wxWindowID id, const HpglImportModel& model)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, wxDefaultValidator,
                 "ID_LISTCTRL1"),
      model_(model)
{
    SetToolTip(wxString::FromUTF8(Translate("right click to edit")));
}

void PenListCtrl::AddColumn(int column, const wxString& title, int widthDialogUnits)
{
    InsertColumn(column, title, wxLIST_FORMAT_LEFT);
    // A width of 0 or less fits the title: its own extent plus 10 dialog units.
    const int width = widthDialogUnits > 0 ? ConvertDialogToPixels(wxSize(widthDialogUnits, 0)).x
                                           : GetTextExtent(title).x + ConvertDialogToPixels(wxSize(10, 0)).x;
    SetColumnWidth(column, width);
}

void PenListCtrl::Refill()
{
    Freeze();
    // Drops the columns as well, so without a drawing not even headers remain.
    ClearAll();
    if (model_.Drawing() != nullptr) {
        const auto titles = HpglImportModel::ColumnTitles();
        for (std::size_t c = 0; c < titles.size(); ++c)
            AddColumn(static_cast<int>(c), wxString::FromUTF8(titles[c]), 0);
        long row = 0;
        for (const HpglPenRow& r : model_.PenRows()) {
            InsertItem(row, wxString::FromUTF8(r.cells[0]));
            for (std::size_t c = 1; c < r.cells.size(); ++c)
                SetItem(row, static_cast<int>(c), wxString::FromUTF8(r.cells[c]));
            ++row;
        }
    }
    Thaw();
}

bool PenListCtrl::GetSelectedPen(int& pen) const
{
    // The remembered row can outlast a refill with fewer rows.
    if (selectedRow_ < 0 || selectedRow_ >= GetItemCount())
        return false;
    const std::optional<int> number = model_.PenOfRow(selectedRow_);
    if (!number)
        return false;
    pen = *number;
    return true;
}

} // namespace talvex
