// The Extras, Special, Safety and Maintenance pages of the configuration dialog as values, on the
// process-wide settings: which groups each machine kind lets the operator edit, how stored
// numbers open and what the controls store, the CV-mode acceleration's ceiling, the handlers'
// rules and the maintenance document that must be a PDF.
#include "machine/AxisConfig.h"
#include "machine/MachineStateFixture.h"
#include "ui/config/ConfigFields.h"
#include "ui/config/ConfigModel.h"
#include "ui/config/ExtrasSettings.h"
#include "ui/config/MaintenanceSettings.h"
#include "ui/config/SafetySettings.h"
#include "ui/config/SpecialSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvex::test {
namespace {

// The accessors return references to the process-wide objects, so what a test writes is what the
// load and store functions see. Within one test, values carry over from one step to the next
// unless they are set again.
class OptionPagesTest : public MachineStateFixture {
protected:
    MachineSettings& Settings() { return GetMachineSettings(); }
    AxisParameters& Axes() { return GetAxisParameters(); }
    void SetAccelerations(std::array<double, 3> work, std::array<double, 3> stop)
    {
        for (std::size_t i = 0; i < 3; ++i) {
            Axes().Axes[i].WorkAcceler = work[i];
            Axes().Axes[i].StopAcceler = stop[i];
        }
    }
};

// Stands in for the dialog's questions. It answers yes to each one and records only ShowMessage,
// as "caption: text". Notices are dropped, so an empty seen says nothing about them.
class MessageRecorder : public ConfigQuestionPort {
public:
    bool AskYesNo(const std::string&, const std::string&) override { return true; }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        seen.push_back(caption + ": " + text);
    }
    void ShowNotice(const std::string&, const std::string&) override {}
    void ShowDontAnoyNotice(const std::string&, const std::string&, int) override {}
    std::vector<std::string> seen;
};

