// The "Variables" page's values without a window: the listed range and its descriptions, the
// selected row's edits, the save by change, and the keep-out limits with their travel defaults.
#include "ui/config/VariableSettings.h"

#include "core/ParaFile.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineStateFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace talvex::test {
namespace {

// Two kinds of state matter here: `view_` is new for each test, while the list mode behind
// `ShowAll()` is static and outlives every VariableSettings object.
class VariableSettingsTest : public MachineStateFixture {
protected:
    void TearDown() override
    {
        // The first test leaves the mode on. Without this reset a later test in the same process
        // would open with 900 rows, and a row computed as 973 - 951 would mean another variable.
        VariableSettings::ShowAll() = false;
        MachineStateFixture::TearDown();
    }
    // The variables written into "VariableTable.txt" by a save of `settings`.
    std::string Written(const VariableSettings& settings)
    {
        // The order matters: Save() moves the edits into `view_`, and only then is the table
        // written out and read back. Writing first would return the text from before the edit.
        settings.Save(view_);
        Parameters::WriteVariableFile(view_);
        return OnDisk("VariableTable.txt");
    }

    Parameters view_;
};

TEST_F(VariableSettingsTest, TheListShowsTheMacroParametersOrEveryGlobal)
{
    VariableSettings settings(view_);
    // Rows run without gaps, so 32 rows starting at #951 end at #982, and a row is the variable
    // number minus the first listed one. #950 lies just outside and gets the placeholder
    // description.
    ASSERT_EQ(settings.RowCount(), 32);
    EXPECT_EQ(settings.NumberText(0), "#951");
    EXPECT_EQ(VariableSettings::Description(951), "tool length probe lower Z-limit");
    EXPECT_EQ(VariableSettings::Description(970), "tool changer X aproach distance");
    EXPECT_EQ(VariableSettings::Description(982), "3D probe Z offset");
    EXPECT_EQ(VariableSettings::Description(950), "-");
    // Row 3 is #954 in this list but would be #103 in the full one, so switching the list has to
    // drop the selection.
    settings.Select(3);
    settings.SetShowAll(true);
    EXPECT_EQ(settings.RowCount(), 900);
    EXPECT_EQ(settings.NumberText(0), "#100");
    EXPECT_EQ(settings.Selected(), -1);
    EXPECT_TRUE(VariableSettings::ShowAll()) << "kept for the next opening";
}

TEST_F(VariableSettingsTest, TheSelectedRowTakesTheValueField)
{
    VariableSettings settings(view_);
    // Row 22 in the short list. The value must be stored before the selection moves on, because
    // StoreSelected() writes to whichever row is selected at that moment.
    settings.Select(973 - 951);
    settings.StoreSelected(8);
    settings.Select(974 - 951);
    EXPECT_EQ(settings.Value(973), 8);
    EXPECT_EQ(settings.ValueText(973 - 951), "8.0");
    // #974 was the last selected variable, so it is where the 5 would land if -1 did not clear the
    // selection.
    settings.Select(-1);
    settings.StoreSelected(5);
    EXPECT_EQ(settings.Value(974), 0) << "nothing is stored without a row";
}

TEST_F(VariableSettingsTest, SaveWritesTheChangedVariablesWhateverIsListed)
{
    view_.SetVar(960, 1.5);
    Parameters::WriteVariableFile(view_);
    const std::string before = OnDisk("VariableTable.txt");

    {
        VariableSettings::ShowAll() = true;
        VariableSettings settings(view_);
        EXPECT_EQ(Written(settings), before) << "a full-list save without an edit writes nothing";
    }
    VariableSettings settings(view_);
    // The static mode is still on from the block above, so this object opens with the full list
    // and #960 is row 860. In the short list it would be row 9.
    settings.Select(960 - 100);
    settings.StoreSelected(42);
    // The edit has to survive the change of list: the save compares variables, not the rows on
    // display, so 1.5 still becomes 42.
    settings.SetShowAll(false);
    const std::string after = Written(settings);
    EXPECT_NE(after.find("#960=42.0"), std::string::npos) << after;
    EXPECT_EQ(view_.GetVar(960), 42);
}

// Limits are numbered in pairs, lower before upper: 0 and 1 are X, 2 and 3 are Y. The mask holds
// one bit per limit with the same numbering.
class KeepoutAreaTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        // The travel differs per axis (X -10 to 500, Y -11 to 501, Z -12 to 502) and from the
        // stored limits 1 to 6, so a value taken from the wrong axis or source shows up.
        for (std::size_t a = 0; a < 3; ++a) {
            axes_.Axes[a].MinPosition = -10.0 - static_cast<double>(a);
            axes_.Axes[a].MaxPosition = 500.0 + static_cast<double>(a);
        }
        settings_.AtcKeepoutMin = {1, 2, 3};
        settings_.AtcKeepoutMax = {4, 5, 6};
    }
    // Collects what the six text fields would hold for `area`, as input for the calls that take
    // the operator's current entries.
    std::array<double, KeepoutArea::kLimits> Fields(const KeepoutArea& area) const
    {
        std::array<double, KeepoutArea::kLimits> fields{};
        for (int l = 0; l < KeepoutArea::kLimits; ++l)
            fields[static_cast<std::size_t>(l)] = area.Shown(l);
        return fields;
    }

    AxisParameters axes_;
    MachineSettings settings_;
};

