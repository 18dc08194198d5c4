// The trajectory settings and "Tool Settings" on the process-wide settings and tool table in a
// private folder, the rights answered by a set: the drum sizes, the tool lines, what OK and
// Cancel store, the rights on the controls and the per-tool form.
#include "ui/setup/TrajectorySettings.h"

#include "machine/MachineStateFixture.h"

#include "core/MessageList.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace talvex::test {
namespace {

using T = TrajectorySettings;

// Runs the dialog's logic without a window. A case prepares the process-wide settings and tools,
// makes the settings object, edits it and ends it with Finish, whose argument is true for OK and
// false for Cancel.
class TrajectorySettingsTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        // The base prepares the shared state first; the values below are set on top of it.
        MachineStateFixture::SetUp();
        MachineSettings& s = GetMachineSettings();
        // The ceiling against which the cases type 30000 and 99999.
        s.MaxS = 24000;
        s.DefaultFeed = 800;
        s.TrajectTol = 0.05;
        s.ReplaceFby = 1000;
        s.ReplaceSby = 12000;
        s.DefaultRotDia = 100;
    }
    // Number and place are separate, so one tool number can be entered at two places.
    static void AddTool(int number, int place, const char* name, double f = 0, double s = 0)
    {
        ToolRecord tool;
        tool.number = number;
        tool.place = place;
        tool.name = name;
        tool.defaultF = f;
        tool.defaultS = s;
        GetToolTable().Put(tool);
    }
    static ToolRecord Tool(int number)
    {
        ToolRecord tool;
        // Passing -1 for the place finds the tool without naming where it sits. The check is an
        // EXPECT because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(GetToolTable().GetTool(tool, number, -1));
        return tool;
    }
    // Holds every right in the set and the nodes below them.
    static T Make(std::set<RightId> rights = {Rights::ActionTrajectory})
    {
        // The set is captured by value, since the settings object keeps asking after this function
        // has returned.
        T settings([rights](RightId right) {
            // Clears the lower digits pair by pair to reach the nodes above: 1020304 is looked up
            // as itself, 1020300, 1020000 and 1000000. Holding one of them grants the right.
            for (const RightId level : {1, 100, 10000, 1000000})
                if (rights.count(right - right % level) > 0)
                    return true;
            return false;
        });
        // Takes over the present settings and tools, so a case has to change those before it calls
        // Make.
        settings.Load();
        return settings;
    }
    static std::vector<std::string> Drum(const T& t)
    {
        return {t.Entry(T::kDiameter).text, t.Entry(T::kRadius).text, t.Entry(T::kCircumference).text};
    }
    // "Tool Settings" for a line confirmed with the flags and typed values.
    static void Confirm(T& t, std::size_t line, bool f, bool s, const char* feed, const char* speed)
    {
        // The form is filled from the line as the dialog does it, and the flags are then replaced
        // by those the user is meant to have ticked.
        ToolOverrideForm form;
        ASSERT_TRUE(t.MayEditTools());
        const T::ToolLine& l = t.Lines().at(line);
        form.SetTool(l.number, l.overrideF, l.overrideS);
        form.replaceF = f;
        form.replaceS = s;
        t.ConfirmTool(line, form, {feed, true}, {speed, true});
    }
};

// With a diameter d the radius is d / 2 and the circumference pi x d, so a circumference of 100
// gives 100 / pi = 31.830988618. The edited field keeps its text as typed, "100" and not "100.0";
// the other two are formatted anew.
TEST_F(TrajectorySettingsTest, TheDrumSizesFollowEachOther)
{
    struct Case {
        T::Field field;
        const char* typed;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {T::kDiameter, "100", {"100", "50.0", "314.159265359"}},
        {T::kRadius, "10", {"20.0", "10", "62.831853072"}},
        {T::kCircumference, "100", {"31.830988618", "15.915494309", "100"}},
        {T::kDiameter, "1e", {"1e", "5", "31.415926536"}}, // no number: the others stay
    };
    T t = Make();
    EXPECT_EQ(Drum(t), (std::vector<std::string>{"100.0", "50.0", "314.159265359"}));
    EXPECT_FALSE(t.IsChanged());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Gives the other fields a known state first: radius 5 means a circumference of
        // 31.415926536, which the unreadable diameter must leave alone.
        if (std::string(c.typed) == "1e")
            t.EditDrum(T::kRadius, "5");
        t.EditDrum(c.field, c.typed);
        EXPECT_EQ(Drum(t), c.shown);
    }
    EXPECT_TRUE(t.IsChanged());
}

