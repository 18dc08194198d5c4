/*
 * Fills a report list with one row per entry of a ToolSelectModel and keeps the model's selected
 * row in step with the highlight. Construction binds the selection events and then runs Fill,
 * which builds columns and rows and highlights the row the model names. From then on the two
 * handlers write the operator's choice into the model, which is where the header's getters read
 * it. SelToolListCtrl adds nothing but the choice of pixel widths.
 */
#include "ui/dialogs/tools/ToolSelectCtrl.h"

#include "machine/MachineState.h"
#include "machine/ToolTable.h"

namespace talvex {

namespace {

wxString ToolSelectWx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

} // namespace

ToolSelectCtrl::ToolSelectCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxValidator& validator, const wxString& name)
    : ToolSelectCtrl(parent, id, pos, size, style, validator, name, Widths::DialogUnits)
{
}

ToolSelectCtrl::ToolSelectCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxValidator& validator, const wxString& name, Widths widths)
    : wxListCtrl(parent, id, pos, size, style, validator, name), widths_(widths),
      model_(GetToolTable(), ActiveState())
{
    Bind(wxEVT_LIST_ITEM_SELECTED, &ToolSelectCtrl::OnSelected, this);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &ToolSelectCtrl::OnDeselected, this);
    Fill();
}

ToolSelectCtrl::~ToolSelectCtrl() = default;

void ToolSelectCtrl::Fill()
{
    ClearAll();
    static constexpr int kUnits[ToolSelectModel::kColumnCount] = {28, 28, 28, 100, 33, 33};
    // Both width tables run in step with the column index, so a new column needs an entry in each.
    static constexpr int kPixels[ToolSelectModel::kColumnCount] = {40, 40, 40, 150, 50, 50};
    for (int column = 0; column < ToolSelectModel::kColumnCount; ++column) {
        const int width = widths_ == Widths::Pixels ? kPixels[column]
                                                    : ConvertDialogToPixels(wxSize(kUnits[column], 1)).x;
        InsertColumn(column, ToolSelectWx(ToolSelectModel::ColumnTitle(column)), wxLIST_FORMAT_LEFT, width);
    }
    // Taken before the rows go in: the handlers are already bound, so selection events sent while
    // filling can reach the model. The last line of Fill puts this row back.
    const int selected = model_.SelectedRow();
    long index = 0;
    for (const ToolSelectRow& row : model_.Rows()) {
        InsertItem(index, wxEmptyString, row.image);
        SetItem(index, 1, ToolSelectWx(row.number));
        SetItem(index, 2, ToolSelectWx(row.place));
        SetItem(index, 3, ToolSelectWx(row.name));
        SetItem(index, 4, ToolSelectWx(row.dia1));
        SetItem(index, 5, ToolSelectWx(row.len1));
        ++index;
    }
    // A negative row means no selection; a row past the end is not highlighted either.
    if (selected >= 0 && selected < GetItemCount()) {
        SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        // Once the list has its size: scrolled now, it would hide rows above needlessly.
        CallAfter([this, selected] { EnsureVisible(selected); });
    }
    model_.Select(selected);
}

void ToolSelectCtrl::OnSelected(wxListEvent& event)
{
    model_.Select(static_cast<int>(event.GetIndex()));
    event.Skip();
}

// Moving from row 2 to row 5 shows the case. If the selection of 5 is told first, the model holds
// 5 and the later deselection of 2 does not match. If the deselection comes first, the model goes
// to -1 and then to 5.
void ToolSelectCtrl::OnDeselected(wxListEvent& event)
{
    // Whatever order the toolkit tells a move of the selection in, the new row stays.
    if (event.GetIndex() == model_.SelectedRow())
        model_.Select(-1);
    event.Skip();
}

SelToolListCtrl::SelToolListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxValidator& validator, const wxString& name)
    : ToolSelectCtrl(parent, id, pos, size, style, validator, name, Widths::Pixels)
{
}

} // namespace talvex
