// The work offsets dialog without its window, on the demo parameters in a private folder: the
// mark of the current system and "Use", the two "Current" commands, the rows kept while switching,
// the ranges of the shown row, and "Save" into the parameters, the active view and the files.
#include "ui/operation/OffsetsModel.h"

#include "machine/MachineStateFixture.h"
#include "support/FakeBackEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace talvex::test {
namespace {

// The dialog's controls as plain values.
class FakeOffsetFields : public OffsetFieldsPort {
public:
    // Keeps what the model reports per axis, so a test can check the letter and the used flag by
    // axis index.
    void SetupAxis(int axis, const std::string& letter, bool used) override
    {
        letters[axis] = letter;
        // The parameter hides the map of the same name, so the map has to be reached through this.
        this->used[axis] = used;
    }
    // The range is recorded but not applied to the text. A test can therefore leave a text outside
    // the range in the map and see what the model makes of it when it reads the field back.
    void ShowField(int axis, const std::string& text, double minimum, double maximum) override
    {
        fields[axis] = text;
        ranges[axis] = {minimum, maximum};
    }
    std::string FieldText(int axis) override { return fields[axis]; }
    void ShowComment(const std::string& text, bool enabled) override
    {
        comment = text;
        commentEnabled = enabled;
    }
    std::string CommentText() override { return comment; }
    // Rows appear in the map only when the model rewrites their text, so an empty map means that
    // no row was touched.
    void SetRowText(int row, const std::string& text) override { rows[row] = text; }
    void EnableUse(bool on) override { useEnabled = on; }

    // Tests also write into these maps directly, which stands for the user typing into the dialog.
    std::map<int, std::string> letters, fields, rows;
    std::map<int, bool> used;
    std::map<int, std::pair<double, double>> ranges;
    std::string comment;
    bool commentEnabled = false, useEnabled = false;
};

class OffsetsModelTest : public MachineStateFixture {
protected:
    // Gives each system its own X value and comment, so that a wrong row shows up at once in the
    // expectations.
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        AxisParameters& axes = GetAxisParameters();
        // The X offset is ten times the G54-based position in the list: n = 2 is G56 with X 30 and
        // the comment "part 3". Y and Z are the same in the six systems.
        for (int n = 0; n < 6; ++n) {
            axes.Offsets[static_cast<std::size_t>(n)] = Axes({10.0 * (n + 1), -1.5, 0.25});
            axes.OffsetComments[static_cast<std::size_t>(n)] = "part " + std::to_string(n + 1);
        }
        axes.Offsets[AxisParameters::kG92] = Axes({7, 7, 7});
        // The soft limits bound the park position but not the work offsets, so the tests use
        // values on both sides of -100 and 400.
        for (int axis = 0; axis < kAxisCount; ++axis) {
            axes.Axes[static_cast<std::size_t>(axis)].MinPosition = -100;
            axes.Axes[static_cast<std::size_t>(axis)].MaxPosition = 400;
        }
        axes.ParkPos = Axes({5, 6, 7});
        SetActiveBackEnd(&backEnd_);
        // System numbers start with 0 for G53, while the rows start with 0 for G54. The number of
        // a system is thus its row plus one.
        RealState().SetCurrOffsetFromFile(0);
    }

    // Held by the fixture so that it outlives the models, which are built on it inside the tests.
    FakeOffsetFields fields_;
    FakeBackEnd backEnd_;
};

TEST_F(OffsetsModelTest, TheCurrentSystemIsMarkedAndShown)
{
    {
        OffsetsModel model(fields_); // G53: no mark, G54 shown
        EXPECT_EQ(model.Marked(), OffsetsModel::kNoRow);
        EXPECT_EQ(model.Selected(), 0);
        // Without a mark the constructor has no row text to change.
        EXPECT_TRUE(fields_.rows.empty());
        EXPECT_EQ(fields_.fields[0], "10.0");
        EXPECT_EQ(fields_.fields[1], "-1.5");
        EXPECT_EQ(fields_.comment, "part 1");
        EXPECT_TRUE(fields_.useEnabled);
        // Saving with no mark leaves the machine in G53 and does not switch to the row that
        // happens to be shown.
        ASSERT_TRUE(model.Save());
        EXPECT_EQ(RealState().GetCurrTransNum(), 0);
    }
    // Number 3 is row 2, which gives the X offset 10 * (2 + 1) = 30 below.
    RealState().SetCurrOffsetFromFile(3); // G56
    OffsetsModel model(fields_);
    EXPECT_EQ(model.Marked(), 2);
    EXPECT_EQ(model.Selected(), 2);
    EXPECT_EQ(fields_.rows[2], "G56 *");
    EXPECT_EQ(model.RowText(2), "G56 *");
    EXPECT_EQ(model.RowText(3), "G57");
    EXPECT_EQ(fields_.fields[0], "30.0");
    EXPECT_EQ(fields_.comment, "part 3");
}

