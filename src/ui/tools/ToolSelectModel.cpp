/*
 * Prepares the rows of a tool selection list and reads the chosen row back as number and place.
 * The constructor puts a "no tool" row first and then one row per table record in table order, so
 * a record's row is its table index plus one. It also preselects the machine's current tool.
 * GetSelection takes its result from the row's texts, and two free functions settle the kind of
 * tool change and whether to measure afterwards.
 */
#include "ui/tools/ToolSelectModel.h"

#include "core/NumberText.h"
#include "core/Translate.h"
#include "machine/MachineState.h"
#include "machine/ToolTable.h"
#include "machine/ToolTypes.h"

namespace talvex {

namespace {

std::string ToolSelectValue(double value)
{
    return FormatFixed(value, 9, true);
}

} // namespace

ToolSelectModel::ToolSelectModel(const ToolTable& table, const MachineState& current)
{
    ToolSelectRow none;
    none.number = "0";
    none.name = Translate("no tool (T0, ejected)");
    rows_.push_back(none);
    // No record may be skipped here, or the index arithmetic for the initial row would point at
    // the wrong tool.
    for (const ToolRecord& tool : table.Records()) {
        ToolSelectRow row;
        // A type the table of types does not hold has no picture to draw.
        if (tool.type >= 0 && tool.type < kToolTypeCount)
            row.image = ToolTypeOrDefault(tool.type);
        row.number = FormatInt(tool.number);
        row.place = FormatInt(tool.place);
        row.name = tool.name;
        row.dia1 = ToolSelectValue(tool.dia1);
        row.len1 = ToolSelectValue(tool.len1);
        rows_.push_back(std::move(row));
    }
    // A tool not in the table finds -1: the "no tool" row, as for tool 0, whatever a stored
    // record of number 0 says.
    const int number = current.GetCurrToolNumber();
    // The added 1 steps over the "no tool" row: index 2 becomes row 3, and -1 becomes row 0.
    initialRow_ = number == 0 ? 0 : table.FindNumber(number, current.GetCurrToolP()) + 1;
    if (initialRow_ < 0 || initialRow_ >= static_cast<int>(rows_.size()))
        initialRow_ = 0;
    selectedRow_ = initialRow_;
}

std::string ToolSelectModel::ColumnTitle(int column)
{
    static const char* const titles[kColumnCount] = {"Type", "T#", "P#", "Name", "Dia1", "Len1"};
    return column >= 0 && column < kColumnCount ? Translate(titles[column]) : std::string();
}

bool ToolSelectModel::GetSelection(int& number, int& place) const
{
    // Without a valid row both outputs are left as they were, so the caller must check the result.
    if (selectedRow_ < 0 || selectedRow_ >= static_cast<int>(rows_.size()))
        return false;
    number = TextToIntOr0(rows_[selectedRow_].number);
    place = TextToIntOr0(rows_[selectedRow_].place);
    return true;
}

int InitialToolChangeKind(int toolChangeMode)
{
    // A mode outside the range from kManualToolChange to kNumberOnlyToolChange falls back to
    // kManualToolChange.
    return toolChangeMode >= kManualToolChange && toolChangeMode <= kNumberOnlyToolChange ? toolChangeMode
                                                                                          : kManualToolChange;
}

bool MeasureAfterKindChosen(int kind, bool measure)
{
    // Number-only changes switch measuring off; the other kinds keep the caller's choice.
    return kind == kNumberOnlyToolChange ? false : measure;
}

} // namespace talvex