TEST_F(KeepoutAreaTest, AnUntickedLimitShowsTheTravelAndGivesTheTypedValueBack)
{
    settings_.AtcKeepoutMask = 1;
    KeepoutArea area(settings_, axes_);
    EXPECT_EQ(area.Shown(0), 1);
    EXPECT_EQ(area.Shown(1), 500) << "unticked: the X travel maximum";
    EXPECT_EQ(area.SetTicked(0, true, 120), std::nullopt) << "a typed value stays as typed";
    // Unticking remembers the 120 handed in and returns the travel minimum for the field to show.
    // Ticking again returns that 120, not the -10 which the field held meanwhile.
    EXPECT_EQ(area.SetTicked(0, false, 120), -10.0);
    EXPECT_EQ(area.SetTicked(0, true, -10.0), 120.0);
}

TEST_F(KeepoutAreaTest, CrossedLimitsAreNeverActive)
{
    // 63 has all six bits set, so each limit starts ticked.
    settings_.AtcKeepoutMask = 63;
    KeepoutArea area(settings_, axes_);
    std::array<double, KeepoutArea::kLimits> fields = Fields(area);
    fields[2] = 50; // lower Y
    fields[3] = 10; // upper Y
    // Lower Y 50 above upper Y 10 refuses the activation and unticks just that pair; the X limits
    // keep their ticks.
    EXPECT_FALSE(area.Activate(true, fields));
    EXPECT_FALSE(area.Active());
    EXPECT_FALSE(area.Ticked(2));
    EXPECT_FALSE(area.Ticked(3));
    EXPECT_TRUE(area.Ticked(0));

    fields[2] = fields[3] = 10;
    // A new object is needed because the refused activation has already unticked the Y pair in
    // `area`.
    KeepoutArea equal(settings_, axes_);
    EXPECT_TRUE(equal.Activate(true, fields)) << "equal limits are a flat box";
    EXPECT_TRUE(equal.CheckBeforeSave(fields, axes_));
    fields[0] = 600; // lower X above upper X, entered after the activation
    // The fields can change after a successful activation, so the check runs again before saving.
    // 600 against the upper X of 4 switches the area off, and the store that follows records it as
    // off.
    EXPECT_FALSE(equal.CheckBeforeSave(fields, axes_));
    EXPECT_FALSE(equal.Active());
    EXPECT_FALSE(equal.Ticked(0));
    MachineSettings saved;
    equal.Store(saved, fields, axes_);
    EXPECT_FALSE(saved.AtcHasKeepout);
}

TEST_F(KeepoutAreaTest, SaveStoresTheMaskAndTheTravelOfTheSavedRecordsForUntickedLimits)
{
    settings_.AtcKeepoutMask = 63;
    KeepoutArea all(settings_, axes_);
    MachineSettings saved;
    all.Store(saved, Fields(all), axes_);
    EXPECT_EQ(saved.AtcKeepoutMask, 63);
    EXPECT_EQ(saved.AtcKeepoutMax.y, 5);

    settings_.AtcKeepoutMask = 0;
    settings_.AtcHasKeepout = true;
    KeepoutArea none(settings_, axes_);
    AxisParameters edited = axes_;
    // The area was built with a Z minimum of -12 and its field still shows that. Store() must take
    // the travel from the records passed to it, hence -99.
    edited.Axes[2].MinPosition = -99; // changed on "Axes Config" meanwhile
    none.Store(saved, Fields(none), edited);
    EXPECT_EQ(saved.AtcKeepoutMask, 0);
    EXPECT_EQ(saved.AtcKeepoutMin.z, -99);
    EXPECT_EQ(saved.AtcKeepoutMax.x, 500);
}

TEST_F(KeepoutAreaTest, AnInactiveAreaKeepsTheNumbersOfItsUntickedLimits)
{
    settings_.AtcHasKeepout = false;
    settings_.AtcKeepoutMask = 1; // lower X ticked
    KeepoutArea area(settings_, axes_);
    std::array<double, KeepoutArea::kLimits> fields = Fields(area);
    fields[0] = 7;
    area.SetTicked(2, true, fields[2]); // lower Y: typed, then unticked again
    area.SetTicked(2, false, 40);
    MachineSettings saved;
    area.Store(saved, fields, axes_);
    // Lower X is ticked and takes the typed 7. Lower Y is unticked but keeps the 40 it was last
    // given, and the other four keep their stored numbers.
    const double min[] = {7, 40, 3}, max[] = {4, 5, 6}; // max: not the travel the fields show
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(saved.AtcKeepoutMin.AtConst(axis), min[axis]) << axis;
        EXPECT_EQ(saved.AtcKeepoutMax.AtConst(axis), max[axis]) << axis;
    }
    EXPECT_EQ(saved.AtcKeepoutMask, 1);
}

} // namespace
} // namespace talvex::test
