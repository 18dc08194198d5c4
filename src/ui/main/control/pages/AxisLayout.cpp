/*
 * Computes from the axis map and the settings what the window shows, as plain values or as a
 * filter for the caller to apply; no state is kept between calls.
 */
#include "ui/main/control/pages/AxisLayout.h"

#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"

namespace talvex {

namespace {

constexpr int kFirstJogLetter = 3; // Z; then A, B, C, U, V, W

} // namespace

AxisFilter DisplayAxisFilter(int display, const AxisMap& map, const AxisParameters& axes)
{
    switch (display) {
    case 1:
        // Captured by reference: map and axes must outlive the returned filter, and later changes
        // to them show in its answers.
        return [&map, &axes](int a) {
            return map.IsAxisUsed(a) &&
                   (map.IsAxisDisplayed(a) || axes.Axes[static_cast<std::size_t>(a)].HandwheelAxis);
        };
    case 2:
        return [&map](int a) { return map.IsAxisUsed(a); };
    default:
        return [&map](int a) { return map.IsAxisUsed(a) && map.IsAxisDisplayed(a); };
    }
}

JogAxesShown ConfiguredJogAxes(const AxisMap& map)
{
    JogAxesShown shown;
    for (int i = 0; i < 7; ++i)
        shown.pairs[static_cast<std::size_t>(i)] = map.HasLetter(kFirstJogLetter + i);
    for (int i = 0; i < 4; ++i)
        shown.labels[static_cast<std::size_t>(i)] = shown.pairs[static_cast<std::size_t>(i)];
    shown.labels[4] = shown.pairs[4] || shown.pairs[5];
    shown.labels[5] = shown.pairs[6];
    return shown;
}

StatusRowsShown StatusRowsFor(const MachineSettings& settings, bool loadMapped)
{
    const bool plasma = settings.MachineType == kPlasmaCutter;
    return {settings.DisplayF, settings.DisplayS && !plasma, plasma, loadMapped};
}

XYArrowImages ArrowImagesFor(int orientXY)
{
    // The second modulo brings negative values into 0..3: -1 gives 3.
    const int turn = ((orientXY % 4) + 4) % 4;
    // Bits 2 to 5 of t each add 4 to one arrow's base index. Turn 0 gives t = 0x33 and the images
    // 18, 15, 21, 20; turn 1 gives 0x66 and 22, 15, 17, 20.
    const int t = 0x330 >> (4 - turn);
    return {(t & 4) + 18, ((t >> 1) & 4) + 15, ((t >> 2) & 4) + 17, ((t >> 3) & 4) + 16, 11 + turn};
}

} // namespace talvex
