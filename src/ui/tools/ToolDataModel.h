#pragma once
// The tool data dialog apart from its window: the record copy its handlers keep current, the
// texts it opens with, the automatic name, the ranges of its fields and how the fields' texts
// become the edited record. Without the toolkit; GUI thread only.
#include "core/EntryRule.h"
#include "machine/ToolTable.h"

#include <array>
#include <string>
#include <vector>

namespace talvex {

// The field texts as the operator leaves them; `edited` says whether the operator changed the
// field (an unchanged field is read as shown, so a stored value outside the range is kept).
struct ToolDataEntry {
    std::string text;
    bool edited = false;
};

struct ToolDataEntries {
    static constexpr int kValueRows = 10;
    std::string name;
    ToolDataEntry number, place;
    std::array<ToolDataEntry, kValueRows> values; // rows 0..9 of the column set
    std::array<ToolDataEntry, 3> offsets;         // X, Y, Z
    std::array<ToolDataEntry, 6> smartWop;        // ae-mill .. angle z
    std::array<int, 3> choices{};                 // alternate Z axis, spindle, orientation; -1 none
};

class ToolDataModel {
public:
    static constexpr int kValueRows = ToolDataEntries::kValueRows;
    static constexpr int kMaterialRow = 7; // material text in column sets 1 and 2
    static constexpr int kMaxToolNumber = 99999999;
    static constexpr int kMaxPlace = 9999;
    enum Choice { kAltZaxis, kAltSpindle, kOrientation, kChoiceCount };

    // A copy of `tool`; a type outside 0..19 becomes 0 ("custom").
    ToolDataModel(const ToolRecord& tool, int columnSet);

    int ColumnSet() const { return columnSet_; }
    const ToolRecord& Record() const { return copy_; }

    // The record field of value row 0..9 (row 7 is also the material text in sets 1 and 2).
    static double ToolRecord::*ValueMember(int row);

    // The texts the dialog opens with.
    std::string NumberText() const;
    std::string PlaceText() const;
    std::string ValueText(int row) const;
    std::string OffsetText(int axis) const;
    std::string SmartWopText(int field) const;
    // The item a choice opens on: the stored value, or -1 (none) when the choice has no such item.
    int ChoiceItem(Choice choice) const;
    // The English item texts of a choice.
    static const std::vector<const char*>& ChoiceItems(Choice choice);
    // "automatic" at opening: the stored name is empty or the automatic name.
    bool AutomaticAtStart() const { return automaticAtStart_; }

    // The handlers: a type row picked, and the text of value row 0..9 changed.
    void SetType(int type);
    void SetValueText(int row, const std::string& text);
    // The colour index the picker returned.
    void SetColour(int index) { copy_.colour = index; }
    // From the copy and the text of row 7.
    std::string AutoName() const;

    // Ranges of the fields; rows without a number (row 7 in column sets 1 and 2) have none.
    bool RowHasNumber(int row) const { return row != kMaterialRow || columnSet_ == 0; }
    EntryRule ValueRule(int row) const;
    static EntryRule SignedRule(); // offsets and the SmartWOP values

    // The edited record: the copy's type and colour, everything else from the texts. A number
    // field that reads below 1 is stored as it reads: the caller refuses it.
    ToolRecord ReadBack(const ToolDataEntries& entries) const;

private:
    ToolRecord copy_;
    int columnSet_;
    std::string materialText_; // row 7 as shown
    bool automaticAtStart_ = false;
};

} // namespace talvex