// "Use" only moves the mark within the dialog; the machine changes its system on "Save".
TEST_F(OffsetsModelTest, UseMovesTheMarkAndSaveMakesThatSystemCurrent)
{
    RealState().SetCurrOffsetFromFile(2);
    OffsetsModel model(fields_);
    model.Select(4); // G58
    model.Use();
    EXPECT_EQ(model.Marked(), 4);
    // Moving the mark rewrites two rows: the old one loses its star and the new one gains it.
    EXPECT_EQ(fields_.rows[1], "G55");
    EXPECT_EQ(fields_.rows[4], "G58 *");
    ASSERT_TRUE(model.Save());
    // Row 4 becomes system number 5, variable 909 carries the same number, and the X offset in
    // force is 10 * (4 + 1) = 50.
    EXPECT_EQ(RealState().GetCurrTransNum(), 5);
    EXPECT_EQ(RealState().GetVar(909), 5.0);
    EXPECT_DOUBLE_EQ(RealState().GetCurrAxisOffset(0), 50);

    // The park row cannot be used and has no comment; with no selection "Use" does nothing.
    model.Select(OffsetsModel::kParkRow);
    EXPECT_FALSE(fields_.useEnabled);
    EXPECT_FALSE(fields_.commentEnabled);
    model.Use();
    EXPECT_EQ(model.Marked(), 4);
    // With no row selected there is no target for any of the three commands, and the mark must
    // survive them.
    model.Select(OffsetsModel::kNoRow);
    model.Use();
    model.CurrentOffset();
    model.CurrentPosition();
    EXPECT_EQ(model.Marked(), 4);
    // Selecting an ordinary row has to enable again what the park row disabled.
    model.Select(1);
    EXPECT_TRUE(fields_.useEnabled);
    EXPECT_TRUE(fields_.commentEnabled);
}

// The source of the copy is the saved parameter of the marked row, not the text being edited in
// the dialog.
TEST_F(OffsetsModelTest, CurrentOffsetCopiesTheSavedOffsetOfTheMarkedRow)
{
    OffsetsModel model(fields_);
    model.Select(3);
    model.CurrentOffset(); // no mark: zeros
    EXPECT_EQ(fields_.fields[0], "0.0");
    EXPECT_EQ(fields_.fields[2], "0.0");

    model.Select(1);
    model.Use();
    fields_.fields[0] = "99"; // edited, not saved
    // Leaving row 1 takes the typed 99 into the model's own copy of G55. The command below still
    // yields the saved 20, and coming back to row 1 shows the 99 again.
    model.Select(3);
    model.CurrentOffset();
    EXPECT_EQ(fields_.fields[0], "20.0");
    EXPECT_EQ(fields_.fields[1], "-1.5");
    model.Select(1);
    EXPECT_EQ(fields_.fields[0], "99.0") << "the edit of G55 is kept";
}

