#pragma once
// The tool lists of the tool change and the tool selection apart from their windows: a "no tool"
// row above the tool table in table order, the row the list opens on (the machine's current
// tool) and the number and place of the row taken as selected. Without the toolkit; GUI thread
// only.
#include <string>
#include <vector>

namespace talvex {

class MachineState;
class ToolTable;

// The texts of one row; `image` is the tool-type picture, -1 none.
struct ToolSelectRow {
    int image = -1;
    std::string number, place, name, dia1, len1;
};

class ToolSelectModel {
public:
    static constexpr int kColumnCount = 6; // "Type", "T#", "P#", "Name", "Dia1", "Len1"

    // The rows are taken once; the list opens on the current tool of `current`, or on the
    // "no tool" row when the table has no record of it.
    ToolSelectModel(const ToolTable& table, const MachineState& current);

    // Titles through the language catalog.
    static std::string ColumnTitle(int column);

    const std::vector<ToolSelectRow>& Rows() const { return rows_; }
    int InitialRow() const { return initialRow_; }
    // The row taken as selected; -1 none.
    int SelectedRow() const { return selectedRow_; }
    void Select(int row) { selectedRow_ = row; }
    // The number and place the selected row shows; false, with both left alone, when no row is.
    bool GetSelection(int& number, int& place) const;

private:
    std::vector<ToolSelectRow> rows_;
    int initialRow_ = 0;
    int selectedRow_ = 0;
};

// The tool change's kinds, in the order of the setting "Tool change".
enum ToolChangeKind { kManualToolChange = 0, kAutomaticToolChange = 1, kNumberOnlyToolChange = 2 };

// The kind the tool change opens on: the setting, or the manual change, which moves nothing by
// itself, for a setting outside the kinds.
int InitialToolChangeKind(int toolChangeMode);
// "measure Length" after the operator chose `kind`: a change of the number alone measures
// nothing unless the operator asks again.
bool MeasureAfterKindChosen(int kind, bool measure);

} // namespace talvex
