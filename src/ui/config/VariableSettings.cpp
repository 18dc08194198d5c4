/*
 * Holds the Variables page's data apart from any control: an editable copy of the global variables
 * and the state of the keep-out limits. VariableSettings reads all globals once, lets rows of the
 * listed range be edited, and writes back what changed. KeepoutArea follows the tick boxes through
 * SetTicked, refuses crossed limits in Activate, and before saving expects CheckBeforeSave to be
 * called ahead of Store, because Store itself checks nothing.
 */
#include "ui/config/VariableSettings.h"

#include "core/NumberText.h"
#include "core/Parameters.h"
#include "core/Translate.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"

namespace talvex {

namespace {

// The position gives the number: entry 0 belongs to #951 and entry 22, the number of slots, to
// #973. Too few texts would still compile and leave null pointers at the end, so the list and
// kEndMacro have to change together.
constexpr std::array<const char*, VariableSettings::kEndMacro - VariableSettings::kFirstMacro>
    kVariableDescriptions = {
        "tool length probe lower Z-limit",
        "tool length probe approach feed",
        "tool length probe height for Z0 finder",
        "3D probe approach feed",
        "3D probe tip ball diameter",
        "drill hole finder max. diameter",
        "edge finder corner distance",
        "edge finder max. edge distance",
        "edge finder 2nd point distance",
        "tool length probe X position",
        "tool length probe Y position",
        "tool length probe Z offset",
        "tool length probe X safety position",
        "tool length probe Y safety position",
        "tool changer X position of T1",
        "tool changer Y position of T1",
        "tool changer Z position of T1",
        "tool changer X offset T2 to T1",
        "tool changer Y offset T2 to T1",
        "tool changer X aproach distance",
        "tool changer Y aproach distance",
        "tool changer Z aproach distance",
        "tool changer number of slots",
        "tool changer X safety position",
        "tool changer Y safety position",
        "tool changer Z safety position",
        "Z axis lower limit",
        "camera 1 offset X",
        "camera 1 offset Y",
        "camera 1 offset Z",
        "plasma cut THC nominal voltage",
        "3D probe Z offset",
};

// Maps #100..#999 to 0..899. A number below 100 would wrap to a huge index, so callers check the
// range first.
std::size_t VariableIndex(int number)
{
    return static_cast<std::size_t>(number - VariableSettings::kFirstGlobal);
}

} // namespace

// One flag shared by all instances and returned by reference so that it can be set. First, End and
// RowCount read it, so it also decides which variable a row number means.
bool& VariableSettings::ShowAll()
{
    static bool showAll = false;
    return showAll;
}

std::string VariableSettings::Description(int number)
{
    if (number >= kFirstMacro && number < kEndMacro)
        return Translate(kVariableDescriptions[static_cast<std::size_t>(number - kFirstMacro)]);
    return Translate("-");
}

VariableSettings::VariableSettings(Parameters& view)
{
    for (int n = kFirstGlobal; n < kEndGlobal; ++n)
        values_[VariableIndex(n)] = view.GetVar(n);
    // Taken after the loop has filled values_, as this is what Save compares with.
    opening_ = values_;
}

std::string VariableSettings::NumberText(int row) const
{
    return "#" + FormatInt(NumberOf(row));
}

std::string VariableSettings::ValueText(int row) const
{
    return FormatFixed(Value(NumberOf(row)), 9, true);
}

// A number outside the globals reads as 0, and SetValue ignores it.
double VariableSettings::Value(int number) const
{
    return number >= kFirstGlobal && number < kEndGlobal ? values_[VariableIndex(number)] : 0.0;
}

void VariableSettings::SetValue(int number, double value)
{
    if (number >= kFirstGlobal && number < kEndGlobal)
        values_[VariableIndex(number)] = value;
}

void VariableSettings::SetShowAll(bool on)
{
    ShowAll() = on;
    // Rows count from First(), so row 0 changes from #951 to #100 when all are listed; a kept
    // selection would edit a different variable.
    selected_ = -1;
}

void VariableSettings::StoreSelected(double value)
{
    if (selected_ >= 0)
        SetValue(NumberOf(selected_), value);
}

// A value edited and then set back to its opening number is not written. The opening copy is not
// renewed here, so a second call writes the same changes again.
void VariableSettings::Save(Parameters& view) const
{
    // By change, not by the listed range: an edit made while all were listed still counts
    // after the list was shortened, and an unchanged variable is not written back.
    for (int n = kFirstGlobal; n < kEndGlobal; ++n)
        if (values_[VariableIndex(n)] != opening_[VariableIndex(n)])
            view.SetVar(n, values_[VariableIndex(n)]);
}

// Limit 3, for example, is axis record 3 / 2 = 1 and odd, so it gives that record's MaxPosition.
double KeepoutArea::Travel(const AxisParameters& axes, int limit)
{
    const AxisRecord& record = axes.Axes[static_cast<std::size_t>(Axis(limit))];
    return IsUpper(limit) ? record.MaxPosition : record.MinPosition;
}

// The travel parameters are kept by reference and must outlive this object.
KeepoutArea::KeepoutArea(const MachineSettings& settings, const AxisParameters& shownTravel)
    : shownTravel_(shownTravel), active_(settings.AtcHasKeepout)
{
    for (int l = 0; l < kLimits; ++l) {
        const auto i = static_cast<std::size_t>(l);
        // A mask of 5 has bits 0 and 2 set and so ticks lower X and lower Y.
        ticked_[i] = (settings.AtcKeepoutMask & (1 << l)) != 0;
        remembered_[i] =
            IsUpper(l) ? settings.AtcKeepoutMax.AtConst(Axis(l)) : settings.AtcKeepoutMin.AtConst(Axis(l));
        // Needs remembered_ filled first. No field is enabled yet, so a ticked limit shows its
        // remembered number and the 0.0 is never used.
        SetTicked(l, ticked_[i], 0.0);
    }
}

std::optional<double> KeepoutArea::SetTicked(int limit, bool ticked, double field)
{
    const auto i = static_cast<std::size_t>(limit);
    // Taken from enabled_, not ticked_: UntickCrossed clears only ticked_, so a later call that
    // unticks the same limit still finds the field enabled and remembers the typed number.
    const bool was = enabled_[i];
    ticked_[i] = enabled_[i] = ticked;
    if (was && !ticked)
        remembered_[i] = field;
    if (!ticked)
        return shown_[i] = Travel(shownTravel_, limit);
    if (!was)
        return shown_[i] = remembered_[i];
    // The box was ticked already, so the field keeps its text and only the shown number follows
    // it.
    shown_[i] = field;
    return std::nullopt;
}

bool KeepoutArea::UntickCrossed(const std::array<double, kLimits>& values)
{
    bool crossed = false;
    // Walks the pairs (0,1), (2,3) and (4,5). Lower 50 with upper 20 unticks both; equal values do
    // not count as crossed.
    for (int lower = 0; lower < kLimits; lower += 2) {
        if (values[static_cast<std::size_t>(lower)] > values[static_cast<std::size_t>(lower + 1)]) {
            ticked_[static_cast<std::size_t>(lower)] = ticked_[static_cast<std::size_t>(lower + 1)] = false;
            crossed = true;
        }
    }
    return crossed;
}

bool KeepoutArea::Activate(bool on, const std::array<double, kLimits>& fields)
{
    // Turning off skips the check, so it leaves all ticks alone.
    active_ = on && !UntickCrossed(fields);
    return active_ || !on;
}

std::array<double, KeepoutArea::kLimits> KeepoutArea::Stored(const std::array<double, kLimits>& fields,
                                                             const AxisParameters& travel) const
{
    std::array<double, kLimits> values{};
    for (int l = 0; l < kLimits; ++l) {
        const auto i = static_cast<std::size_t>(l);
        // An active area reaches to the travel limit where no limit is ticked; an inactive one
        // keeps the number stored, or typed before its box was unticked.
        values[i] = ticked_[i] ? fields[i] : active_ ? Travel(travel, l) : remembered_[i];
    }
    return values;
}

bool KeepoutArea::CheckBeforeSave(const std::array<double, kLimits>& fields, const AxisParameters& travel)
{
    // Checks the numbers that would be stored, not the raw fields. With lower X ticked at 500 and
    // upper X unticked, a saved travel maximum of 400 makes the pair crossed.
    if (!active_ || !UntickCrossed(Stored(fields, travel)))
        return true;
    // With the area off, a repeated call passes and the save can go on.
    active_ = false;
    return false;
}

void KeepoutArea::Store(MachineSettings& settings, const std::array<double, kLimits>& fields,
                        const AxisParameters& travel) const
{
    const std::array<double, kLimits> values = Stored(fields, travel);
    settings.AtcHasKeepout = active_;
    // Rebuilt from zero so that the bits of limits no longer ticked disappear.
    settings.AtcKeepoutMask = 0;
    for (int l = 0; l < kLimits; ++l) {
        (IsUpper(l) ? settings.AtcKeepoutMax : settings.AtcKeepoutMin).At(Axis(l)) =
            values[static_cast<std::size_t>(l)];
        if (ticked_[static_cast<std::size_t>(l)])
            settings.AtcKeepoutMask |= 1 << l;
    }
}

const char* KeepoutArea::CrossedMessage()
{
    return "Keepout area minimum must be less than maximum\nvalues. Please enter valid limits and try again.";
}

const char* KeepoutArea::CrossedCaption()
{
    return "ATC Keepout Area";
}

} // namespace talvex
