/*
 * Converts a tool record into the texts of a data dialog and the dialog's texts back into a
 * record. The constructor takes a working copy and passes its value rows once through their text
 * form; SetType and SetValueText then keep in that copy what AutoName needs while fields change.
 * ReadBack starts from the copy and lays the entries over it. Tables of member pointers tie row,
 * axis and choice numbers to record fields, and the column set decides whether row 7 is a number
 * or the material text.
 */
#include "ui/tools/ToolDataModel.h"

#include "core/NumberText.h"
#include "core/Translate.h"
#include "machine/ToolTypes.h"

#include <algorithm>

namespace talvex {

namespace {

// The position is the row number that SetValueText and ValueRule switch on, so a reordering here
// has to be carried into their cases: row 4 is defaultS, row 6 is pressure. The index is not
// checked; callers keep it within 0..9.
constexpr double ToolRecord::*kValueFields[ToolDataModel::kValueRows] = {
    &ToolRecord::dia1,     &ToolRecord::dia2,     &ToolRecord::len1,   &ToolRecord::len2,    &ToolRecord::defaultS,
    &ToolRecord::defaultF, &ToolRecord::pressure, &ToolRecord::maxRpm, &ToolRecord::maxLife, &ToolRecord::useTime};

constexpr double ToolRecord::*kSmartWopFields[6] = {&ToolRecord::SW_ab, &ToolRecord::SW_zp, &ToolRecord::SW_zf,
                                                     &ToolRecord::SW_fm, &ToolRecord::SW_fz, &ToolRecord::SW_zw};

constexpr double Vector3D::*kOffsetFields[3] = {&Vector3D::x, &Vector3D::y, &Vector3D::z};

// Ordered as the Choice enum, like the lists in ChoiceItems; an item's position in its list is the
// value stored in the field.
int ToolRecord::*const kChoiceFields[ToolDataModel::kChoiceCount] = {&ToolRecord::altZaxis, &ToolRecord::altSpindle,
                                                                     &ToolRecord::toolOrient};

std::string Shown(double value)
{
    return FormatFixed(value, 9, true);
}

// An edited field is limited to its range; an unchanged one keeps what it shows.
double ReadValue(const ToolDataEntry& entry, const EntryRule& rule)
{
    // With a limit of 100000, a stored 120000 stays 120000 while the field is untouched and
    // becomes 100000 once it is edited.
    return entry.edited ? rule.ReadClamped(entry.text) : TextToDoubleOr0(entry.text);
}

} // namespace

ToolDataModel::ToolDataModel(const ToolRecord& tool, int columnSet) : copy_(tool), columnSet_(columnSet)
{
    // Comes before the automatic name is formed below, which looks up the display name of the
    // type.
    if (copy_.type < 0 || copy_.type >= kToolTypeCount)
        copy_.type = 0;
    // The copy holds what the fields show, as their handlers would store it.
    for (int row = 0; row < kValueRows; ++row)
        SetValueText(row, ValueText(row));
    // Has to follow the loop: AutoName reads the copy's values and the material text that the loop
    // has just set.
    automaticAtStart_ = tool.name.empty() || tool.name == AutoName();
}

double ToolRecord::*ToolDataModel::ValueMember(int row)
{
    return kValueFields[row];
}

std::string ToolDataModel::NumberText() const
{
    return FormatInt(copy_.number);
}

std::string ToolDataModel::PlaceText() const
{
    return FormatInt(copy_.place);
}

std::string ToolDataModel::ValueText(int row) const
{
    if (!RowHasNumber(row))
        return copy_.material;
    return Shown(copy_.*kValueFields[row]);
}

std::string ToolDataModel::OffsetText(int axis) const
{
    return Shown(copy_.offset.*kOffsetFields[axis]);
}

std::string ToolDataModel::SmartWopText(int field) const
{
    return Shown(copy_.*kSmartWopFields[field]);
}

const std::vector<const char*>& ToolDataModel::ChoiceItems(Choice choice)
{
    static const std::vector<const char*> items[kChoiceCount] = {
        {"not used", "U axis", "V axis", "W axis"},
        {"primary"},
        {"Z-", "X-", "X+", "Y-", "Y+"},
    };
    return items[choice];
}

int ToolDataModel::ChoiceItem(Choice choice) const
{
    const int value = copy_.*kChoiceFields[choice];
    // The altSpindle list has a single item, so a stored 1 gives -1 here; ReadBack skips a
    // negative choice and the 1 survives.
    return value >= 0 && value < static_cast<int>(ChoiceItems(choice).size()) ? value : -1;
}

void ToolDataModel::SetType(int type)
{
    if (type >= 0 && type < kToolTypeCount)
        copy_.type = type;
}

void ToolDataModel::SetValueText(int row, const std::string& text)
{
    // The numeric rows taken here are those AutoName can read; the other numbers wait for
    // ReadBack. No range is applied, so the copy may hold a value that ReadBack limits later.
    switch (row) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 6:
        copy_.*kValueFields[row] = TextToDoubleOr0(text);
        break;
    case kMaterialRow:
        // In column set 0 row 7 is maxRpm, so its text must not land in the material.
        if (columnSet_ != 0) {
            copy_.material = text;
            materialText_ = text;
        }
        break;
    default:
        break;
    }
}

