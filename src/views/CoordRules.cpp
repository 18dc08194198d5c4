/*
 * Computes what the coordinate read-outs show and keeps nothing between calls. PositionText and
 * UnitKey work from flags alone; AxisPositionText and AxisUnitKey look those flags up in the
 * process-wide axis map and machine settings each time, so text and unit follow the same two
 * sources.
 */
#include "views/CoordRules.h"

#include "core/Geometry.h"
#include "core/NumberText.h"
#include "machine/AxisMap.h"
#include "machine/MachineSettings.h"

#include <algorithm>
#include <cmath>

namespace talvex {

// Integer division: 5 axes give 16, 9 give 8. A count of zero takes the first branch and never
// divides.
int CoordFontSize(int acceptedAxes)
{
    return acceptedAxes < 5 ? 18 : 80 / acceptedAxes;
}

int CountAcceptedAxes(const AxisFilter& filter)
{
    int count = 0;
    for (int axis = 0; axis < 9; ++axis)
        if (filter(axis))
            ++count;
    return count;
}

std::array<bool, 9> AxisRowsShown(const AxisMap& map, const AxisFilter& filter)
{
    std::array<bool, 9> shown{};
    // Letter codes 1..8: X Y Z A B C U V.
    for (int code = 1; code <= 8; ++code) {
        const int axis = map.AxisOfLetter(code);
        // The range test comes first, so neither the filter nor the array sees an index outside
        // 0..8.
        if (axis >= 0 && axis < 9 && filter(axis))
            shown[axis] = true;
    }
    return shown;
}

std::string PositionText(double value, bool rotary, bool inchDisplay)
{
    if (inchDisplay && !rotary)
        return FormatFixed(MmToInch(value), 5, false);
    return FormatFixed(value, 3, false);
}

const char* UnitKey(bool rotary, bool inchDisplay)
{
    if (rotary)
        return "^0";
    return inchDisplay ? "inch" : "mm";
}

bool IsRotaryLogicalAxis(int axis)
{
    return IsRotaryAxisLetter(GetAxisMap().LetterOfAxis(axis));
}

std::string AxisPositionText(int axis, double value)
{
    return PositionText(value, IsRotaryLogicalAxis(axis), GetMachineSettings().DisplayInch);
}

const char* AxisUnitKey(int axis)
{
    return UnitKey(IsRotaryLogicalAxis(axis), GetMachineSettings().DisplayInch);
}

// 120.7 gives bar 120, percent 121 and the limit flag; 200 stops the bar at 150 but keeps percent
// 200. Exactly 100 is not over the limit.
std::optional<LoadShown> LoadToShow(double percent)
{
    if (!std::isfinite(percent))
        return std::nullopt;
    LoadShown shown;
    shown.overLimit = percent > 100.0;
    // Clamped before the cast, so that no value overflows the int.
    shown.bar = static_cast<int>(std::trunc(std::clamp(percent, 0.0, double(kLoadGaugeRange))));
    shown.percent = RoundToInt(percent);
    return shown;
}

std::array<int, 4> HomeLampInputs(int channel)
{
    return {20 + channel, 30 + channel, 40 + channel, 10 + channel};
}

} // namespace talvex