TEST_F(OptionPagesTest, EachMachineKindEnablesItsSpecialGroups)
{
    // The numbers 7 and -1 are not among the machine kinds listed, and they must open no group at
    // all rather than fall back to the groups of some other kind.
    const struct {
        int kind;
        bool laser, drum, plasma, knife, wire;
    } kinds[] = {
        {kMillingMachine, false, true, false, false, false},
        {kLaserEngraver, true, true, false, false, false},
        {kVoicecoilEngraver, true, false, false, false, false},
        {kKnifeCutter, false, false, false, true, false},
        {kFoamCutter, false, false, false, false, true},
        {kPlasmaCutter, false, true, true, false, false},
        {kWaterjetCutter, false, false, false, false, false},
        {7, false, false, false, false, false},
        {-1, false, false, false, false, false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        for (bool thc : {false, true}) {
            // The THC flag may change only thcVolts, and only on a plasma cutter. Running each
            // kind with the flag off and on shows that the other groups ignore it.
            const SpecialEnables e = SpecialEnableState(k.kind, thc, -1);
            EXPECT_EQ(e.laser, k.laser);
            EXPECT_EQ(e.drum, k.drum);
            EXPECT_EQ(e.plasma, k.plasma);
            EXPECT_EQ(e.thcVolts, k.plasma && thc) << thc;
            EXPECT_EQ(e.knife, k.knife);
            EXPECT_EQ(e.wire, k.wire);
        }
    }
}

TEST_F(OptionPagesTest, DrumPositionsFollowTheTurningAxisWithinTheDrumGroup)
{
    // Drum axis 1 opens the X position and drum axis 0 the Y position, while -1 opens neither.
    // Outside the drum group both stay closed: a knife cutter with drum axis 1 still gets no X
    // position.
    const struct {
        int kind, drumAxis;
        bool x, y;
    } cases[] = {
        {kMillingMachine, 1, true, false},
        {kMillingMachine, 0, false, true},
        {kMillingMachine, -1, false, false},
        {kPlasmaCutter, 1, true, false},
        {kLaserEngraver, 0, false, true},
        {kKnifeCutter, 1, false, false},
        {7, 0, false, false},
    };
    for (const auto& c : cases) {
        const SpecialEnables e = SpecialEnableState(c.kind, false, c.drumAxis);
        EXPECT_EQ(e.drumPosX, c.x) << c.kind << " " << c.drumAxis;
        EXPECT_EQ(e.drumPosY, c.y) << c.kind << " " << c.drumAxis;
        // The group itself depends on the machine kind alone. A milling machine with drum axis -1
        // keeps it enabled, so the operator can still reach it.
        EXPECT_EQ(e.drum, c.kind == kMillingMachine || c.kind == kLaserEngraver || c.kind == kPlasmaCutter);
    }
}

TEST_F(OptionPagesTest, StoredSafetyNumbersOutsideTheirButtonsOpenAsTheFirstAndSaveItsNumber)
{
    // Each row holds the stored numbers, what the page shows for them, and what saving the
    // untouched page writes back. Door 7 has no button, so it opens as 0 and is saved as 0.
    const struct {
        int door, circuit, warn, homeAfterStop;
        int shownDoor, shownCircuit, shownWarn;
        bool ticked;
        int alwaysMode;
        int savedDoor, savedCircuit, savedWarn, savedHome;
    } cases[] = {
        {7, 2, 3, 0, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {1, 1, 1, 1, 1, 1, 1, true, 0, 1, 1, 1, 1},
        {3, 0, 2, 2, 3, 0, 2, true, 1, 3, 0, 2, 2},
        {-1, -1, -1, 5, 0, 0, 0, true, 1, 0, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "door " << c.door << " home " << c.homeAfterStop);
        Settings().SafetyDoorMode = c.door;
        Settings().RedundantCircuit = c.circuit;
        Settings().WarnHomeMode = c.warn;
        Settings().HomeAfterStop = c.homeAfterStop;
        const SafetyValues v = LoadSafetyValues(Settings(), Axes());
        EXPECT_EQ(v.door, c.shownDoor);
        EXPECT_EQ(v.circuit, c.shownCircuit);
        EXPECT_EQ(v.warnHome, c.shownWarn);
        // One stored number feeds two controls. 0 leaves the box clear, 1 ticks it with the first
        // button, and the other numbers tried tick it with the second. A stored 5 therefore opens
        // as ticked with mode 1 and is saved as 2.
        EXPECT_EQ(v.homeAfterStop, c.ticked);
        EXPECT_EQ(HomeAfterStopChoicesEnabled(v.homeAfterStop), c.ticked);
        EXPECT_EQ(v.homeAfterStopMode, c.alwaysMode);
        EXPECT_EQ(ReducedSpeedEnabled(v.door), c.shownDoor == kSlowJogDoor);
        // The loaded values are stored unchanged, so simply opening and saving the page replaces a
        // number that had no button.
        StoreSafetyValues(v, Settings(), Axes());
        EXPECT_EQ(Settings().SafetyDoorMode, c.savedDoor);
        EXPECT_EQ(Settings().RedundantCircuit, c.savedCircuit);
        EXPECT_EQ(Settings().WarnHomeMode, c.savedWarn);
        EXPECT_EQ(Settings().HomeAfterStop, c.savedHome);
    }
}

TEST_F(OptionPagesTest, SafetyButtonsStoreTheirNumbers)
{
    // The same values object serves the whole test. Fields changed in one block keep their last
    // setting in the following ones, and the final check depends on that.
    SafetyValues v = LoadSafetyValues(Settings(), Axes());
    // Re-homing: the box decides first, the buttons only while it is ticked.
    const struct {
        bool box;
        int mode, stored;
    } homing[] = {{false, 0, 0}, {false, 1, 0}, {true, 0, 1}, {true, 1, 2}};
    for (const auto& h : homing) {
        v.homeAfterStop = h.box;
        v.homeAfterStopMode = h.mode;
        StoreSafetyValues(v, Settings(), Axes());
        EXPECT_EQ(Settings().HomeAfterStop, h.stored) << h.box << " " << h.mode;
    }
    for (int warn = 0; warn <= 2; ++warn) {
        v.warnHome = warn;
        StoreSafetyValues(v, Settings(), Axes());
        EXPECT_EQ(Settings().WarnHomeMode, warn);
    }
    for (int door = 0; door <= 3; ++door) {
        v.door = door;
        StoreSafetyValues(v, Settings(), Axes());
        EXPECT_EQ(Settings().SafetyDoorMode, door);
    }
    v.circuit = 1;
    v.safeZLevel = 25;
    v.runFromRapid = true;
    StoreSafetyValues(v, Settings(), Axes());
    EXPECT_EQ(Settings().RedundantCircuit, 1);
    EXPECT_EQ(Axes().SafeZLevel, 25);
    EXPECT_TRUE(Axes().RunFromRapid);
    // "Enforce homing at power up" is never selected; were it, the stored warning would stay.
    v.warnHome = kEnforceHoming;
    StoreSafetyValues(v, Settings(), Axes());
    EXPECT_EQ(Settings().WarnHomeMode, 2);
}

TEST_F(OptionPagesTest, SlowJoggingFillsTheDefaultSpeedOnlyForNoPositiveSpeed)
{
    // Text that gives no positive number is replaced by the default, already formatted with one
    // decimal. A usable entry comes back exactly as typed, so "500" does not become "500.0".
    EXPECT_EQ(SlowJogReducedSpeed(""), "1000.0");
    EXPECT_EQ(SlowJogReducedSpeed("0"), "1000.0");
    EXPECT_EQ(SlowJogReducedSpeed("0.0"), "1000.0");
    EXPECT_EQ(SlowJogReducedSpeed("-3"), "1000.0");
    EXPECT_EQ(SlowJogReducedSpeed("abc"), "1000.0");
    EXPECT_EQ(SlowJogReducedSpeed("500"), "500");
    EXPECT_FALSE(ReducedSpeedEnabled(0));
    EXPECT_FALSE(ReducedSpeedEnabled(2));
    EXPECT_TRUE(ReducedSpeedEnabled(3));
}

TEST_F(OptionPagesTest, SpecialValuesOpenAndSaveThroughTheAxisCopy)
{
    Settings().TangentialMode = true;
    // 7 and 5 lie outside the entries these two choices offer, so both open as -1, meaning no
    // selection.
    Settings().ThcAutoMode = 7;
    Axes().DrumAxis = 5;
    Axes().DrumPos = {1, 2, 3};
    // The page edits this copy of the axis parameters, while the machine settings are written
    // directly. A store therefore changes Settings() at once but leaves Axes() alone.
    AxisParameters copy = Axes();
    SpecialValues v = LoadSpecialValues(Settings(), copy);
    EXPECT_EQ(v.tangentialMode, 1);
    EXPECT_EQ(v.drumAxis, -1);
    EXPECT_EQ(v.thcAutoMode, -1);
    EXPECT_EQ(v.drumPosZ, 3);
    v.drumPosX = 12.5;
    StoreSpecialValues(v, Settings(), copy);
    // The two -1 values are stored differently. For the drum axis, -1 is itself written and
    // replaces the 5, while for the THC mode it means "leave the stored number".
    EXPECT_EQ(copy.DrumAxis, -1);
    EXPECT_EQ(copy.DrumPos.x, 12.5);
    EXPECT_EQ(Axes().DrumPos.x, 1) << "only the copy is edited";
    EXPECT_EQ(Settings().ThcAutoMode, 7) << "no entry selected keeps the stored number";
    EXPECT_TRUE(Settings().TangentialMode);
    v.tangentialMode = 0;
    v.drumAxis = 1;
    StoreSpecialValues(v, Settings(), copy);
    EXPECT_FALSE(Settings().TangentialMode);
    EXPECT_EQ(copy.DrumAxis, 1);
}

TEST_F(OptionPagesTest, ThcValuesAreMendedBeforeTheyAreWritten)
{
    SpecialValues v = LoadSpecialValues(Settings(), Axes());
    v.thcMinVolt = 120;
    v.thcMaxVolt = 80;
    v.thcDivider = 0;
    v.thcJogSpeed = 0;
    StoreSpecialValues(v, Settings(), Axes());
    // The result is checked after both the store and Validate(). A maximum below the minimum is
    // raised to it, here from 80 to 120, and a divider or jog speed of 0 becomes 1.
    Settings().Validate();
    EXPECT_EQ(Settings().ThcMaxVolt, 120);
    EXPECT_EQ(Settings().ThcDivider, 1);
    EXPECT_EQ(Settings().ThcJogSpeed, 1);
}

TEST_F(OptionPagesTest, CvAccelerationIsHeldBelowTheSmallestStopAcceleration)
{
    // Unticked: the smallest work acceleration, itself cut to the smallest stop acceleration.
    SetAccelerations({800, 600, 700}, {3000, 4000, 5000});
    Settings().CvAccLimited = false;
    Settings().CvAcceler = 50;
    // The smallest work acceleration, 600, is below the smallest stop acceleration, 3000, so 600
    // is shown and the stored 50 is ignored. These values are kept and reused for the store checks
    // further down.
    ExtrasValues v = LoadExtrasValues(Settings());
    EXPECT_EQ(FieldText(v.cvAcceler), "600.0");
    // Now the smallest work acceleration is 7000, above the smallest stop acceleration, so the
    // field shows 3000.
    SetAccelerations({8000, 9000, 7000}, {3000, 4000, 5000});
    EXPECT_EQ(FieldText(LoadExtrasValues(Settings()).cvAcceler), "3000.0");
    // Ticked: the stored value, cut.
    Settings().CvAccLimited = true;
    Settings().CvAcceler = 5000;
    EXPECT_EQ(FieldText(LoadExtrasValues(Settings()).cvAcceler), "3000.0");
    Settings().CvAcceler = 2500;
    EXPECT_EQ(FieldText(LoadExtrasValues(Settings()).cvAcceler), "2500.0");
    // With stop accelerations of 0 the ceiling is 0 too. It is not taken to mean "no limit", so
    // the stored 2500 is shown as 0.0.
    SetAccelerations({8000, 9000, 7000}, {0, 0, 0});
    EXPECT_EQ(FieldText(LoadExtrasValues(Settings()).cvAcceler), "0.0");
    // The box's handler: above the limit the limit, otherwise the text stays as typed.
    SetAccelerations({8000, 9000, 7000}, {3000, 4000, 5000});
    EXPECT_EQ(CvAccelerationLimit(), 3000);
    EXPECT_EQ(CutCvAcceleration("5000", 3000), "3000.0");
    // Only a value above the limit is rewritten. One equal to it passes as typed, without gaining
    // a decimal, and "800.50" keeps its last zero.
    EXPECT_EQ(CutCvAcceleration("3000", 3000), "3000");
    EXPECT_EQ(CutCvAcceleration("800.50", 3000), "800.50");
    // Stored whatever the box shows once typed into; unticked and untouched the field shows the
    // work acceleration in its place and the stored number stays.
    v.cvAccLimited = false;
    v.cvAcceler = 600;
    StoreExtrasValues(v, Settings());
    // The 2500 was written while the box was ticked. Unticked and untyped, the 600 in the field is
    // only a display value, and storing it would lose the operator's number.
    EXPECT_EQ(Settings().CvAcceler, 2500);
    v.cvAccelerTyped = true;
    StoreExtrasValues(v, Settings());
    EXPECT_EQ(Settings().CvAcceler, 600);
    EXPECT_FALSE(Settings().CvAccLimited);
    v.cvAccLimited = true;
    v.cvAccelerTyped = false;
    v.cvAcceler = 700;
    // The value is written when the box is ticked or the field was typed into; either one is
    // enough. Here only the tick applies, and 700 is stored.
    StoreExtrasValues(v, Settings());
    EXPECT_EQ(Settings().CvAcceler, 700) << "ticked, the field shows what is stored";
}

TEST_F(OptionPagesTest, ExtrasNozzlesAndNumbersOpenAndSave)
{
    Settings().MistNozzles = 2;
    Settings().SpindleRamp = 1.5;
    ExtrasValues v = LoadExtrasValues(Settings());
    EXPECT_EQ(v.mistNozzles, 2);
    EXPECT_EQ(FieldText(v.spindleRamp), "1.5");
    EXPECT_EQ(FieldText(2), "2.0");
    // 9 matches no nozzle choice, so it opens as -1. Storing -1 leaves the setting alone, so
    // opening and saving the page does not lose the 9.
    Settings().MistNozzles = 9;
    EXPECT_EQ(LoadExtrasValues(Settings()).mistNozzles, -1);
    StoreExtrasValues(LoadExtrasValues(Settings()), Settings());
    EXPECT_EQ(Settings().MistNozzles, 9);
    v.mistNozzles = 1;
    v.invertPwm = true;
    v.sCurveRate = 50;
    // These values were loaded while the setting was 2. Picking a real entry, here 1, does
    // overwrite the 9.
    StoreExtrasValues(v, Settings());
    EXPECT_EQ(Settings().MistNozzles, 1);
    EXPECT_TRUE(Settings().InvertPwm);
    EXPECT_EQ(Settings().SCurveRate, 50);
}

TEST_F(OptionPagesTest, MaintenanceBoxesFollowTheValuesAndClearBoxesStoreNothing)
{
    Settings().MaintOpHours = 250;
    Settings().MaintTotDays = 0;
    Settings().LubeOpMins = -5;
    Settings().LubeDistM = 0.5;
    Settings().MaintPdfName = "service.pdf";
    Settings().LubePulsSecs = 2;
    MaintenanceValues v = LoadMaintenanceValues(Settings());
    // A box opens ticked only for a positive interval, so 0 and -5 leave theirs clear while 0.5
    // ticks its own. The array order is operating hours, total days, lube operating minutes, lube
    // total minutes and lube distance, and interval uses the same order.
    EXPECT_EQ(v.armed, (std::array<bool, kIntervalCount>{true, false, false, false, true}));
    EXPECT_TRUE(v.showDocument);
    // Ticks and numbers are set to disagree on purpose. 250 with a clear box is stored as 0, 60
    // with a ticked box stays 60, and a ticked box with 0 still stores 0.
    v.armed = {false, false, true, true, false};
    v.interval = {250, 30, 60, 0, 0.5};
    v.showDocument = false;
    StoreMaintenanceValues(v, Settings());
    EXPECT_EQ(Settings().MaintOpHours, 0);
    EXPECT_EQ(Settings().MaintTotDays, 0);
    EXPECT_EQ(Settings().LubeOpMins, 60);
    EXPECT_EQ(Settings().LubeTotMins, 0);
    EXPECT_EQ(Settings().LubeDistM, 0);
    // Clearing the document box stores an empty name, and an empty name opens with the box clear,
    // so the choice survives a reload.
    EXPECT_EQ(Settings().MaintPdfName, "");
    EXPECT_EQ(Settings().LubePulsSecs, 2) << "the pulse has no box";
    Settings().MaintPdfName = "";
    EXPECT_FALSE(LoadMaintenanceValues(Settings()).showDocument);
}

TEST_F(OptionPagesTest, EnterTicksAnIntervalByItsText)
{
    // The box follows the number in the text: a positive one ticks it, while zero, empty or
    // unreadable text does not. The document box needs a name that is not empty.
    EXPECT_TRUE(IntervalArmed("12.5"));
    EXPECT_TRUE(IntervalArmed("250"));
    EXPECT_FALSE(IntervalArmed("0"));
    EXPECT_FALSE(IntervalArmed(""));
    EXPECT_FALSE(IntervalArmed("abc"));
    EXPECT_TRUE(DocumentArmed("service.pdf"));
    EXPECT_FALSE(DocumentArmed(""));
}

TEST_F(OptionPagesTest, OnlyAPdfIsStoredAsTheMaintenanceDocument)
{
    // The ending is compared without regard to case and must include the dot, so "pdf" alone
    // fails. Only the end of the name counts, which rejects "manual.pdf.sh". With the box clear
    // the name is not checked, because an empty one is stored instead.
    const struct {
        bool ticked;
        const char* name;
        bool accepted;
        const char* stored;
        bool display;
    } cases[] = {
        {true, "service.PDF", true, "service.PDF", true},
        {true, "/opt/docs/Care.pdf", true, "/opt/docs/Care.pdf", true},
        {true, "run.sh", false, "", false},
        {true, "pdf", false, "", false},
        {true, "manual.pdf.sh", false, "", false},
        {false, "run.sh", true, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an old document with display switched on lets the unticked case prove that
        // the store clears both settings.
        Settings().MaintPdfName = "old.pdf";
        Settings().MaintDsiplayPdf = true;
        MaintenanceValues v = LoadMaintenanceValues(Settings());
        v.showDocument = c.ticked;
        v.document = c.name;
        MessageRecorder questions;
        // The check comes before the store and decides whether the store may run. A rejected name
        // gives exactly one message and ends the case without storing, while an accepted one gives
        // no message.
        EXPECT_EQ(MaintenanceCanSave(v, questions), c.accepted);
        if (!c.accepted) {
            ASSERT_EQ(questions.seen.size(), 1u);
            EXPECT_EQ(questions.seen[0],
                      "Maintenance: The maintenance instructions must be a PDF file: its name "
                      "has to end in \".pdf\".");
            continue;
        }
        EXPECT_TRUE(questions.seen.empty());
        StoreMaintenanceValues(v, Settings());
        EXPECT_EQ(Settings().MaintPdfName, c.stored);
        EXPECT_EQ(Settings().MaintDsiplayPdf, c.display);
    }
}

} // namespace
} // namespace talvex::test