std::string ToolDataModel::AutoName() const
{
    const std::string typeName = ToolTypeDisplayName(copy_.type);
    // The material leads the name in column sets 1 and 2, with the type's name standing in while
    // it is empty. The default form names the type in either case.
    const std::string& lead = materialText_.empty() ? typeName : materialText_;
    switch (columnSet_) {
    case 1:
        return FormatTranslated("%s H=%s %fA", lead.c_str(), Shown(copy_.dia2).c_str(), copy_.defaultS);
    case 2:
        return FormatTranslated("%s H=%s P=%0.1f S=%0.1f", lead.c_str(), Shown(copy_.dia2).c_str(), copy_.pressure,
                                copy_.defaultS);
    default:
        return FormatTranslated("%s D=%s L=%s", typeName.c_str(), Shown(copy_.dia1).c_str(),
                                Shown(copy_.len1).c_str());
    }
}

EntryRule ToolDataModel::ValueRule(int row) const
{
    switch (row) {
    case 4:
        // The same row has a different limit by column set: an edited 20000 stays in set 0 and
        // becomes 10000 in the others.
        return EntryRule::Float(0, columnSet_ == 0 ? 1000000 : 10000);
    case 5:
    case 6:
        return EntryRule::Float(0, 100000);
    case 7:
        return EntryRule::Float(0, 1000000);
    case 8:
    case 9:
        return EntryRule::Float(0, 99999.9);
    default:
        return EntryRule::Float(0, 9999.9);
    }
}

EntryRule ToolDataModel::SignedRule()
{
    return EntryRule::Float(-99999.9, 99999.9);
}

ToolRecord ToolDataModel::ReadBack(const ToolDataEntries& entries) const
{
    ToolRecord out = copy_;
    out.name = entries.name;
    // Read without the lower limit: an emptied number must not turn into a tool quietly.
    out.number = std::min(TextToIntOr0(entries.number.text), kMaxToolNumber);
    // An untouched place of -1 is kept, while an edited -1 is raised to 0.
    out.place = static_cast<int>(ReadValue(entries.place, EntryRule::Int(0, kMaxPlace)));
    for (int row = 0; row < kValueRows; ++row) {
        if (RowHasNumber(row))
            out.*kValueFields[row] = ReadValue(entries.values[row], ValueRule(row));
    }
    if (columnSet_ != 0) {
        // Row 7 held the material here, so no field supplies a maxRpm.
        out.maxRpm = 0;
        out.material = entries.values[kMaterialRow].text;
    }
    for (int axis = 0; axis < 3; ++axis)
        out.offset.*kOffsetFields[axis] = ReadValue(entries.offsets[axis], SignedRule());
    for (int field = 0; field < 6; ++field)
        out.*kSmartWopFields[field] = ReadValue(entries.smartWop[field], SignedRule());
    // A stored value the choice does not hold stays unless an item was picked.
    for (int choice = 0; choice < kChoiceCount; ++choice)
        if (entries.choices[choice] >= 0)
            out.*kChoiceFields[choice] = entries.choices[choice];
    // Derived from toolOrient, so it must come after the loop that may have replaced it.
    out.orientation = ToolOrientationVector(out.toolOrient);
    return out;
}

} // namespace talvex
