/*
 * Shows the tool table as a report list and reads the selected tool back from the displayed text.
 * Fill rebuilds all columns and rows in table order; GetSelectedTool parses the number and place
 * out of columns 1 and 2. Moving those columns therefore means changing both methods.
 */
#include "ui/dialogs/ToolListCtrl.h"

#include "core/NumberText.h"
#include "core/Translate.h"
#include "machine/ToolTypes.h"

namespace talvex {

namespace {

// Entry n fills list column 4 + n, so the order has to match the titles from
// GetToolColumnShortTitle.
constexpr double ToolRecord::*kValues[kToolColumnCount] = {
    &ToolRecord::dia1,     &ToolRecord::dia2,     &ToolRecord::len1,   &ToolRecord::len2,    &ToolRecord::defaultS,
    &ToolRecord::defaultF, &ToolRecord::pressure, &ToolRecord::maxRpm, &ToolRecord::maxLife, &ToolRecord::useTime};
constexpr int kMaterialColumn = 7;

wxString ListWx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

} // namespace

ToolListCtrl::ToolListCtrl(wxWindow* parent, wxWindowID id, int columnSet, wxImageList* images)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL), columnSet(columnSet)
{
    // SetImageList does not take ownership, so the images must outlive the control.
    SetImageList(images, wxIMAGE_LIST_SMALL);
}

void ToolListCtrl::Fill(const ToolTable& table)
{
    // Removes the columns as well as the rows, so the new titles follow the current columnSet.
    ClearAll();
    // Widths are in dialog units, so they scale with the font.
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
            // Entry 7, list column 11, shows maxRpm in column set 0 and the material name in the
            // others.
            const bool material = column == kMaterialColumn && columnSet != 0;
            SetItem(row, 4 + column, ListWx(material ? tool.material : FormatFixed(tool.*kValues[column], 9, true)));
        }
        ++row;
    }
    // The old row may now hold another tool or none.
    selectedRow = -1;
}

std::optional<ToolKey> ToolListCtrl::GetSelectedTool() const
{
    if (selectedRow < 0 || selectedRow >= GetItemCount())
        return std::nullopt;
    return ToolKey{TextToIntOr0(GetItemText(selectedRow, 1).utf8_string()),
                   TextToIntOr0(GetItemText(selectedRow, 2).utf8_string())};
}

} // namespace talvex
