/*
 * Shows the tool table as report rows and names the selected tool by its key. Fill writes number
 * and place as text into columns 1 and 2, and GetSelectedTool turns those same cells back into
 * numbers, so the column order and the integer format belong together. The list does not follow
 * selection events itself: selectedRow is set from outside and reset by Fill.
 */
#include "ui/dialogs/tools/ToolListCtrl.h"

#include "core/NumberText.h"
#include "core/Translate.h"
#include "machine/ToolTypes.h"
#include "ui/tools/ToolDataModel.h"

namespace talvex {

namespace {


wxString ListWx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

} // namespace

ToolListCtrl::ToolListCtrl(wxWindow* parent, wxWindowID id, int columnSet, wxImageList* images)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL), columnSet(columnSet)
{
    SetImageList(images, wxIMAGE_LIST_SMALL);
}

void ToolListCtrl::Fill(const ToolTable& table)
{
    // Removes the columns as well as the rows; otherwise each refill would insert a second set of
    // columns.
    ClearAll();
    const auto width = [this](int units) { return ConvertDialogToPixels(wxSize(units, 0)).x; };
    InsertColumn(0, ListWx(Translate("Type")), wxLIST_FORMAT_LEFT, width(28));
    InsertColumn(1, ListWx(Translate("T#")), wxLIST_FORMAT_LEFT, width(28));
    InsertColumn(2, ListWx(Translate("P#")), wxLIST_FORMAT_LEFT, width(28));
    InsertColumn(3, ListWx(Translate("Name")), wxLIST_FORMAT_LEFT, width(100));
    for (int column = 0; column < kToolColumnCount; ++column)
        InsertColumn(4 + column, ListWx(GetToolColumnShortTitle(columnSet, column)), wxLIST_FORMAT_LEFT, width(33));
    long row = 0;
    for (const ToolRecord& tool : table.Records()) {
        // A type the table of types does not hold has no picture to draw.
        const bool known = tool.type >= 0 && tool.type < kToolTypeCount;
        InsertItem(row, wxEmptyString, known ? ToolTypeOrDefault(tool.type) : -1);
        SetItem(row, 1, ListWx(FormatInt(tool.number)));
        SetItem(row, 2, ListWx(FormatInt(tool.place)));
        SetItem(row, 3, ListWx(tool.name));
        for (int column = 0; column < kToolColumnCount; ++column) {
            // With a column set other than 0 this column shows the material text instead of a
            // number.
            const bool material = column == ToolDataModel::kMaterialRow && columnSet != 0;
            const double value = tool.*ToolDataModel::ValueMember(column);
            SetItem(row, 4 + column, ListWx(material ? tool.material : FormatFixed(value, 9, true)));
        }
        ++row;
    }
    // The old index could now point to a different tool.
    selectedRow = -1;
}

std::optional<ToolKey> ToolListCtrl::GetSelectedTool() const
{
    // Checks the upper bound too, since selectedRow is a public field and not tied to the number
    // of rows.
    if (selectedRow < 0 || selectedRow >= GetItemCount())
        return std::nullopt;
    return ToolKey{TextToIntOr0(GetItemText(selectedRow, 1).utf8_string()),
                   TextToIntOr0(GetItemText(selectedRow, 2).utf8_string())};
}

} // namespace talvex
