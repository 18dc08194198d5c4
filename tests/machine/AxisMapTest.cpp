/*
 * Checks how the letters of nine channels become a map of nine axes, and how that map is queried,
 * stored and offered in a list. Build places the letters: X, Y, Z and A, B, C have fixed axes 0 to
 * 5, and other letters take axes that are left free. The display and handwheel flags come from the
 * axis parameters, so they are set before Build runs. Read and Write carry the letters through a
 * parameter file, and the AxisChoice functions keep a list control in step with a mask of letter
 * codes.
 */
#include "core/AxisLetters.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "ParaFileFixture.h"
#include "support/AxisLetterCodes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace talvex {
namespace {

using namespace test::letters;

class AxisMapTest : public test::ParaFileFixture {
protected:
    // Builds against axes_, so a test that needs other display or handwheel flags changes axes_
    // before calling this.
    AxisMap Built(const ChannelLetters& letters, int machineType = kMillingMachine)
    {
        AxisMap map;
        map.Build(letters, machineType, axes_);
        return map;
    }
    AxisParameters axes_;
};

TEST_F(AxisMapTest, GantryChannelsAndUsedAxes)
{
    // Channels 0 and 1 both carry X: the first is the master and the second the slave. Y on
    // channel 2 is still axis 1, so channel and axis numbers part from here on. -1 stands for
    // none.
    const AxisMap map = Built({X, X, Y, Z});
    EXPECT_EQ(map.MasterChannelOfAxis(0), 0);
    EXPECT_EQ(map.SlaveChannel(0), 1);
    EXPECT_EQ(map.AxisOfChannel(1), 0);
    EXPECT_EQ(map.MasterChannelOfAxis(1), 2);
    EXPECT_EQ(map.SlaveChannel(1), -1);
    EXPECT_EQ(map.AxisOfChannel(3), 2);
    EXPECT_EQ(map.AxisOfChannel(4), -1);
    EXPECT_FALSE(map.IsChannelUsed(4));
    // One bit for each axis, not each channel: four channels drive three axes.
    EXPECT_EQ(map.UsedMask(), 0b111);
    EXPECT_FALSE(map.IsAxisUsed(-1));
    EXPECT_TRUE(map.HasLetter(Z));
    EXPECT_FALSE(map.HasLetter(A));
    EXPECT_EQ(map.AxisOfLetter(A), -1);

    // A third channel with the same letter drives the axis but is neither master nor slave.
    const AxisMap triple = Built({X, X, X});
    EXPECT_EQ(triple.MasterChannelOfAxis(0), 0);
    // The slave is the last channel with the letter, so channel 1 is skipped here although it
    // still belongs to axis 0.
    EXPECT_EQ(triple.SlaveChannel(0), 2);
    EXPECT_EQ(triple.AxisOfChannel(1), 0);
}

TEST_F(AxisMapTest, DetachAndReattachForGantryHoming)
{
    AxisMap map = Built({X, X, Y, Z});
    // Only the slave channel loses its axis and the master keeps it, so each side of a gantry can
    // be moved alone. Reattach gives the axis back to whichever side was taken off.
    map.DetachSlave(0);
    EXPECT_EQ(map.AxisOfChannel(1), -1);
    EXPECT_EQ(map.AxisOfChannel(0), 0);
    map.Reattach(0);
    map.DetachMaster(0);
    EXPECT_EQ(map.AxisOfChannel(0), -1);
    EXPECT_EQ(map.AxisOfChannel(1), 0);
    map.Reattach(0);
    EXPECT_EQ(map.AxisOfChannel(0), 0);
    EXPECT_EQ(map.AxisOfChannel(1), 0);
    map.DetachSlave(1); // no slave: nothing changes
    EXPECT_EQ(map.AxisOfChannel(2), 1);
}

TEST_F(AxisMapTest, PlacementOfTheLetters)
{
    // C keeps its own axis 5 although 2 to 4 are empty. An unused axis has letter code 0 and an
    // empty name.
    const AxisMap knife = Built({X, Y, C});
    EXPECT_EQ(knife.AxisOfLetter(C), 5);
    EXPECT_EQ(knife.LetterOfAxis(2), 0);
    EXPECT_EQ(knife.IndexOfLetter('Z'), -1);
    EXPECT_EQ(knife.IndexOfLetter('C'), 5);
    EXPECT_EQ(knife.IndexOfLetter('x'), -1);
    EXPECT_EQ(knife.GetLetter(2), "");
    EXPECT_EQ(knife.GetLetter(5), "C");

    // On a foam cutter U and V start at axis 3 and leave axis 2 empty. On a mill the same letters
    // fill up from axis 2.
    const AxisMap foam = Built({X, Y, U, V}, kFoamCutter);
    EXPECT_EQ(foam.AxisOfLetter(U), 3);
    EXPECT_EQ(foam.AxisOfLetter(V), 4);
    EXPECT_EQ(foam.IndexOfLetter('U'), 3);
    const AxisMap mill = Built({X, Y, U, V}, kMillingMachine);
    EXPECT_EQ(mill.AxisOfLetter(U), 2);
    EXPECT_EQ(mill.AxisOfLetter(V), 3);

    // Numbered letters fill the free axes in code order.
    const AxisMap numbered = Built({19, 22, 25, 10, W, 27, A});
    EXPECT_EQ(numbered.AxisOfLetter(A), 3);
    EXPECT_EQ(numbered.AxisOfLetter(W), 0);
    EXPECT_EQ(numbered.AxisOfLetter(10), 1);
    EXPECT_EQ(numbered.AxisOfLetter(19), 2);
    EXPECT_EQ(numbered.AxisOfLetter(22), 4);
    EXPECT_EQ(numbered.AxisOfLetter(25), 5);
    EXPECT_EQ(numbered.AxisOfLetter(27), 6);
    EXPECT_EQ(numbered.GetLetter(2), "X1");
    EXPECT_EQ(numbered.GetLetter(6), "Z3");
    EXPECT_EQ(numbered.IndexOfLetter('W'), 0);
}

TEST_F(AxisMapTest, FoamCutterLetterWithoutAFreeAxisStaysUnassigned)
{
    // From A on only six axes are free; the seventh such letter (B1 on channel 8) finds none.
    const AxisMap map = Built({X, Y, U, V, W, 10, 11, 12, 13}, kFoamCutter);
    // X and Y take 0 and 1, axis 2 is left out, and U, V, W, 10, 11 and 12 fill 3 to 8. Code 13 is
    // left over, so its channel 8 drives nothing.
    EXPECT_EQ(map.AxisOfLetter(12), 8);
    EXPECT_EQ(map.AxisOfLetter(13), -1);
    EXPECT_FALSE(map.HasLetter(13));
    EXPECT_EQ(map.AxisOfChannel(8), -1);
    EXPECT_EQ(map.UsedMask(), 0b1'1111'1011);
    EXPECT_EQ(map.LetterOfAxis(2), 0);
}

TEST_F(AxisMapTest, DisplayedMaskAndHandwheelList)
{
    axes_.Axes[0].DisplayAxis = true;
    axes_.Axes[4].DisplayAxis = true;
    axes_.Axes[8].DisplayAxis = true; // shown even though unused
    axes_.Axes[3].HandwheelAxis = false;
    axes_.Axes[4].HandwheelAxis = true;
    axes_.Axes[5].HandwheelAxis = true;
    axes_.Axes[2].HandwheelAxis = false; // X, Y, Z are always listed when used
    const AxisMap map = Built({X, Y, Z, A, B, C});
    EXPECT_EQ(map.DisplayedMask(), 0b1'0001'0001);
    EXPECT_TRUE(map.IsAxisDisplayed(8));
    // The list starts with X, Y, Z and goes on with the used axes whose handwheel flag is set,
    // here 4 and 5 but not 3. The rest is filled with -1. ListPosition is the reverse lookup.
    const std::vector<int> expected = {0, 1, 2, 4, 5, -1, -1, -1, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(map.ListedAxis(i), expected[i]) << i;
    EXPECT_EQ(map.ListPosition(3), -1);
    EXPECT_EQ(map.ListPosition(5), 4);

    const AxisMap noZ = Built({X, Y, B});
    // The place of Z stays reserved as -1 when Z is unused, so B is at position 3. C has its flag
    // set but is not in this map, and so is not listed.
    EXPECT_EQ(noZ.ListedAxis(2), -1);
    EXPECT_EQ(noZ.ListedAxis(3), 4);
    EXPECT_EQ(noZ.ListPosition(2), -1);
}

TEST_F(AxisMapTest, LetterMaskAndDuplicates)
{
    const AxisMap map = Built({X, X, Y, Z, 0, 0, 0, 0, 0});
    // One bit for each letter code, with bit 0 for an empty channel: X, Y and Z give bits 1 to 3.
    // With all nine channels filled, bit 0 is clear.
    EXPECT_EQ(map.Mask(), 0b1111u);
    // Asks whether an earlier channel holds the same letter, so the first of a pair is not a
    // duplicate. Empty channels are compared in the same way: channel 4 is the first and 5 repeats
    // it.
    EXPECT_TRUE(map.HasDuplicate(1));
    EXPECT_FALSE(map.HasDuplicate(2));
    EXPECT_FALSE(map.HasDuplicate(4)); // the first empty channel
    EXPECT_TRUE(map.HasDuplicate(5));
    EXPECT_EQ(Built({X, Y, Z, A, B, C, U, V, W}).Mask(), 0b11'1111'1110u);

    for (int code = 0; code < kLetterCodeCount; ++code) {
        const bool rotary = (code >= 4 && code <= 6) || (code >= 10 && code <= 18);
        EXPECT_EQ(IsRotaryAxisLetter(code), rotary) << code;
    }
}

TEST_F(AxisMapTest, ReadAndWriteEveryLetterCode)
{
    // All 28 texts over four maps of nine channels, each written and read back.
    for (int first = 0; first < kLetterCodeCount; first += 9) {
        ChannelLetters letters{};
        // The last map starts at code 27 and wraps round to 0, so it is filled as well.
        for (int c = 0; c < 9; ++c)
            letters[c] = (first + c) % kLetterCodeCount;
        AxisMap written;
        written.Build(letters, kMillingMachine, axes_);
        auto file = FileWith("");
        written.Write(*file);
        std::string text;
        // The stored text is checked against the name table too. Reading back alone would not
        // notice a wrong name used by both Write and Read.
        ASSERT_TRUE(file->GetRaw("Axis#8", text));
        EXPECT_EQ(text, kAxisLetterNames[letters[8]]);
        AxisMap read;
        read.Read(*file);
        EXPECT_EQ(read.Entries(), letters);
    }
}

TEST_F(AxisMapTest, ReadKeepsTheMapWithoutKeysAndReadsUnknownTextsAsEmpty)
{
    // Read takes the machine kind from the process-wide settings, as it has no parameter for it.
    GetMachineSettings().MachineType = kMillingMachine;
    AxisMap map = Built({X, Y, Z});
    // Channel 9 does not exist and the key's case counts, so the file has no usable key and the
    // map stays.
    auto none = FileWith("Axis#9=X\naxis#0=Y\n");
    map.Read(*none);
    EXPECT_EQ(map.Entries(), (ChannelLetters{X, Y, Z}));

    // One known letter is enough to replace the whole map; channels without a key become empty.
    auto onlyX = FileWith("Axis#0=X\n");
    map.Read(*onlyX);
    EXPECT_EQ(map.Entries(), (ChannelLetters{X}));
    EXPECT_EQ(map.UsedMask(), 1);

    auto unknown = FileWith("Axis#0=Q\nAxis#1=Y\nAxis#2=x\n");
    map.Read(*unknown);
    EXPECT_EQ(map.Entries(), (ChannelLetters{0, Y, 0}));

    // No letter at all comes out of this file, so the map from the step before is kept rather than
    // emptied.
    auto allUnknown = FileWith("Axis#0=Q\n");
    map.Read(*allUnknown);
    EXPECT_EQ(map.Entries(), (ChannelLetters{0, Y, 0}));
}

// A list control kept as plain strings.
class FakeChoice : public AxisChoiceControl {
public:
    void Clear() override
    {
        items.clear();
        selection = -1;
    }
    int GetCount() const override { return static_cast<int>(items.size()); }
    // Insert and Delete leave the selection number alone, so after a change to the list a test
    // selects again before reading the text.
    void Insert(const std::string& text, int position) override { items.insert(items.begin() + position, text); }
    void Delete(int position) override { items.erase(items.begin() + position); }
    int GetSelection() const override { return selection; }
    void SetSelection(int position) override { selection = position; }
    std::string GetString(int position) const override { return items.at(position); }

    std::vector<std::string> items;
    int selection = -1;
};

TEST(AxisChoiceTest, BindSyncAndSelect)
{
    FakeChoice choice;
    choice.items = {"stale"};
    AxisChoiceEntry entry;
    // Bit n offers the letter with code n, and bit 0 offers the empty choice under the text given
    // here. Binding replaces whatever the control held before.
    AxisChoiceBind(entry, (1u << 0) | (1u << 1) | (1u << 2) | (1u << 9), &choice, "-");
    EXPECT_EQ(choice.items, (std::vector<std::string>{"-", "X", "Y", "W"}));

    AxisChoiceSetSelected(entry, 9);
    // The position is the number of offered codes below the wanted one: 0, 1 and 2 come before 9,
    // so W is at 3.
    EXPECT_EQ(choice.selection, 3);
    EXPECT_EQ(AxisChoiceGetSelected(entry), 9);
    EXPECT_EQ(AxisChoiceGetText(entry), "W");

    AxisChoiceSetSelected(entry, 3); // not offered: nothing selected, not a neighbour
    EXPECT_EQ(choice.selection, -1);
    EXPECT_EQ(AxisChoiceGetSelected(entry), 0);
    EXPECT_EQ(AxisChoiceGetText(entry), "");
    // The codes end at 27, so 28 has no bit to look up and must clear the selection.
    AxisChoiceSetSelected(entry, 28);
    EXPECT_EQ(choice.selection, -1);

    // The list is brought to the new mask with its entries in code order: "-" and Y go, Z comes in
    // before W and Z3 after it.
    AxisChoiceSync(entry, (1u << 1) | (1u << 3) | (1u << 9) | (1u << 27));
    EXPECT_EQ(choice.items, (std::vector<std::string>{"X", "Z", "W", "Z3"}));
    EXPECT_EQ(entry.mask, (1u << 1) | (1u << 3) | (1u << 9) | (1u << 27));
    AxisChoiceSetSelected(entry, 27);
    EXPECT_EQ(AxisChoiceGetText(entry), "Z3");

    ClearAxisEntry(entry);
    EXPECT_EQ(entry.mask, 0u);
    EXPECT_EQ(AxisChoiceGetSelected(entry), 0);
    AxisChoiceSync(entry, 0b110); // without a control only the mask is kept
    EXPECT_EQ(entry.mask, 0b110u);
}

} // namespace
} // namespace talvex
