/*
 * Fills a report list from the model's layer rows and maps a row back to its layer. Refill
 * rebuilds columns and rows from the model, which is held by reference and must outlive the
 * control. After a change to the layers, Refill has to run before row numbers are used again.
 */
#include "ui/dialogs/import/LayerListCtrl.h"

#include "core/Translate.h"
#include "importers/dxf/DxfImportModel.h"

namespace talvex {

LayerListCtrl::LayerListCtrl(wxWindow* parent, wxWindowID id, const DxfImportModel& model)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxHSCROLL, wxDefaultValidator,
                 "ID_LISTCTRL"),
      model_(model)
{
    SetMaxSize(wxSize(kMaxWidth, kMaxHeight));
    SetToolTip(wxString::FromUTF8(Translate("right click to edit")));
    Refill();
}

void LayerListCtrl::AddColumn(int column, const wxString& title, int widthDialogUnits)
{
    InsertColumn(column, title, wxLIST_FORMAT_LEFT);
    // A width of 0 means as wide as the title plus 10 dialog units; Refill asks for 80 units for
    // column 1 and 0 for the others.
    const int width = widthDialogUnits > 0 ? ConvertDialogToPixels(wxSize(widthDialogUnits, 0)).x
                                           : GetTextExtent(title).x + ConvertDialogToPixels(wxSize(10, 0)).x;
    SetColumnWidth(column, width);
}

void LayerListCtrl::Refill()
{
    Freeze();
    // Removes the columns as well as the rows, which is why the titles are inserted again.
    ClearAll();
    const auto titles = DxfImportModel::ColumnTitles();
    for (std::size_t c = 0; c < titles.size(); ++c)
        AddColumn(static_cast<int>(c), wxString::FromUTF8(titles[c]), c == 1 ? 80 : 0);
    long row = 0;
    for (const DxfLayerRow& r : model_.LayerRows()) {
        InsertItem(row, wxString::FromUTF8(r.cells[0]));
        for (std::size_t c = 1; c < r.cells.size(); ++c)
            SetItem(row, static_cast<int>(c), wxString::FromUTF8(r.cells[c]));
        SetItemData(row, static_cast<long>(r.layer));
        ++row;
    }
    Thaw();
}

long LayerListCtrl::LayerOfRow(long row) const
{
    // Also catches the -1 that stands for no selection.
    if (row < 0 || row >= GetItemCount())
        return -1;
    return static_cast<long>(GetItemData(row));
}

} // namespace talvex
