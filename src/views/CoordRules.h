#pragma once
// The rules of the coordinate read-outs apart from their controls: the text of a position in
// its unit, the font size for the number of axes shown, the load bar and its label, the inputs
// behind the home display's lamps and which rows a filter shows. No GUI toolkit; the display
// (CoordDisplay) applies them. Any thread, but the axis map and machine settings they read are
// the GUI thread's.
#include <array>
#include <functional>
#include <optional>
#include <string>

namespace talvex {

class AxisMap;

// Decides whether a logical axis 0..8 gets a row on one display.
using AxisFilter = std::function<bool(int axis)>;

// Points of the large font: 18 while fewer than five axes are accepted, else 80 divided by
// their number. The small (unit) font has half of it.
int CoordFontSize(int acceptedAxes);
inline int CoordUnitFontSize(int fontSize)
{
    return fontSize / 2;
}
// How many of the logical axes 0..8 the filter accepts, whether or not they get a row.
int CountAcceptedAxes(const AxisFilter& filter);

// The logical axes that get a row: those of the letters X, Y, Z, A, B, C, U, V the map holds and
// the filter accepts. W and the numbered letters never get one.
std::array<bool, 9> AxisRowsShown(const AxisMap& map, const AxisFilter& filter);

// A position in millimetres (degrees for rotary axes) as shown: inches with five decimals for a
// linear axis under inch display, otherwise three decimals. "NAN" and "OVFL" as FormatFixed writes.
std::string PositionText(double value, bool rotary, bool inchDisplay);
// The English unit key: "^0" for a rotary axis, else "inch" or "mm".
const char* UnitKey(bool rotary, bool inchDisplay);
// The same for a logical axis of the process-wide map and machine settings.
bool IsRotaryLogicalAxis(int axis);
std::string AxisPositionText(int axis, double value);
const char* AxisUnitKey(int axis);

// What the load row shows for a percentage: the bar in the gauge's range 0..150 (truncated), its
// colour (over 100 % is the limit colour) and the label's percent (rounded, saturating at the int
// range). Nothing for a value that is not finite: the row keeps what it shows.
inline constexpr int kLoadGaugeRange = 150;
struct LoadShown {
    int bar = 0;
    bool overLimit = false;
    int percent = 0;
};
std::optional<LoadShown> LoadToShow(double percent);

// The input signals of one drive channel behind the home display's lamps, in lamp order: limit
// minus 20 + c, home 30 + c, limit plus 40 + c, ready 10 + c.
std::array<int, 4> HomeLampInputs(int channel);

} // namespace talvex