// The text needs both the ticked box and a drum axis; with -1 there is none to name.
TEST_F(TrajectorySettingsTest, TheMappingTextFollowsTheBoxAndTheDrumAxis)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {-1, ""}, {0, "(Y is mapped to A)"}, {1, "(X is mapped to B)"}};
    for (const auto& [axis, text] : cases) {
        SCOPED_TRACE(axis);
        GetAxisParameters().DrumAxis = axis;
        GetAxisParameters().DrumEngraving = true;
        T t = Make();
        EXPECT_EQ(t.DrumAxisText(), text);
        // The start page follows the engraving switch alone, so it is 1 even without a drum axis.
        EXPECT_EQ(t.StartPage(), 1);
        EXPECT_FALSE(t.IsChanged());
        t.SetBox(T::kDrumActive, false);
        EXPECT_EQ(t.DrumAxisText(), "");
        EXPECT_TRUE(t.IsChanged());
    }
    GetAxisParameters().DrumEngraving = false;
    EXPECT_EQ(Make().StartPage(), 0);
}

TEST_F(TrajectorySettingsTest, OneLinePerToolWithItsOverrides)
{
    // Tool 1 is entered at two places but gets one line, built from the first entry.
    AddTool(1, 1, "drill", 100, 5000);
    AddTool(1, 2, "other drill", 200, 6000);
    AddTool(3, 4, "end mill", 1200.4, 18000);
    GetToolTable().SetOverrideS(3, true);
    GetToolTable().SetSkip(1, true);
    T t = Make();
    ASSERT_EQ(t.Lines().size(), 2u);
    // Both override slots keep the space before them when empty, hence the two trailing spaces
    // here and the double space before "S=" below.
    EXPECT_EQ(t.Lines()[0].text, "T1 drill  ");
    EXPECT_FALSE(t.Lines()[0].checked);
    EXPECT_EQ(t.Lines()[1].text, "T3 end mill  S=18000");
    EXPECT_TRUE(t.Lines()[1].checked);
    EXPECT_FALSE(t.BoxValue(T::kSelectAll));
    t.CheckLine(0, true); // a single line changes nothing else
    EXPECT_FALSE(t.IsChanged());
    EXPECT_FALSE(t.BoxValue(T::kSelectAll));

    ToolRecord tool = Tool(3);
    // No tool 5 is in the table, so the line must be built from the record and the flags passed
    // in. The feed of 1200.4 is shown without decimals.
    tool.number = 5;
    EXPECT_EQ(T::FormatToolLine(tool, true, true), "T5 end mill F=1200 S=18000");
    EXPECT_EQ(T::FormatToolLine(tool, false, true), "T5 end mill  S=18000");

    GetToolTable().Clear();
    T empty = Make();
    EXPECT_TRUE(empty.Lines().empty());
    // With no lines at all, none is unticked, and the box counts as ticked.
    EXPECT_TRUE(empty.BoxValue(T::kSelectAll));
}

TEST_F(TrajectorySettingsTest, ConfirmedToolValuesGoBackUnlessTheDialogEndsWithOk)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        GetToolTable().Clear();
        AddTool(2, 1, "cutter", 300, 9000);
        T t = Make();
        // Unticked first, so the tick found below must come from confirming the tool.
        t.CheckLine(0, false);
        Confirm(t, 0, true, false, "1200", "30000");
        // At once in the table, as the line shows it; the speed within "MaxS".
        EXPECT_EQ(Tool(2).defaultF, 1200);
        // The typed 30000 is limited to the maximum of 24000.
        EXPECT_EQ(Tool(2).defaultS, 24000);
        EXPECT_EQ(t.Lines()[0].text, "T2 cutter F=1200 ");
        EXPECT_TRUE(t.Lines()[0].checked);
        Confirm(t, 0, true, false, "1500", "0"); // the first values are the ones kept
        EXPECT_EQ(t.Finish(ok), "");
        EXPECT_EQ(Tool(2).defaultF, ok ? 1500 : 300);
        EXPECT_EQ(Tool(2).defaultS, ok ? 0 : 9000);
        // The override flag follows the same rule as the values: kept with OK, taken back with
        // Cancel.
        EXPECT_EQ(GetToolTable().GetOverrideF(2), ok);
        // Reads the file and not the table, because on Cancel the new feed must not have reached
        // the disk either.
        const std::string stored = OnDisk("ToolTable.txt");
        EXPECT_EQ(stored.find("1500") != std::string::npos, ok) << stored;
    }
}

