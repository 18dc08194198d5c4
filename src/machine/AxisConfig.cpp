/*
 * Holds the axis layouts offered for each machine kind and the operations on a channel map, which
 * lists the axis letter of each channel. Kinds refer to runs of one shared row table, so several
 * kinds can use the same rows. Lookups with an invalid kind or row give a neutral result instead
 * of failing. A layout is copied into a map first, and slave channels for double axes are inserted
 * after that.
 */
#include "machine/AxisConfig.h"

#include "core/Translate.h"

#include <bit>

namespace talvex {

namespace {

// Bits 0 to 6 set, one for each gantry option in kGantryNames.
constexpr int kAllGantry = 0x7F;
// Letters start at 1 because 0 in a channel map means that the channel is free.
constexpr int X = 1, Y = 2, Z = 3, A = 4, B = 5, C = 6, U = 7, V = 8;

// One shared row table; each kind names a run of it.
constexpr AxisConfigRowData kRows[] = {
    // milling machine: 0..6
    {"3 Axis XYZ", {X, Y, Z}, kAllGantry},
    {"4 Axis XYZA", {X, Y, Z, A}, kAllGantry},
    {"4 Axis XYZB", {X, Y, Z, B}, kAllGantry},
    {"4 Axis XYZC", {X, Y, Z, C}, kAllGantry},
    {"5 Axis XYZAB", {X, Y, Z, A, B}, kAllGantry},
    {"5 Axis XYZBC", {X, Y, Z, B, C}, kAllGantry},
    {"Custom", {}, kAllGantry},
    // laser, voice-coil, plasma, waterjet: 7..9
    {"2 Axis XY", {X, Y}, 0x07},
    {"3 Axis XYZ", {X, Y, Z}, kAllGantry},
    {"Custom", {}, kAllGantry},
    // knife cutter: 10..12
    {"3 Axis XYC", {X, Y, C}, 0x07},
    {"4 Axis XYZC", {X, Y, Z, C}, kAllGantry},
    {"Custom", {}, kAllGantry},
    // foam cutter: 13..14
    {"4 Axis XYUV", {X, Y, U, V}, 0x01},
    {"Custom", {}, kAllGantry},
};

// Returned by reference for an invalid kind or row, so callers need no null check. Its mask allows
// the option "none" alone, and its letters are all 0.
constexpr AxisConfigRowData kNoneRow = {"none", {}, 0x01};

// A run is firstRow and the rowCount rows from it on. Changing the number of rows in kRows shifts
// the runs behind it, so their firstRow has to follow.
struct Kind {
    const char* name;
    int firstRow;
    int rowCount;
    int offset; // aligns the rows of kinds that share configurations
};

constexpr Kind kKinds[] = {
    {"Milling Machine", 0, 7, 0},   {"Laser engraver", 7, 3, 1}, {"Voicecoil engraver", 7, 3, 0},
    {"Knife cutter", 10, 3, 1},     {"Foam cutter", 13, 2, 1},   {"Plasma cutter", 7, 3, 1},
    {"Waterjet cutter", 7, 3, 1},
};
constexpr int kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

// The index is itself a set of bits: 1 for X, 2 for Y and 4 for Z, so 5 is "double XZ".
// AxisConfigAssignSlaves reads the option in the same way.
constexpr const char* kGantryNames[kGantryOptionCount] = {"none",     "double X", "double Y", "double XY",
                                                          "double Z", "double XZ", "double YZ"};

bool IsValidKind(int kind)
{
    return kind >= 0 && kind < kKindCount;
}

} // namespace

int AxisConfigCount()
{
    return kKindCount;
}

bool AxisConfigIsValid(int kind, int row)
{
    return IsValidKind(kind) && row >= 0 && row < kKinds[kind].rowCount;
}

const AxisConfigRowData& AxisConfigRow(int kind, int row)
{
    return AxisConfigIsValid(kind, row) ? kRows[kKinds[kind].firstRow + row] : kNoneRow;
}

int AxisConfigRowCount(int kind)
{
    return IsValidKind(kind) ? kKinds[kind].rowCount : 0;
}

std::string AxisConfigGroupName(int kind)
{
    return IsValidKind(kind) ? Translate(kKinds[kind].name) : std::string();
}

std::string AxisConfigRowName(int kind, int row)
{
    return AxisConfigIsValid(kind, row) ? Translate(AxisConfigRow(kind, row).name) : std::string();
}

int AxisConfigGantryCount(int kind, int row)
{
    return std::popcount(static_cast<unsigned>(AxisConfigRow(kind, row).gantryMask));
}

int AxisConfigNthGantry(int kind, int row, int n)
{
    if (!AxisConfigIsValid(kind, row))
        return 0;
    // n counts from 0 here but from 1 in AxisConfigBitOfNth. With mask 0x07, n 2 gives option 2,
    // "double Y".
    const int bit = AxisConfigBitOfNth(static_cast<unsigned>(AxisConfigRow(kind, row).gantryMask), n + 1);
    return bit < 0 ? 0 : bit;
}

std::string AxisConfigNthGantryName(int kind, int row, int n)
{
    // n is checked here because AxisConfigNthGantry returns 0 when out of range, which would read
    // as "none".
    if (!AxisConfigIsValid(kind, row) || n < 0 || n >= AxisConfigGantryCount(kind, row))
        return {};
    return Translate(kGantryNames[AxisConfigNthGantry(kind, row, n)]);
}

int AxisConfigMapIndex(int fromKind, int toKind, int row)
{
    if (!IsValidKind(fromKind) || !IsValidKind(toKind))
        return 0;
    // The offsets line up rows with the same axes. Row 0 of the milling machine, XYZ, becomes 0 +
    // 1 - 0 = 1 for the laser engraver, also XYZ. Milling row 3 would become 4, which the laser
    // engraver does not have, so the result is row 0.
    const int mapped = row + kKinds[toKind].offset - kKinds[fromKind].offset;
    return AxisConfigIsValid(toKind, mapped) ? mapped : 0;
}

void AxisConfigCopyMap(ChannelLetters& map, int kind, int row)
{
    map = AxisConfigRow(kind, row).letters;
}

// Doubles the entry at channel by moving it and its followers up to the next free channel. X, Y, Z
// with channel 0 becomes X, X, Y, Z. Without a free channel it returns false and the map is
// unchanged; channel must not be negative.
bool AxisConfigShiftUp(ChannelLetters& map, int channel)
{
    int free = channel;
    while (free < static_cast<int>(map.size()) && map[free] != 0)
        ++free;
    if (free >= static_cast<int>(map.size()))
        return false;
    // Runs from the top down, so each value is copied before its place is overwritten.
    for (int c = free; c > channel; --c)
        map[c] = map[c - 1];
    return true;
}

bool AxisConfigAssignSlaves(ChannelLetters& map, int gantryOption)
{
    // Kept so that a failure at a later letter also undoes the slaves already inserted.
    const ChannelLetters before = map;
    for (int letter = X; letter <= Z; ++letter) {
        if ((gantryOption & (1 << (letter - 1))) == 0)
            continue;
        int channel = 0;
        while (channel < 8 && map[channel] != letter)
            ++channel;
        // A letter the map does not contain is passed over and does not count as a failure. Option
        // 3 on X, Y, Z gives X, X, Y, Z after the first letter and X, X, Y, Y, Z after the second.
        if (channel >= 8)
            continue;
        if (!AxisConfigShiftUp(map, channel)) {
            map = before;
            return false;
        }
    }
    return true;
}

bool IsLaserMachineType(int kind)
{
    return kind == kLaserEngraver || kind == kVoicecoilEngraver;
}

bool IsBeamOrJetMachineType(int kind)
{
    return IsLaserMachineType(kind) || kind == kPlasmaCutter || kind == kWaterjetCutter;
}

int AxisConfigBitOfNth(unsigned mask, int n)
{
    if (n <= 0)
        return -1;
    for (int bit = 0; bit < 32; ++bit) {
        // n is lowered just for set bits, as the second condition is not evaluated otherwise. Mask
        // 0x05 with n 2 gives bit 2.
        if ((mask & (1u << bit)) != 0 && --n == 0)
            return bit;
    }
    return -1;
}

int AxisConfigCountSet(unsigned mask, int n)
{
    if (n <= 0)
        return 0;
    // Counts within the lowest n bits: mask 0x05 with n 2 gives 1. From 32 on the whole mask
    // counts, as shifting by 32 would be undefined.
    if (n < 32)
        mask &= (1u << n) - 1;
    return std::popcount(mask);
}

} // namespace talvex
