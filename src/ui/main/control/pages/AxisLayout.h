#pragma once
// The axis-dependent layout of the main window without the toolkit: which axis rows each
// coordinate display shows, which jog pairs and letter labels are visible, which status rows
// displays 0 and 1 carry, and the pictures of the turned XY arrows. GUI thread only.
#include "views/CoordRules.h"

#include <array>

namespace talvex {

class AxisMap;
class AxisParameters;
class MachineSettings;

// Displays 0 and 3 show the axes in use with the display option, display 1 also the handwheel
// axes, display 2 (diagnostics) every axis in use.
AxisFilter DisplayAxisFilter(int display, const AxisMap& map, const AxisParameters& axes);

// Jog pairs and labels of Z, A, B, C, U, V, W (in this order) by the configured letters; U and
// V share one label.
struct JogAxesShown {
    std::array<bool, 7> pairs{};
    std::array<bool, 6> labels{}; // Z, A, B, C, U/V, W
};
JogAxesShown ConfiguredJogAxes(const AxisMap& map);

// The status rows of displays 0 and 1.
struct StatusRowsShown {
    bool feed = false, spindle = false, voltage = false, load = false;
};
StatusRowsShown StatusRowsFor(const MachineSettings& settings, bool loadMapped);

// Image-list indexes of the XY arrows and the orientation picture for "OrientXY" 0..3.
struct XYArrowImages {
    int xUp = 0, yUp = 0, xDown = 0, yDown = 0, orientation = 0;
};
XYArrowImages ArrowImagesFor(int orientXY);

} // namespace talvex