TEST_F(OffsetsModelTest, CurrentPositionIsTheMachinePositionClampedOnlyOnTheParkRow)
{
    // X lies below the lower soft limit, Y between the limits and Z above the upper one, so one
    // position covers the three outcomes of clamping.
    backEnd_.actPos = Axes({-250.125, 12, 1000});
    OffsetsModel model(fields_);
    model.Select(1);
    model.CurrentPosition();
    EXPECT_EQ(fields_.fields[0], "-250.125");
    EXPECT_EQ(fields_.fields[2], "1000.0");
    // An offset row accepts a million either way, which is why -250.125 and 1000 pass unchanged
    // here.
    EXPECT_EQ(fields_.ranges[0], std::make_pair(-1000000.0, 1000000.0));

    model.Select(OffsetsModel::kParkRow);
    // Selecting the park row changes the field range to the soft limits, and the same machine
    // position then arrives as -100, 12 and 400.
    EXPECT_EQ(fields_.ranges[0], std::make_pair(-100.0, 400.0));
    model.CurrentPosition();
    EXPECT_EQ(fields_.fields[0], "-100.0");
    EXPECT_EQ(fields_.fields[1], "12.0");
    EXPECT_EQ(fields_.fields[2], "400.0");
}

TEST_F(OffsetsModelTest, ParkPositionsOutsideTheSoftLimitsAreClampedWhenShownAndSaved)
{
    GetAxisParameters().ParkPos = Axes({-500, 6, 900});
    {
        // Save must clamp the park position even if its row was never selected and its fields were
        // never filled: -500 becomes -100 and 900 becomes 400, while 6 stays.
        OffsetsModel model(fields_); // the park row never shown
        ASSERT_TRUE(model.Save());
        ExpectNear(GetAxisParameters().ParkPos, Axes({-100, 6, 400}));
    }
    GetAxisParameters().ParkPos = Axes({-500, 6, 900});
    OffsetsModel model(fields_);
    model.Select(OffsetsModel::kParkRow);
    EXPECT_EQ(fields_.fields[0], "-100.0");
    EXPECT_EQ(fields_.fields[2], "400.0");
    // The text is still in the field when Save runs, so Save has to read the shown row first. 650
    // is then limited to 400.
    fields_.fields[1] = "650"; // past the limit: read clamped
    ASSERT_TRUE(model.Save());
    ExpectNear(GetAxisParameters().ParkPos, Axes({-100, 400, 400}));
}

TEST_F(OffsetsModelTest, SwitchingRowsKeepsTheEditsAndOnlySaveStoresThem)
{
    // Taken before the dialog opens, as the reference for the comparison after it is dropped
    // without saving.
    const std::string parameters = OnDisk();
    const std::string variables = OnDisk("VariableTable.txt");
    {
        OffsetsModel model(fields_);
        fields_.fields[0] = "12.5";
        fields_.fields[1] = ""; // no number: 0
        fields_.comment = "changed";
        // Switching reads the fields into row 0 before row 1 is shown. The empty Y text becomes 0
        // on the way and returns as "0.0".
        model.Select(1);
        model.Use();
        EXPECT_EQ(fields_.comment, "part 2");
        model.Select(0);
        EXPECT_EQ(fields_.fields[0], "12.5");
        EXPECT_EQ(fields_.fields[1], "0.0");
        EXPECT_EQ(fields_.comment, "changed");
        EXPECT_EQ(model.Row(0)[0], 12.5);
    } // Cancel
    // The edits lived in the model and went with it, and so did the mark that "Use" had set on
    // G55.
    EXPECT_DOUBLE_EQ(GetAxisParameters().Offsets[0][0], 10);
    EXPECT_EQ(GetAxisParameters().OffsetComments[0], "part 1");
    EXPECT_EQ(RealState().GetCurrTransNum(), 0);
    EXPECT_EQ(OnDisk(), parameters);
    EXPECT_EQ(OnDisk("VariableTable.txt"), variables);
}

TEST_F(OffsetsModelTest, AnUnusedAxisIsDisabledAndItsValueSavedBack)
{
    const int w = GetAxisMap().AxisOfLetter(kW);
    int unused = 0;
    // Looks for the first axis index the map does not use. The loop has no bound of its own, so it
    // relies on the demo parameters leaving at least one axis free.
    while (GetAxisMap().IsAxisUsed(unused))
        ++unused;
    // The difference sits in the tenth decimal. The field text holds nine, so it reads "3.0", and
    // saving that text stores exactly 3.
    GetAxisParameters().Offsets[0][unused] = 3.0000000004;
    OffsetsModel model(fields_);
    EXPECT_EQ(fields_.letters[0], "X");
    EXPECT_EQ(fields_.letters[w], "W");
    EXPECT_TRUE(fields_.used[w]);
    EXPECT_FALSE(fields_.used[unused]);
    EXPECT_EQ(fields_.fields[unused], "3.0");
    ASSERT_TRUE(model.Save());
    EXPECT_EQ(GetAxisParameters().Offsets[0][unused], 3.0) << "through its nine-decimal text";
}

