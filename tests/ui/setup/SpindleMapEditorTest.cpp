// The pitch compensation editor without its window, over the live tables with an axis map and
// strokes set per case; the file choosers and boxes are a fake.
#include "ui/setup/SpindleMapEditor.h"

#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/SpindleMapping.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

// Axis letters as numbers for the channel lists below, where 0 marks a free channel.
constexpr int kX = 1, kY = 2, kA = 4;

// Plays the user: a test sets the paths and the answer beforehand and afterwards reads what the
// editor asked or reported.
class FakeEditorPort final : public SpindleMapEditorPort {
public:
    bool ChooseImportFile(std::string& path) override { return Choose(importPath, path); }
    bool ChooseExportFile(std::string& path) override { return Choose(exportPath, path); }
    bool AskYesNo(const std::string& text, const std::string& caption) override
    {
        // Caption and text are joined, so one comparison covers both.
        asked.push_back(caption + ": " + text);
        return yes;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    std::string importPath, exportPath; // empty: the chooser is cancelled
    bool yes = true;
    std::vector<std::string> asked, messages;

private:
    static bool Choose(const std::string& answer, std::string& path)
    {
        // The path is overwritten even on a cancel, so an editor that ignored the return value
        // would go on with an empty path.
        path = answer;
        return !answer.empty();
    }
};

// One table row. The comparison is exact, which suits values that are stored unchanged; results of
// arithmetic or of a text round trip are compared with a tolerance instead.
struct P {
    double nominal, forward, backward;
    bool operator==(const P&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints rows as numbers in a failure
// message, not as raw bytes.
void PrintTo(const P& p, std::ostream* os)
{
    *os << "(" << p.nominal << ", " << p.forward << ", " << p.backward << ")";
}

// Works on the process-wide tables that the editor itself edits, so a test can prepare a table
// behind the editor's back and check the stored result without going through the grid.
class SpindleMapEditorTest : public ::testing::Test {
protected:
    // Channel 0 drives X and channels 1 and 2 share Y, so both a single and a doubled axis are
    // there by default.
    void SetUp() override { Configure({kX, kY, kY}); }
    void TearDown() override
    {
        // The tables, the map and the strokes outlive the test, so they go back to defaults here.
        for (int channel = 0; channel < kPitchAxisCount; ++channel)
            GetSpindleMapping(channel) = SpindleMapping{};
        GetAxisMap() = AxisMap{};
        GetAxisParameters() = AxisParameters{};
    }
    // Channel letters; every axis has the stroke 0..100.
    static void Configure(const ChannelLetters& letters)
    {
        // The strokes are set before the map is built, because Build is handed the axis
        // parameters.
        for (AxisRecord& axis : GetAxisParameters().Axes) {
            axis.MinPosition = 0;
            axis.MaxPosition = 100;
        }
        GetAxisMap().Build(letters, kMillingMachine, GetAxisParameters());
    }
    static void Put(int channel, const std::vector<P>& points)
    {
        // Writes past the editor, which therefore has to be opened afterwards to show these
        // points. The reset drops the rows of an earlier case.
        SpindleMapping& table = GetSpindleMapping(channel);
        table.Reset();
        for (const P& p : points)
            table.AddPoint(p.nominal, p.forward, p.backward);
    }
    static std::vector<P> Points(int channel = 0)
    {
        // Reads the stored table and not the grid, so a row that is still pending in the editor
        // does not appear here.
        std::vector<P> points;
        const SpindleMapping& table = GetSpindleMapping(channel);
        for (int i = 0; i < table.GetPointCount(); ++i) {
            P p{};
            table.GetPoint(i, p.nominal, p.forward, p.backward);
            points.push_back(p);
        }
        return points;
    }
    std::string File(const std::string& name, const std::string& bytes) const
    {
        return dirs_.Write(name, bytes).string();
    }
    void Import(const std::string& path)
    {
        // The chooser's answer must be in place before the call, since the import asks for its
        // path at once.
        port_.importPath = path;
        editor_.ImportCsv();
    }

    TempConfigDir dirs_;
    // Declared before the editor, which is constructed with it and has to be destroyed first.
    FakeEditorPort port_;
    SpindleMapEditor editor_{port_};
};

// A table that passes the check over 0..100, with backlash.
const std::vector<P> kGood = {{0, 0, 0.01}, {50, 50.02, 50.03}, {100, 100.01, 100.02}};

// A letter on two channels gets numbers, a single one does not. In the second case channel 1 is
// free, so the list ends there and the Y on channel 2 is not offered.
TEST_F(SpindleMapEditorTest, TheAxisListNamesTheDrivenChannelsUpToTheFirstFreeOne)
{
    const struct {
        ChannelLetters letters;
        std::vector<std::string> names;
    } cases[] = {
        {{kX, kX, kY}, {"X1", "X2", "Y"}},
        {{kX, 0, kY}, {"X"}},
        {{kX, kA, kA}, {"X", "A 1", "A 2"}}, // "A1" is a letter of its own
    };
    for (const auto& c : cases) {
        Configure(c.letters);
        // A fresh editor per case, so no selection is carried over from the previous letters.
        SpindleMapEditor editor(port_);
        editor.Open();
        EXPECT_EQ(editor.AxisNames(), c.names);
        EXPECT_EQ(editor.Selection(), 0);
        EXPECT_EQ(editor.CurrentChannel(), 0);
    }
}

TEST_F(SpindleMapEditorTest, WithoutADrivenChannelNothingCanBeEdited)
{
    // The free channel comes first, so the list ends before it reaches X on channel 1.
    Configure({0, kX});
    editor_.Open();
    EXPECT_FALSE(editor_.HasAxes());
    EXPECT_TRUE(editor_.AxisNames().empty());
    EXPECT_TRUE(editor_.Rows().empty());
    EXPECT_EQ(editor_.Verdict(), "No axis is configured.");
    // A valid table and a writable target: if nothing is imported or exported, the reason is the
    // missing axis and not the file.
    port_.importPath = File("t.csv", "0;0\n100;100\n");
    port_.exportPath = (dirs_.Root() / "out.csv").string();
    editor_.SelectAxis(0);
    editor_.Add();
    editor_.CellChanged(0, 0, "1");
    editor_.Remove({0});
    editor_.ClearAll();
    editor_.EnableAllAxes(true);
    editor_.ImportCsv();
    editor_.ExportCsv();
    EXPECT_TRUE(editor_.Rows().empty());
    EXPECT_TRUE(port_.asked.empty());
    EXPECT_FALSE(std::filesystem::exists(port_.exportPath));
    // Not even the straight stroke may be stored, neither in the free channel 0 nor in channel 1,
    // which has a letter but is not listed.
    EXPECT_EQ(Points(0).size(), 0u);
    EXPECT_EQ(Points(1).size(), 0u);
}

TEST_F(SpindleMapEditorTest, ATableOfFewerThanTwoPointsIsShownAsTheStraightStroke)
{
    // Bounds other than 0 and 100 show that the substitute table is taken from this axis's stroke.
    GetAxisParameters().Axes[0].MinPosition = -10;
    GetAxisParameters().Axes[0].MaxPosition = 250;
    // No point and a single point are the two sizes that do not make a table; both are replaced on
    // opening.
    for (const std::vector<P>& stored : {std::vector<P>{}, std::vector<P>{{5, 5, 5}}}) {
        Put(0, stored);
        // Both switches start on, so finding them off below shows that the replacement cleared
        // them.
        GetSpindleMapping(0).SetMappingEnabled(true);
        GetSpindleMapping(0).SetBacklashEnabled(true);
        SpindleMapEditor editor(port_);
        editor.Open();
        EXPECT_EQ(Points(), (std::vector<P>{{-10, -10, -10}, {250, 250, 250}}));
        EXPECT_FALSE(GetSpindleMapping(0).IsMappingEnabled());
        EXPECT_FALSE(GetSpindleMapping(0).IsBacklashEnabled());
        ASSERT_EQ(editor.Rows().size(), 2u);
        // Row 1 is the upper end of the stroke; cells show six decimals.
        EXPECT_EQ(editor.Rows()[1][0], "250.000000");
        EXPECT_TRUE(editor.CheckPassed());
        EXPECT_EQ(editor.Verdict(), "");
    }
}

// The last cell is the second one without the backlash view and the third one with it, since the
// backward position then has to be typed as well.
TEST_F(SpindleMapEditorTest, APendingRowJoinsTheTableOnlyWithItsLastCell)
{
    for (bool backlash : {false, true}) {
        SCOPED_TRACE(backlash);
        Put(0, kGood);
        editor_.Open();
        editor_.EnableBacklash(backlash);
        editor_.Add();
        editor_.Add(); // one pending row at a time
        ASSERT_EQ(editor_.Rows().size(), 4u);
        EXPECT_EQ(editor_.PendingRow(), 3);
        EXPECT_EQ(editor_.CursorRow(), 3);
        EXPECT_EQ(editor_.TakeRowToSelect(), 3);
        // The forward cell comes before the nominal one, so the cells may be filled in either
        // order.
        editor_.CellChanged(3, 1, "75.01");
        EXPECT_EQ(Points().size(), 3u);
        EXPECT_EQ(editor_.PointsX().size(), 3u); // no check yet
        editor_.CellChanged(3, 0, "75");
        EXPECT_EQ(editor_.PendingRow(), backlash ? 3 : -1);
        if (backlash) {
            // The row now has had three entries, 75.01, 75 and 75 again, but just two filled
            // cells. Counting entries would complete it here without a backward position.
            editor_.CellChanged(3, 0, "75"); // entered twice still counts once
            EXPECT_EQ(Points().size(), 3u);
            EXPECT_EQ(editor_.PointsX().size(), 3u);
            editor_.CellChanged(3, 2, "75.02");
        }
        EXPECT_EQ(editor_.PendingRow(), -1);
        // The new point has moved from grid row 3 to index 2, because 75 belongs between 50 and
        // 100. Without the backlash view its backward position is copied from the forward one,
        // 75.01.
        EXPECT_EQ(Points()[2], (P{75, 75.01, backlash ? 75.02 : 75.01}));
        // The chart has caught up: completing the row ran the check that the unfinished row had
        // held back.
        EXPECT_EQ(editor_.PointsX().size(), 4u);
        EXPECT_EQ(editor_.Rows().size(), 4u);
    }
}

TEST_F(SpindleMapEditorTest, AnAxisChangeGivesThePendingRowUp)
{
    Put(0, kGood);
    editor_.Open();
    editor_.Add();
    // One of the two needed cells is filled, so the row is still pending when the axis changes.
    editor_.CellChanged(3, 0, "75");
    editor_.SelectAxis(1);
    EXPECT_EQ(editor_.CurrentChannel(), 1);
    EXPECT_EQ(editor_.PendingRow(), -1);
    EXPECT_TRUE(editor_.TakeFitRequest());
    editor_.SelectAxis(0);
    // Coming back shows the three stored points; the half-typed 75 was dropped and not kept for
    // later.
    EXPECT_EQ(editor_.Rows().size(), 3u);
    EXPECT_EQ(Points().size(), 3u);
}

// Columns count from 0: nominal, forward, backward, and the backlash, which is backward minus
// forward.
TEST_F(SpindleMapEditorTest, CellEditsStoreTheRowByColumn)
{
    // Rows 1 and 2 differ in forward and backward although the view is off, which shows what an
    // edit does to a backward value the user cannot see.
    Put(0, {{0, 0, 0}, {25, 25, 25.1}, {50, 50, 50.1}, {100, 100, 100}});
    editor_.Open();
    ASSERT_FALSE(editor_.BacklashView());
    // A nominal position past its neighbour: the point moves to its place, the cursor with it.
    editor_.CellChanged(1, 0, "60");
    // The edited row lost its hidden 25.1, its backward position now being the forward 25. The
    // untouched row keeps 50.1, so the copying is limited to the row that was edited.
    EXPECT_EQ(Points(), (std::vector<P>{{0, 0, 0}, {50, 50, 50.1}, {60, 25, 25}, {100, 100, 100}}));
    EXPECT_EQ(editor_.CursorRow(), 2);
    EXPECT_EQ(editor_.CursorColumn(), 0);
    EXPECT_EQ(editor_.Rows()[2][0], "60.000000");
    // Backlash view off: the backward position follows the forward one.
    editor_.CellChanged(1, 1, "50.05");
    EXPECT_EQ(Points()[1], (P{50, 50.05, 50.05}));

    editor_.EnableBacklash(true);
    ASSERT_EQ(editor_.Columns(), 4);
    // With the view on, the backward cell is stored by itself. The backlash cell is derived from
    // it: 50.25 - 50.05 = 0.2.
    editor_.CellChanged(1, 2, "50.25");
    EXPECT_EQ(Points()[1], (P{50, 50.05, 50.25}));
    EXPECT_EQ(editor_.Rows()[1][3], "0.200000");
    // A negative backlash counts as 0 and keeps its text until the grid is filled again.
    editor_.CellChanged(1, 3, "-0.2");
    // Backward is forward plus the backlash, and -0.2 was taken as 0, so it becomes 50.05 again.
    EXPECT_EQ(Points()[1], (P{50, 50.05, 50.05}));
    EXPECT_EQ(editor_.Rows()[1][3], "-0.2");
    EXPECT_EQ(editor_.Rows()[1][2], "50.050000");
    // No number reads as 0; the check says why the table fails.
    editor_.CellChanged(3, 1, "abc");
    // The 0 is stored at nominal position 100, a correction of -100, which the check rejects.
    EXPECT_EQ(Points()[3].forward, 0);
    EXPECT_FALSE(editor_.CheckPassed());
    EXPECT_NE(editor_.Verdict(), "");
}

TEST_F(SpindleMapEditorTest, RemoveTakesTheSelectedRowsAndClearAllAsksFirst)
{
    Put(0, {{0, 0, 0}, {20, 20, 20}, {40, 40, 40}, {60, 60, 60}, {100, 100, 100}});
    editor_.Open();
    // Both numbers refer to the grid before the call, meaning 40 and 60. Removing row 2 first and
    // then row 3 of the shortened table would take 100 instead of 60.
    editor_.Remove({2, 3});
    EXPECT_EQ(Points(), (std::vector<P>{{0, 0, 0}, {20, 20, 20}, {100, 100, 100}}));
    EXPECT_EQ(editor_.Rows().size(), 3u);
    // An empty selection is accepted and removes nothing.
    editor_.Remove({});
    EXPECT_EQ(Points().size(), 3u);

    port_.yes = false;
    editor_.ClearAll();
    EXPECT_EQ(Points().size(), 3u);
    port_.yes = true;
    editor_.ClearAll();
    // The refused attempt had asked as well, so there are two questions.
    EXPECT_EQ(port_.asked.size(), 2u);
    EXPECT_EQ(port_.asked[0], "Clear Table Data: Are you really sure that you want to\nerase all data from "
                              "the compensation table?");
    // Clearing leaves the two ends of the stroke and not an empty table, as opening a table
    // without points does.
    EXPECT_EQ(Points(), (std::vector<P>{{0, 0, 0}, {100, 100, 100}}));
}

// The selected axis is X2 on channel 1. Its table starts at 12 while the stroke starts at 0, so
// the check fails at the first point, and the verdict gives that place with three decimals.
TEST_F(SpindleMapEditorTest, AFailedCheckNamesTheReasonAndUnticksOnlyTheBox)
{
    Configure({kX, kX, kY});
    Put(1, {{12, 12, 12}, {100, 100, 100}});
    GetSpindleMapping(1).SetMappingEnabled(true);
    editor_.Open();
    editor_.SelectAxis(1);
    EXPECT_FALSE(editor_.CheckPassed());
    EXPECT_EQ(editor_.Verdict(), "Error: " + PitchStatusText(kPitchRange) + " at X2=12.000");
    // The editor's box and the table's own switch are separate: the failed check clears the first
    // and leaves the second on.
    EXPECT_FALSE(editor_.MappingBox());
    EXPECT_TRUE(GetSpindleMapping(1).IsMappingEnabled());
    // The points stay; the curves go.
    EXPECT_EQ(editor_.PointsX(), (std::vector<double>{12, 100}));
    // A curve without a table has nothing to draw, while the measured points above stay visible
    // for the correction.
    EXPECT_EQ(editor_.ForwardCurve().Table(), nullptr);
    EXPECT_EQ(editor_.BackwardCurve().Table(), nullptr);
}

TEST_F(SpindleMapEditorTest, EnableAllAxesWithoutAFittedTableLeavesEverySwitchOff)
{
    editor_.Open();
    // Replaced after opening, so the tables are in a state that no check has fitted.
    for (int channel = 0; channel < kPitchAxisCount; ++channel)
        GetSpindleMapping(channel) = SpindleMapping{};
    editor_.EnableAllAxes(true);
    for (int channel = 0; channel < kPitchAxisCount; ++channel)
        EXPECT_FALSE(GetSpindleMapping(channel).IsMappingEnabled()) << channel;
    // The box goes back as well, since it would otherwise claim a state that no channel has.
    EXPECT_FALSE(editor_.AllAxesBox());
}

TEST_F(SpindleMapEditorTest, TheChartFollowsTheTableAndItsCheck)
{
    Put(0, kGood);
    editor_.Open();
    EXPECT_TRUE(editor_.TakeFitRequest());
    // Taking the request also clears it, so the view is fitted once per request.
    EXPECT_FALSE(editor_.TakeFitRequest());
    EXPECT_FALSE(editor_.ColouredPens());
    // The stored table does have backlash, but with the view off the backward points are drawn on
    // the forward ones and need no colours of their own.
    EXPECT_EQ(editor_.ForwardY(), editor_.BackwardY());

    editor_.EnableBacklash(true);
    EXPECT_FALSE(editor_.TakeFitRequest()); // edits keep the zoom
    EXPECT_TRUE(editor_.ColouredPens());
    ASSERT_EQ(editor_.BackwardY().size(), 3u);
    // The chart shows deviations and not positions: at 50 the forward one is 50.02 - 50 = 0.02 and
    // the backward one 50.03 - 50 = 0.03. The tolerance absorbs the rounding of the subtraction.
    EXPECT_NEAR(editor_.ForwardY()[1], 0.02, 1e-12);
    EXPECT_NEAR(editor_.BackwardY()[1], 0.03, 1e-12);

    const PitchCurve& forward = editor_.ForwardCurve();
    const SpindleMapping& table = GetSpindleMapping(0);
    // The curve refers to the live table by address and holds no copy of it.
    ASSERT_EQ(forward.Table(), &table);
    EXPECT_TRUE(forward.Forward());
    EXPECT_FALSE(editor_.BackwardCurve().Forward());
    // A curve's value is the mapped position minus the nominal one, with the table's flag choosing
    // the direction.
    EXPECT_DOUBLE_EQ(forward.Value(30), table.Map(30, true) - 30);
    EXPECT_DOUBLE_EQ(editor_.BackwardCurve().Value(30), table.Map(30, false) - 30);
    EXPECT_EQ(forward.MinX(), 0);
    EXPECT_EQ(forward.MaxX(), 100);
    EXPECT_EQ(forward.MinY(), table.GetMinCorrection());
    EXPECT_EQ(forward.MaxY(), table.GetMaxCorrection());
    // The bounds come from the table's corrections, so the top lies above 0.02, the largest
    // forward deviation among the points.
    EXPECT_GT(forward.MaxY(), 0.02);

    // A curve without a table answers 0 throughout, so the chart may ask it before any table has
    // passed.
    PitchCurve none;
    EXPECT_EQ(none.Value(30), 0);
    EXPECT_EQ(none.MinX() + none.MaxX() + none.MinY() + none.MaxY(), 0);
}

// ---- CSV ----

TEST_F(SpindleMapEditorTest, ExportWritesTheFieldsOfTheBacklashView)
{
    // The row at 10 has a backlash of 0.013, so the two exports differ in more than the number of
    // fields.
    Put(0, {{-5, -4.9985, -4.9985}, {10, 10.002, 10.015}, {100, 100, 100}});
    editor_.Open();
    const auto out = dirs_.Root() / "out.csv";
    port_.exportPath = out.string();
    editor_.ExportCsv();
    // Two fields with the view off: the backward 10.015 is left out. Whole numbers keep one
    // decimal.
    EXPECT_EQ(TempConfigDir::Read(out), "-5.0;-4.9985\n10.0;10.002\n100.0;100.0\n");
    editor_.EnableBacklash(true);
    // Written to the same path again, so the second export has to replace the first one's content.
    editor_.ExportCsv();
    EXPECT_EQ(TempConfigDir::Read(out), "-5.0;-4.9985;-4.9985\n10.0;10.002;10.015\n100.0;100.0;100.0\n");
    EXPECT_TRUE(port_.messages.empty());
}

// The chooser asks before it replaces a file, but the program's own files (a parameter file, a
// macro, a link to one) are refused whatever the answer: they used to become the table's CSV.
TEST_F(SpindleMapEditorTest, ExportRefusesTheProgramsOwnFiles)
{
    Put(0, {{0, 0, 0}, {100, 100.01, 100.02}});
    editor_.Open();
    const auto toolTable = dirs_.Write("config/ToolTable.txt", "tool table");
    const auto macro = dirs_.Write("config/macros/M6.txt", "M0");
    const auto link = dirs_.Root() / "link.csv";
    // The link lies outside the configuration folder and has a harmless name; it can be refused
    // only by looking at the file it leads to.
    std::filesystem::create_symlink(toolTable, link);
    for (const std::filesystem::path& own : {toolTable, macro, link}) {
        port_.messages.clear();
        // Read before the export, so the comparison below catches a file that was changed in spite
        // of the message.
        const std::string before = TempConfigDir::Read(own).value_or("");
        port_.exportPath = own.string();
        editor_.ExportCsv();
        EXPECT_EQ(port_.messages, std::vector<std::string>{"Could not write " + own.string() +
                                                           "\nThe file is one of the program's own files."})
            << own;
        EXPECT_EQ(TempConfigDir::Read(own), before) << own;
    }
    // The link itself must survive too and not be replaced by a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(SpindleMapEditorTest, AnExportedTableImportsAsItWas)
{
    // The first forward value is one unit of the ninth decimal, the last one an export writes; a
    // coarser format would turn it into 0.
    const std::vector<P> points = {{0, 0.000000001, 0.012345678}, {50, 50.02, 50.03}, {100, 100.01, 100.02}};
    Put(0, points);
    editor_.Open();
    editor_.EnableBacklash(true);
    port_.exportPath = (dirs_.Root() / "t.csv").string();
    editor_.ExportCsv();
    // Switched off and the mapping on, so that the opposite state after the import can come only
    // from the import.
    editor_.EnableBacklash(false);
    GetSpindleMapping(0).SetMappingEnabled(true);
    Import(port_.exportPath);
    EXPECT_TRUE(editor_.BacklashView());
    EXPECT_EQ(editor_.Columns(), 4);
    ASSERT_EQ(Points().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Values pass through text with nine decimals, so they are compared to that precision and
        // not for equality.
        EXPECT_NEAR(Points()[i].forward, points[i].forward, 1e-9);
        EXPECT_NEAR(Points()[i].backward, points[i].backward, 1e-9);
    }
    EXPECT_FALSE(GetSpindleMapping(0).IsMappingEnabled());
    EXPECT_FALSE(GetSpindleMapping(0).IsBacklashEnabled()); // not fitted when switched
}

// The points are sorted by nominal position, and the backlash view is chosen by the values and not
// by the number of fields: the first case has three fields per line but no difference, so the view
// goes off. A third field that is no number, like "x", falls back to the forward position. In the
// last case "x;1" and ";" are counted as skipped, while the blank lines are not.
TEST_F(SpindleMapEditorTest, ImportReadsTheNumberLinesInNominalOrder)
{
    const struct {
        const char* text;
        std::vector<P> points;
        bool backlash;
        const char* notice; // "%" for the path
    } cases[] = {
        {"0;0;0\r\n50;50.01;50.01\r\n100;100;100\r\n",
         {{0, 0, 0}, {50, 50.01, 50.01}, {100, 100, 100}},
         false,
         ""},
        {"Nominal;Forward;Backward\n0;0;0.01\n50;50;50.01\n100;100;100\n",
         {{0, 0, 0.01}, {50, 50, 50.01}, {100, 100, 100}},
         true,
         "1 line of % holds no pair of numbers and was skipped."},
        {"100;100.01\n50;50\n0;0.01;x;7\n",
         {{0, 0.01, 0.01}, {50, 50, 50}, {100, 100.01, 100.01}},
         false,
         ""},
        {" 150 ; 150.5\n\t0\t;\t0 \r\n", {{0, 0, 0}, {150, 150.5, 150.5}}, false, ""},
        {"x;1\n\n  \n0;0\n;\n100;100\n",
         {{0, 0, 0}, {100, 100, 100}},
         false,
         "2 lines of % hold no pair of numbers and were skipped."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Put(0, kGood);
        editor_.Open();
        // Set to the opposite of the expected view, so the import has to change it in each case.
        editor_.EnableBacklash(!c.backlash);
        port_.messages.clear();
        const std::string path = File("in.csv", c.text);
        Import(path);
        EXPECT_EQ(Points(), c.points);
        EXPECT_EQ(editor_.BacklashView(), c.backlash);
        EXPECT_EQ(editor_.Columns(), c.backlash ? 4 : 2);
        std::string notice = c.notice;
        // The path is known only at run time, so it is put in place of the marker here.
        if (const std::size_t at = notice.find('%'); at != std::string::npos)
            notice.replace(at, 1, path);
        EXPECT_EQ(port_.messages,
                  notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{notice});
    }
}

// The import has to read and judge the whole file before it touches the table: in several cases
// good lines come before or after the bad one, and still no point may be taken over.
TEST_F(SpindleMapEditorTest, AFileWithoutATableChangesNothingAndSaysSo)
{
    std::string tooMany;
    // The bound is inclusive, which makes one line more than the limit.
    for (int i = 0; i <= SpindleMapEditor::kMaxCsvPoints; ++i)
        tooMany += std::to_string(i * 0.01) + ";" + std::to_string(i * 0.01) + "\n";
    // The binary case passes its length of 16 because the text contains a zero byte, at which a
    // plain literal would end after the first line. Line numbers in the messages count the title,
    // so the fourth line of "far-out.csv" is reported although it is the third with numbers. In
    // "beyond-writer.csv" the nominal position is within the stroke and just the backward one is
    // too large.
    const struct {
        std::string name, bytes, message;
    } cases[] = {
        {"empty.csv", "", "No pitch table found in %"},
        {"one.csv", "title\n5;5;5\n", "No pitch table found in %"},
        {"binary.csv", std::string("0;0\n\0\x01\x02\n100;100\n", 16), "No pitch table found in %"},
        {"huge-value.csv", "0;0\n-1e300;2\n100;100\n",
         "Line 2 of % holds a position far outside the axis stroke (0.0 to 100.0): -1e300;2\nThe table is "
         "unchanged."},
        {"beyond-writer.csv", "0;0\n100;100;5e9\n",
         "Line 2 of % holds a position far outside the axis stroke (0.0 to 100.0): 100;100;5e9\n"
         "The table is unchanged."},
        {"far-out.csv", "title\r\n0;0\r\n100;100\r\n300 ; 300\r\n",
         "Line 4 of % holds a position far outside the axis stroke (0.0 to 100.0): 300 ; 300\n"
         "The table is unchanged."},
        {"many.csv", tooMany, "% is too large for a pitch table (at most 10000 points)."},
        {"huge.csv", std::string(5 << 20, '1'), "% is too large for a pitch table (at most 10000 points)."},
        {"folder", "", "Could not read %"},
        {"missing.csv", "", "Could not read %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory and an absent path are the two unreadable cases; for the absent one nothing
        // is created.
        auto path = dirs_.Root() / c.name;
        if (c.name == "folder")
            std::filesystem::create_directory(path);
        else if (c.name != "missing.csv")
            path = File(c.name, c.bytes);
        Put(0, kGood);
        editor_.Open();
        // The view and the mapping are switched on, states that a successful import would have
        // changed for these files.
        editor_.EnableBacklash(true);
        GetSpindleMapping(0).SetMappingEnabled(true);
        port_.messages.clear();
        Import(path.string());
        EXPECT_EQ(Points(), kGood);
        EXPECT_TRUE(GetSpindleMapping(0).IsMappingEnabled());
        EXPECT_TRUE(editor_.BacklashView());
        std::string expected = c.message;
        expected.replace(expected.find('%'), 1, path.string());
        EXPECT_EQ(port_.messages, std::vector<std::string>{expected});
    }
}

TEST_F(SpindleMapEditorTest, AFailedExportNamesThePathAndLeavesNoFile)
{
    Put(0, kGood);
    editor_.Open();
    const auto folder = dirs_.Root() / "locked";
    std::filesystem::create_directory(folder);
    const auto out = folder / "out.csv";
    // The lambda returns the first message, or an empty text if the export reported nothing; the
    // check below first makes sure that there is an answer at all.
    const auto answer = InReadOnlyFolder(folder, [&] {
        port_.exportPath = out.string();
        editor_.ExportCsv();
        return port_.messages.empty() ? std::string() : port_.messages[0];
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, "Could not write " + out.string());
    EXPECT_FALSE(std::filesystem::exists(out));
    // Empty also means that no temporary file was left beside the target.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Reading takes the field off the front of the line together with its semicolon, even if it is no
// number. So "x" and the empty field both fail but make way for the 7, and the line ends up empty.
TEST(SpindleMapCsv, FieldsAreCutAtTheFirstSemicolon)
{
    std::string line = "1.5;x;;7";
    double value = 0;
    EXPECT_TRUE(SpindleMapEditor::ReadCsvField(line, value));
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(line, "x;;7");
    EXPECT_FALSE(SpindleMapEditor::ReadCsvField(line, value));
    EXPECT_FALSE(SpindleMapEditor::ReadCsvField(line, value));
    EXPECT_TRUE(SpindleMapEditor::ReadCsvField(line, value));
    EXPECT_EQ(line, "");
    std::string out;
    // Appending puts a semicolon between fields but none before the first, keeps at least one
    // decimal and rounds at the ninth, so 0.1234567894 loses its last digit.
    SpindleMapEditor::AppendCsvField(out, 10);
    SpindleMapEditor::AppendCsvField(out, -4.9985);
    SpindleMapEditor::AppendCsvField(out, 0.1234567894);
    EXPECT_EQ(out, "10.0;-4.9985;0.123456789");
}

} // namespace
} // namespace talvex::test