TEST_F(TrajectorySettingsTest, OkStoresEveryControl)
{
    AddTool(1, 1, "drill");
    AddTool(2, 1, "mill");
    GetAxisParameters().DrumEngraving = false;
    T t = Make();
    t.SetField(T::kTolerance, "0.5", true);
    t.SetBox(T::kDefaultCv, true);
    t.SetField(T::kReplaceF, "0", true); // typed below the range: read as 1
    t.SetBox(T::kDoReplaceF, true);
    // Above the maximum speed, so it is stored as 24000.
    t.SetField(T::kReplaceS, "99999", true);
    t.SetBox(T::kDoReplaceS, true);
    // Choice 0 is the one that sets ReplacePerm, checked below.
    t.SetChoice(0);
    t.SetBox(T::kDrumActive, true);
    // The diameter is what gets stored, so a radius of 10 ends up as 20.
    t.EditDrum(T::kRadius, "10");
    t.CheckLine(1, false);
    EXPECT_EQ(t.Finish(true), "");
    const MachineSettings& s = GetMachineSettings();
    EXPECT_EQ(s.TrajectTol, 0.5);
    EXPECT_TRUE(s.DefaultCv);
    EXPECT_EQ(s.ReplaceFby, 1);
    EXPECT_EQ(s.ReplaceSby, 24000);
    EXPECT_TRUE(s.DoReplaceF && s.DoReplaceS && s.ReplacePerm);
    EXPECT_EQ(s.DefaultRotDia, 20);
    EXPECT_TRUE(GetAxisParameters().DrumEngraving);
    EXPECT_TRUE(GetToolTable().IsSkipped(2));
    EXPECT_FALSE(GetToolTable().IsSkipped(1));
    EXPECT_EQ(t.ToolChecks(), (std::vector<std::pair<int, bool>>{{1, true}, {2, false}}));
    const std::string parameters = OnDisk();
    EXPECT_NE(parameters.find("ReplaceFby=1.0"), std::string::npos) << parameters;
    EXPECT_NE(parameters.find("DrumEngraving=1"), std::string::npos);
    EXPECT_NE(OnDisk("ToolTable.txt").find("mill"), std::string::npos);
}

TEST_F(TrajectorySettingsTest, StoredValuesOutsideTheRangesAreKeptUntilEditedButTheDrumGetsASize)
{
    // Both values lie below what their fields accept, yet they are treated differently: the feed
    // was not edited and stays 0, the drum is raised to 0.2.
    GetMachineSettings().ReplaceFby = 0;
    GetMachineSettings().DefaultRotDia = 0;
    T t = Make();
    // A drum of no size would give no radius and circumference: it opens at the smallest.
    EXPECT_EQ(Drum(t), (std::vector<std::string>{"0.2", "0.1", "0.628318531"}));
    EXPECT_EQ(t.Finish(true), "");
    EXPECT_EQ(GetMachineSettings().ReplaceFby, 0);
    EXPECT_EQ(GetMachineSettings().DefaultRotDia, 0.2);
    // The radius and circumference of the largest diameter are never stored, so never refused.
    T large = Make();
    large.EditDrum(T::kDiameter, "10000");
    EXPECT_EQ(large.Entry(T::kCircumference).text, "31415.926535898");
    EXPECT_EQ(large.Finish(true), "");
    EXPECT_EQ(GetMachineSettings().DefaultRotDia, 10000);
}

TEST_F(TrajectorySettingsTest, CancelSwitchesTheReplacementsOffAndKeepsTheRest)
{
    AddTool(1, 1, "drill");
    MachineSettings& s = GetMachineSettings();
    // All three start on, so that Cancel has something to switch off.
    s.DoReplaceF = s.DoReplaceS = s.ReplacePerm = true;
    T t = Make();
    t.SetField(T::kTolerance, "0.5", true);
    t.SetField(T::kReplaceF, "50", true);
    t.SetBox(T::kDefaultCv, true);
    t.EditDrum(T::kDiameter, "40");
    t.SetBox(T::kSelectAll, false);
    EXPECT_TRUE(t.IsChanged());
    EXPECT_EQ(t.Finish(false), "");
    EXPECT_FALSE(s.DoReplaceF || s.DoReplaceS || s.ReplacePerm);
    EXPECT_EQ(s.TrajectTol, 0.05);
    EXPECT_EQ(s.ReplaceFby, 1000);
    EXPECT_FALSE(s.DefaultCv);
    EXPECT_EQ(s.DefaultRotDia, 100);
    EXPECT_FALSE(GetToolTable().IsSkipped(1));
    // The view shows what the table selects, not the unticked line.
    EXPECT_EQ(t.ToolChecks(), (std::vector<std::pair<int, bool>>{{1, true}}));
    // Cancel therefore writes the parameter file too, with the replacements off.
    EXPECT_NE(OnDisk().find("DoReplaceF=0"), std::string::npos) << OnDisk();
    // The tool table has not been written, as the unticked line was discarded.
    EXPECT_EQ(OnDisk("ToolTable.txt"), "");
}

