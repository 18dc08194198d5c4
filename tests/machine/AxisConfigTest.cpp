/*
 * Checks the table of machine kinds, their axis rows and gantry options, and the functions that
 * turn a choice into letters for the nine channels. A kind and a row select the letters that
 * AxisConfigCopyMap writes, and AxisConfigAssignSlaves then doubles some of them for a gantry.
 * Gantry options are bit sets: 1 doubles X, 2 doubles Y and 4 doubles Z, so 6 is double YZ. Kinds
 * and rows out of range fall back to a harmless row or an empty text.
 */
#include "core/Translate.h"
#include "machine/AxisConfig.h"
#include "support/AxisLetterCodes.h"

#include <gtest/gtest.h>
#include <string>

namespace talvex {
namespace {

using namespace test::letters;

TEST(AxisConfigTest, KindsRowsAndGantryOptions)
{
    EXPECT_EQ(AxisConfigCount(), 7);
    EXPECT_EQ(AxisConfigGroupName(7), "");
    EXPECT_EQ(AxisConfigGroupName(-1), "");
    EXPECT_EQ(AxisConfigGroupName(4), "Foam cutter");
    // The seven kinds are 0 to 6. An unknown kind or row yields a row named "none", so a caller
    // can read its name without a check.
    EXPECT_STREQ(AxisConfigRow(7, 0).name, "none");
    EXPECT_STREQ(AxisConfigRow(0, 7).name, "none");
    EXPECT_EQ(AxisConfigRowCount(kMillingMachine), 7);
    EXPECT_EQ(AxisConfigRowCount(kFoamCutter), 2);
    EXPECT_EQ(AxisConfigRowCount(9), 0);
    EXPECT_EQ(AxisConfigRowName(kKnifeCutter, 0), "3 Axis XYC");
    EXPECT_EQ(AxisConfigRowName(kPlasmaCutter, 2), "Custom");
    EXPECT_EQ(AxisConfigRowName(kPlasmaCutter, 3), "");

    EXPECT_EQ(AxisConfigGantryCount(kLaserEngraver, 0), 3);
    EXPECT_EQ(AxisConfigNthGantryName(kLaserEngraver, 0, 2), "double Y");
    EXPECT_EQ(AxisConfigNthGantryName(kLaserEngraver, 0, 3), "");
    EXPECT_EQ(AxisConfigGantryCount(kMillingMachine, 0), 7);
    // Positions count from 0 and are turned into option values. Position 7 is past the seven
    // options and gives 0, no gantry.
    EXPECT_EQ(AxisConfigNthGantry(kMillingMachine, 0, 6), 6);
    EXPECT_EQ(AxisConfigNthGantry(kMillingMachine, 0, 7), 0);
    EXPECT_EQ(AxisConfigGantryCount(kFoamCutter, 0), 1);
    EXPECT_EQ(AxisConfigGantryCount(12, 0), 1); // the fallback row allows "none"
    EXPECT_EQ(AxisConfigNthGantry(12, 0, 0), 0);
    EXPECT_EQ(AxisConfigNthGantryName(12, 0, 0), "");

    ChannelLetters map{};
    AxisConfigCopyMap(map, kKnifeCutter, 1);
    EXPECT_EQ(map, (ChannelLetters{X, Y, Z, C}));
    AxisConfigCopyMap(map, kMillingMachine, 6); // custom: the operator assigns the channels
    EXPECT_EQ(map, ChannelLetters{});
    // Filled with a letter first, so that leftovers would show. An unknown kind must empty the
    // whole map, not leave it as it was.
    map.fill(5);
    AxisConfigCopyMap(map, 8, 0);
    EXPECT_EQ(map, ChannelLetters{});

    EXPECT_TRUE(IsLaserMachineType(kLaserEngraver));
    EXPECT_TRUE(IsLaserMachineType(kVoicecoilEngraver));
    EXPECT_FALSE(IsLaserMachineType(kPlasmaCutter));
}

TEST(AxisConfigTest, NamesAreTranslated)
{
    // The translator is shared by the whole process, so the previous one is kept and put back at
    // the end.
    const Translator previous = SetTranslator([](const char* english) {
        return std::string(english) == "double Y" ? std::string("doppel Y") : std::string(english);
    });
    EXPECT_EQ(AxisConfigNthGantryName(kLaserEngraver, 0, 2), "doppel Y");
    SetTranslator(previous);
}

TEST(AxisConfigTest, RowCarriedToAnotherKind)
{
    struct Case {
        int from, to, row, expected;
    };
    // The row moves by the difference between the offsets of the two kinds. Milling row 0 becomes
    // laser row 0 + 1 = 1, while laser row 0 becomes 0 - 1 = -1 and falls back to 0. Unknown kinds
    // and rows past the target's end give 0 too.
    for (const Case c : {Case{kMillingMachine, kLaserEngraver, 0, 1}, // 3 Axis XYZ -> 3 Axis XYZ
                         {kLaserEngraver, kMillingMachine, 0, 0},     // -1 is no row
                         {kVoicecoilEngraver, kMillingMachine, 1, 1}, // voice coil has offset 0
                         {kLaserEngraver, kPlasmaCutter, 2, 2},
                         {kMillingMachine, kLaserEngraver, 5, 0}, // beyond the laser's rows
                         {kMillingMachine, 7, 1, 0},
                         {-1, kMillingMachine, 1, 0}}) {
        EXPECT_EQ(AxisConfigMapIndex(c.from, c.to, c.row), c.expected) << c.from << "->" << c.to << " " << c.row;
    }
}

TEST(AxisConfigTest, GantryAssignmentAndRestore)
{
    struct Case {
        const char* what;
        ChannelLetters map;
        int option;
        bool ok;
        ChannelLetters expected;
    };
    // Each slave goes in right behind its master, and the letters after it move up one channel
    // until an empty one takes up the shift. For option 6, X Y Z becomes X Y Y Z and then X Y Y Z
    // Z. If any slave finds no room the call fails and the map must be as before.
    const Case cases[] = {
        {"XYZ double YZ", {X, Y, Z}, 6, true, {X, Y, Y, Z, Z}},
        {"XYZAB double XY", {X, Y, Z, A, B}, 3, true, {X, X, Y, Y, Z, A, B}},
        {"XY double Z: no Z, nothing to do", {X, Y}, 4, true, {X, Y}},
        {"gap is used before the end", {X, 0, Y, Z}, 1, true, {X, X, Y, Z}},
        {"exactly fills nine", {X, Y, Z, A, B, C, U}, 3, true, {X, X, Y, Y, Z, A, B, C, U}},
        {"full map", {X, Y, Z, A, B, C, U, V, 9}, 1, false, {X, Y, Z, A, B, C, U, V, 9}},
        // X finds the last free channel, Y then fails: X's shift is undone as well.
        {"partly done is restored", {X, Y, Z, A, B, C, U, V, 0}, 3, false, {X, Y, Z, A, B, C, U, V, 0}},
        {"letter only on channel 8 is left", {0, 0, 0, 0, 0, 0, 0, 0, X}, 1, true, {0, 0, 0, 0, 0, 0, 0, 0, X}},
    };
    for (const Case& c : cases) {
        ChannelLetters map = c.map;
        EXPECT_EQ(AxisConfigAssignSlaves(map, c.option), c.ok) << c.what;
        EXPECT_EQ(map, c.expected) << c.what;
    }
}

TEST(AxisConfigTest, BitHelpers)
{
    // n counts from 1, and the result is a bit number. The value has bits 1, 2, 5 and 7 set, so
    // the third is 5. Zero or an n past the last set bit gives -1.
    EXPECT_EQ(AxisConfigBitOfNth(0b1010'0110, 1), 1);
    EXPECT_EQ(AxisConfigBitOfNth(0b1010'0110, 3), 5);
    EXPECT_EQ(AxisConfigBitOfNth(0b1010'0110, 4), 7);
    EXPECT_EQ(AxisConfigBitOfNth(0b1010'0110, 5), -1);
    EXPECT_EQ(AxisConfigBitOfNth(0b1010'0110, 0), -1);
    EXPECT_EQ(AxisConfigBitOfNth(0x8000'0000u, 1), 31);
    // Counts the set bits below the given bit: below 6 these are 1, 2 and 5. Limits of 32 and more
    // must count the whole word, where a plain shift by that many bits would be undefined.
    EXPECT_EQ(AxisConfigCountSet(0b1010'0110, 0), 0);
    EXPECT_EQ(AxisConfigCountSet(0b1010'0110, 2), 1);
    EXPECT_EQ(AxisConfigCountSet(0b1010'0110, 6), 3);
    EXPECT_EQ(AxisConfigCountSet(0xFFFF'FFFFu, 32), 32);
    EXPECT_EQ(AxisConfigCountSet(0xFFFF'FFFFu, 40), 32);
}

} // namespace
} // namespace talvex
