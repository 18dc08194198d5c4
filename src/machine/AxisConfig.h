#pragma once
// The machine kinds and their axis configurations: which axis letter each of the nine drive
// channels carries, and which gantry options (X, Y or Z doubled on a second channel) a
// configuration allows. The configuration dialog fills its choices from these tables and
// composes the channel letters that the axis map is built from.
//
// Kinds: 0 milling machine, 1 laser engraver, 2 voice-coil engraver, 3 knife cutter, 4 foam
// cutter, 5 plasma cutter, 6 waterjet cutter. The row number ("AxisConfig") counts from 0 within
// the kind; the last row of every kind is "Custom". Gantry option 0..6: bit 0 doubles X, bit 1
// Y, bit 2 Z.
#include <array>
#include <string>

namespace talvex {

// Letter code of each drive channel (0 none, 1 X .. 9 W, 10..27 the numbered letters).
using ChannelLetters = std::array<int, 9>;

struct AxisConfigRowData {
    const char* name;       // English; the name functions translate it
    ChannelLetters letters; // channel i carries letters[i]
    int gantryMask;         // bit k set when gantry option k is allowed
};

enum MachineKind : int {
    kMillingMachine = 0,
    kLaserEngraver = 1,
    kVoicecoilEngraver = 2,
    kKnifeCutter = 3,
    kFoamCutter = 4,
    kPlasmaCutter = 5,
    kWaterjetCutter = 6,
};

inline constexpr int kGantryOptionCount = 7;

int AxisConfigCount();
bool AxisConfigIsValid(int kind, int row);
// The row, or the row "none" (no letters, gantry option 0 only) when (kind, row) is not valid.
const AxisConfigRowData& AxisConfigRow(int kind, int row);
int AxisConfigRowCount(int kind);
std::string AxisConfigGroupName(int kind);
std::string AxisConfigRowName(int kind, int row);
int AxisConfigGantryCount(int kind, int row);
// Option number of the n-th allowed option (n from 0); 0 when invalid.
int AxisConfigNthGantry(int kind, int row, int n);
std::string AxisConfigNthGantryName(int kind, int row, int n);
// Carries a row choice to another kind: row + offset(to) - offset(from) when that is a row of the
// target kind, else 0.
int AxisConfigMapIndex(int fromKind, int toKind, int row);
void AxisConfigCopyMap(ChannelLetters& map, int kind, int row);
// Puts a second channel next to every axis the option doubles (the lower channel is the master,
// the higher the slave). False, with the map as it was, when the channels run out.
bool AxisConfigAssignSlaves(ChannelLetters& map, int gantryOption);
// Moves the entries from `channel` up to the first empty channel at or after it one channel up,
// so that `channel` and `channel` + 1 carry the same letter. False, map unchanged, when no
// channel up to 8 is empty.
bool AxisConfigShiftUp(ChannelLetters& map, int channel);
bool IsLaserMachineType(int kind);
// A laser beam or a plasma or water jet: its tool starts by its own sequence, never by itself
// where a stop left it.
bool IsBeamOrJetMachineType(int kind);

// Bit position 0..31 of the n-th set bit (n >= 1); -1 when n <= 0 or the mask has fewer bits.
int AxisConfigBitOfNth(unsigned mask, int n);
// The number of set bits among the lowest n bits.
int AxisConfigCountSet(unsigned mask, int n);

} // namespace talvex