TEST_F(TrajectorySettingsTest, AFailedWriteIsTold)
{
    std::filesystem::remove(dir_.Config() / "ParameterTable.txt");
    // A directory in place of the file makes the write fail without relying on permissions.
    std::filesystem::create_directory(dir_.Config() / "ParameterTable.txt");
    T t = Make();
    t.SetField(T::kTolerance, "0.5", true);
    MessageRing messages;
    RegisterMessageList(&messages);
    const std::string path = (dir_.Config() / "ParameterTable.txt").string();
    // Just the beginning is compared, because the system's reason follows it and differs between
    // platforms.
    EXPECT_EQ(t.Finish(true).rfind("Could not write Parameterfile.\n" + path + ": ", 0), 0u);
    ASSERT_EQ(messages.Count(), 1); // outlasts the box
    EXPECT_EQ(messages.LineAt(0).rfind(path + " could not be written: ", 0), 0u) << messages.LineAt(0);
    // The new value is in force in memory although it did not reach the disk.
    EXPECT_EQ(GetMachineSettings().TrajectTol, 0.5);
}

TEST_F(TrajectorySettingsTest, EachMissingRightDisablesItsOwnControls)
{
    AddTool(1, 1, "drill");
    // One narrow right alone, so the other controls must stay disabled.
    const T f = Make({Rights::ActionTrajectoryReplaceF});
    const T::Enabled& e = f.Enables();
    EXPECT_TRUE(e.replaceF);
    EXPECT_FALSE(e.cv || e.replaceS || e.drumActive || e.tools);
    EXPECT_FALSE(f.MayEditTools());

    // The node above the single rights opens the whole dialog.
    const T all = Make({Rights::ActionTrajectory});
    const T::Enabled& a = all.Enables();
    EXPECT_TRUE(a.cv && a.replaceF && a.replaceS && a.drumActive && a.tools);
    EXPECT_TRUE(all.MayEditTools());
    // The right to assign tools is enough by itself for editing a tool.
    EXPECT_TRUE(Make({Rights::ActionTrajectoryChangeToolAssign}).MayEditTools());
}

TEST_F(TrajectorySettingsTest, ToolSettingsShowTheToolOrItsDefaults)
{
    struct Case {
        double defaultF;
        const char* shown;
    };
    // A feed below 1 counts as not set and is replaced by the default feed of 800; exactly 1 is
    // still the tool's own. The tool's speed of 18000 is shown as it is.
    for (const Case& c : {Case{0, "800.0"}, Case{0.5, "800.0"}, Case{1, "1.0"}, Case{1250.25, "1250.25"}}) {
        SCOPED_TRACE(c.shown);
        AddTool(3, 1, "slot mill", c.defaultF, 18000);
        ToolOverrideForm form;
        form.SetTool(3, true, false);
        EXPECT_EQ(form.label, "T3 slot mill");
        EXPECT_EQ(form.feedText, c.shown);
        EXPECT_EQ(form.speedText, "18000.0");
        EXPECT_TRUE(form.replaceF);
        EXPECT_FALSE(form.replaceS);
    }
}

TEST_F(TrajectorySettingsTest, AToolMissingFromTheTableKeepsOnlyItsFlags)
{
    AddTool(4, 1, "tap", 100, 200);
    T t = Make({Rights::ActionTrajectoryChangeToolAssign});
    ToolOverrideForm form;
    // Removed after the lines were built, so the line still exists while its record is gone.
    GetToolTable().Remove(4, 1);
    form.SetTool(4, true, true);
    EXPECT_EQ(form.label, "Tool");
    EXPECT_EQ(form.feedText, "");
    EXPECT_EQ(form.speedText, "");
    // The flags passed in were both true, but without a record the form does not take them over.
    EXPECT_FALSE(form.replaceF);
    form.replaceF = true;
    t.ConfirmTool(0, form, {"", false}, {"", false});
    EXPECT_TRUE(t.Lines()[0].overrideF);
    // The line's flag is set, but its text stays, since there is no record to format it from.
    EXPECT_EQ(t.Lines()[0].text, "T4 tap  ");
    // Confirming must not put the removed tool back into the table.
    EXPECT_EQ(GetToolTable().Count(), 0);
}

} // namespace
} // namespace talvex::test