TEST_F(OffsetsModelTest, SaveWritesEveryOffsetCommentAndTheParkPositionEvenUnchanged)
{
    OffsetsModel model(fields_);
    ASSERT_TRUE(model.Save());
    const std::string saved = OnDisk();
    // One key from each group is enough: the first and last system, G92, the comments and the park
    // position. For the safe level only the presence of the key is checked, not a value.
    for (const char* key : {"OffsetG54_00=10.0", "OffsetG59_00=60.0", "OffsetG92_00=7.0", "CommentG54=part 1",
                            "CommentG59=part 6", "ParkPos_02=7.0", "SafeZLevel="})
        EXPECT_NE(saved.find(key), std::string::npos) << key;
    ExpectNear(GetAxisParameters().Offsets[AxisParameters::kG92], Axes({7, 7, 7}));
    EXPECT_NE(OnDisk("VariableTable.txt").find("#909"), std::string::npos);
}

// In demo mode the simulation's view shows the machine and "Real" stands still: the dialog marks
// and sets the simulation's system, and the variable file keeps what the simulation changed and
// has not written yet (a tool change, a global of a program) instead of the stale "Real" values.
TEST_F(OffsetsModelTest, InDemoModeTheSimulationsViewIsMarkedSetAndSaved)
{
    MachineState& sim = SimState();
    MachineState& real = RealState();
    // From here on the dialog must work on the simulation, while "Real" serves as the control that
    // stays at system 0.
    SetActiveState(sim);
    sim.SetCurrOffsetFromFile(2); // G55; "Real" stays at G53
    // The tool and the variables 920, 921 and 500 are set in memory without a write, so the file
    // can only get them from the simulation's state when the dialog saves.
    sim.SetCurrTool(3, 2, 30.0);
    sim.SetVar(920, 3);
    sim.SetVar(921, 2);
    sim.SetVar(500, 42);
    OffsetsModel model(fields_);
    EXPECT_EQ(model.Marked(), 1);
    EXPECT_EQ(fields_.rows[1], "G55 *");
    model.Select(3);
    model.Use();
    ASSERT_TRUE(model.Save());
    // Row 3 is system number 4, with the X offset 10 * (3 + 1) = 40.
    EXPECT_EQ(sim.GetCurrTransNum(), 4);
    EXPECT_DOUBLE_EQ(sim.GetCurrAxisOffset(0), 40);
    EXPECT_EQ(real.GetCurrTransNum(), 0);
    const std::string variables = OnDisk("VariableTable.txt");
    for (const char* entry : {"#909=4", "#920=3", "#921=2", "#500=42"})
        EXPECT_NE(variables.find(entry), std::string::npos) << entry << " in\n" << variables;
    EXPECT_EQ(sim.GetCurrToolNumber(), 3);
    // Puts the simulation back to no tool and G53, because its state is reached through a free
    // function and is not a member of this fixture.
    sim.SetCurrTool(0, 0, 0.0);
    sim.SetCurrOffsetFromFile(0);
}

TEST_F(OffsetsModelTest, AFileThatCannotBeWrittenLeavesTheValuesInForce)
{
    RealState().SetCurrOffsetFromFile(1);
    OffsetsModel model(fields_);
    fields_.fields[0] = "33";
    const auto file = dir_.Config() / "ParameterTable.txt";
    std::filesystem::remove(file);
    // A folder with something in it now has the file's name, so writing the parameter file fails.
    std::filesystem::create_directories(file / "blocked");
    EXPECT_FALSE(model.Save());
    // Save reports the failure by its result, yet the new offset is already in the parameters and
    // in the active view. A failed write does not roll them back.
    EXPECT_DOUBLE_EQ(GetAxisParameters().Offsets[0][0], 33);
    EXPECT_DOUBLE_EQ(RealState().GetCurrAxisOffset(0), 33);
    EXPECT_TRUE(LogHas("write failed"));
}

} // namespace
} // namespace talvex::test
