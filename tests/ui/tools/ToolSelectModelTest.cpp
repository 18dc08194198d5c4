// The tool lists of the tool change and the tool selection over a table of their own: the rows,
// the row they open on and what the selection reads.
#include "ui/tools/ToolSelectModel.h"

#include "machine/MachineState.h"
#include "machine/ToolTable.h"

#include <gtest/gtest.h>

namespace talvex {
namespace {

// A test fills table_ through Put first and calls Open last. GoogleTest builds a new fixture for
// each test, so the table starts empty and no record carries over.
class ToolSelectModelTest : public ::testing::Test {
protected:
    // The defaults let a test give only number and place when the list's order or selection is all
    // that matters.
    void Put(int number, int place, int type = 1, double dia1 = 0.0, double len1 = 0.0, const char* name = "")
    {
        ToolRecord tool;
        tool.number = number;
        tool.place = place;
        tool.type = type;
        tool.dia1 = dia1;
        tool.len1 = len1;
        tool.name = name;
        table_.Put(tool);
    }
    // The current tool goes into view_ before the model is built, because the row the list opens
    // on comes from that state.
    ToolSelectModel Open(int number, int place)
    {
        view_.SetCurrTool(number, place, 0.0);
        return ToolSelectModel(table_, view_);
    }

    ToolTable table_;
    MachineState view_{"Test"};
};

TEST_F(ToolSelectModelTest, AnEmptyTableListsOnlyTheSelectedNoToolRow)
{
    // T3 P1 is current but has no record in the empty table, so the list falls back to row 0.
    const ToolSelectModel model = Open(3, 1);
    ASSERT_EQ(model.Rows().size(), 1u);
    const ToolSelectRow& none = model.Rows()[0];
    EXPECT_EQ(none.image, -1);
    EXPECT_EQ(none.number, "0");
    EXPECT_EQ(none.place, "");
    EXPECT_EQ(none.name, "no tool (T0, ejected)");
    // Joining the two texts checks both at once: the sum is empty only if each of them is.
    EXPECT_EQ(none.dia1 + none.len1, "");
    EXPECT_EQ(model.SelectedRow(), 0);
    // Starting from 5 proves that GetSelection really writes the two zeros.
    int number = 5, place = 5;
    EXPECT_TRUE(model.GetSelection(number, place));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(place, 0);
}

TEST_F(ToolSelectModelTest, ToolsFollowInTableOrderAsStored)
{
    // Stored as 7, 2, 5 but listed as 2, 5, 7: the rows go by tool number, after the no-tool row
    // at index 0.
    Put(7, 2, 0, 3.175, 42.5, "engraver");
    Put(2, 1, 4, 6.0, 30.0, "end mill 6");
    Put(5, -1, 33, 1.0, 2.0, "odd type");
    const ToolSelectModel model = Open(0, 0);
    ASSERT_EQ(model.Rows().size(), 4u);
    const ToolSelectRow& first = model.Rows()[1];
    EXPECT_EQ(first.image, 4);
    EXPECT_EQ(first.number, "2");
    EXPECT_EQ(first.place, "1");
    EXPECT_EQ(first.name, "end mill 6");
    EXPECT_EQ(first.dia1, "6.0");
    EXPECT_EQ(first.len1, "30.0");
    // A place of -1 shows as stored; a type without a picture has none.
    EXPECT_EQ(model.Rows()[2].number, "5");
    EXPECT_EQ(model.Rows()[2].place, "-1");
    EXPECT_EQ(model.Rows()[2].image, -1);
    EXPECT_EQ(model.Rows()[2].name, "odd type");
    // Type 0, "custom", shows the question mark.
    EXPECT_EQ(model.Rows()[3].image, 20);
    // Sizes keep the digits they need and at least one decimal: 3.175 stays whole, while 6.0 above
    // reads "6.0".
    EXPECT_EQ(model.Rows()[3].dia1, "3.175");
    EXPECT_EQ(model.Rows()[3].len1, "42.5");
}

TEST_F(ToolSelectModelTest, TheListOpensOnTheCurrentTool)
{
    Put(2, 1);
    Put(4, 1);
    Put(4, 3);
    Put(9, 1);
    // With these four records the rows are 0 no tool, 1 T2 P1, 2 T4 P1, 3 T4 P3 and 4 T9 P1. T4 P2
    // matches a number but no place, so it opens on row 0 and not on another T4.
    const struct {
        int number, place, row;
    } cases[] = {
        {4, 3, 3}, {9, 1, 4}, {4, -1, 2}, // place -1: the first record of the number
        {6, 1, 0}, {4, 2, 0},             // not in the table
        {0, 0, 0}, {0, 1, 0},             // no tool
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "T" << c.number << " P" << c.place);
        const ToolSelectModel model = Open(c.number, c.place);
        EXPECT_EQ(model.InitialRow(), c.row);
        EXPECT_EQ(model.SelectedRow(), c.row);
    }
}

TEST_F(ToolSelectModelTest, TheSelectionReadsTheRowsNumberAndPlace)
{
    Put(2, 1);
    Put(5, -1);
    ToolSelectModel model = Open(2, 1);
    int number = 0, place = 0;
    ASSERT_TRUE(model.GetSelection(number, place));
    EXPECT_EQ(number, 2);
    EXPECT_EQ(place, 1);

    // Row 2 is T5, and its place of -1 comes back as stored.
    model.Select(2);
    ASSERT_TRUE(model.GetSelection(number, place));
    EXPECT_EQ(number, 5);
    EXPECT_EQ(place, -1);

    // No row, or one the list does not have: nothing read, nothing written.
    for (int row : {-1, 3}) {
        // The list has rows 0 to 2, so 3 is the first index past its end.
        model.Select(row);
        number = place = 8;
        EXPECT_FALSE(model.GetSelection(number, place));
        EXPECT_EQ(number, 8);
        EXPECT_EQ(place, 8);
    }
}

TEST(ToolChangeKindTest, TheSettingChoosesTheKindAndTheNumberChangeMeasuresNothing)
{
    EXPECT_EQ(InitialToolChangeKind(0), kManualToolChange);
    EXPECT_EQ(InitialToolChangeKind(1), kAutomaticToolChange);
    EXPECT_EQ(InitialToolChangeKind(2), kNumberOnlyToolChange);
    // A setting outside 0 to 2 falls back to the manual change.
    for (int outside : {-1, 3, 99})
        EXPECT_EQ(InitialToolChangeKind(outside), kManualToolChange) << outside;
    // The number-only kind overrules the flag: even true gives no measuring.
    EXPECT_FALSE(MeasureAfterKindChosen(kNumberOnlyToolChange, true));
    EXPECT_TRUE(MeasureAfterKindChosen(kAutomaticToolChange, true));
    EXPECT_FALSE(MeasureAfterKindChosen(kManualToolChange, false));
}

} // namespace
} // namespace talvex
