/*
 * Checks the axis parameter record: validation, the jog lists, and loading and saving of both the
 * parameters and the work offsets. Load reads the axis records, validates them and then reads the
 * general values, and Save validates again before it writes. LoadOffsets comes later because it
 * needs the axis map to know which axes are in use and the travel limits to clamp the park
 * position. The machine kind comes from the process-wide settings, so these have to be loaded
 * first.
 */
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "ParaFileFixture.h"
#include "support/AxisLetterCodes.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace talvex {
namespace {

using namespace test::letters;

class AxisParametersTest : public test::ParaFileFixture {
protected:
    // Load validates for the kind in the process-wide settings, so each test starts from a known
    // one.
    void SetUp() override { GetMachineSettings().MachineType = kMillingMachine; }
    // The process-wide objects go back to their defaults, so nothing a test loads into them
    // reaches the next one.
    void TearDown() override
    {
        GetMachineSettings() = MachineSettings{};
        GetAxisParameters() = AxisParameters{};
        GetAxisMap() = AxisMap{};
    }
    static std::vector<std::string> Keys(const ParaFile& file)
    {
        std::vector<std::string> keys;
        // A line without an equals sign is kept whole, since substr with npos takes everything.
        for (std::size_t i = 0; i < file.GetLineCount(); ++i)
            keys.push_back(file.GetLine(i).substr(0, file.GetLine(i).find('=')));
        return keys;
    }
    AxisMap MapOf(const ChannelLetters& letters, const AxisParameters& axes)
    {
        AxisMap map;
        map.Build(letters, kMillingMachine, axes);
        return map;
    }
};

TEST_F(AxisParametersTest, ValidationClampsInOrder)
{
    struct Case {
        const char* what;
        AxisRecord in;
        AxisRecord out;
    };
    // The work acceleration comes before the stop deceleration here, the reverse of their order in
    // the saved file.
    auto rec = [](double res, double maxVel, double refVel, double work, double stop, double min, double max,
                  double home) {
        AxisRecord r;
        r.Resolution = res;
        r.MaxVelocity = maxVel;
        r.RefVelocity = refVel;
        r.WorkAcceler = work;
        r.StopAcceler = stop;
        r.MinPosition = min;
        r.MaxPosition = max;
        r.HomePosition = home;
        return r;
    };
    // Each limit works on the values already corrected before it. All zeros first give a velocity
    // of 0.1, which then lifts both accelerations to 0.1. With min 50 and max 10, max is raised to
    // 50, and home 20 then has only 50 left to go to.
    const Case cases[] = {
        {"all zero", rec(0, 0, 0, 0, 0, 0, 0, 0), rec(1, 0.1, 0.01, 0.1, 0.1, 0, 0, 0)},
        {"valid stays", rec(400, 100, 10, 500, 900, -5, 300, 0), rec(400, 100, 10, 500, 900, -5, 300, 0)},
        {"work below velocity", rec(400, 5000, 10, 100, 0, 0, 1, 0), rec(400, 5000, 10, 5000, 5000, 0, 1, 0)},
        // The raised work acceleration then lifts the stop deceleration.
        {"stop follows work", rec(1, 200, 1, 150, 180, 0, 1, 0), rec(1, 200, 1, 200, 200, 0, 1, 0)},
        {"max below min", rec(1, 1, 1, 1, 1, 50, 10, 20), rec(1, 1, 1, 1, 1, 50, 50, 50)},
        {"home above max", rec(1, 1, 1, 1, 1, 0, 100, 120), rec(1, 1, 1, 1, 1, 0, 100, 100)},
        {"home below min", rec(1, 1, 1, 1, 1, -10, 100, -20), rec(1, 1, 1, 1, 1, -10, 100, -10)},
        {"just at the limits", rec(1, 0.1, 0.01, 0.1, 0.1, 0, 0, 0), rec(1, 0.1, 0.01, 0.1, 0.1, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        AxisParameters p;
        p.Axes[3] = c.in;
        p.Validate(kMillingMachine);
        const AxisRecord& r = p.Axes[3];
        EXPECT_EQ(r.Resolution, c.out.Resolution) << c.what;
        EXPECT_EQ(r.MaxVelocity, c.out.MaxVelocity) << c.what;
        EXPECT_EQ(r.RefVelocity, c.out.RefVelocity) << c.what;
        EXPECT_EQ(r.WorkAcceler, c.out.WorkAcceler) << c.what;
        EXPECT_EQ(r.StopAcceler, c.out.StopAcceler) << c.what;
        EXPECT_EQ(r.MinPosition, c.out.MinPosition) << c.what;
        EXPECT_EQ(r.MaxPosition, c.out.MaxPosition) << c.what;
        EXPECT_EQ(r.HomePosition, c.out.HomePosition) << c.what;
    }
}

TEST_F(AxisParametersTest, DerivedValuesAndJogDefaults)
{
    AxisParameters p;
    p.Axes[0].MaxVelocity = 100;
    p.Axes[1].MaxVelocity = 120;
    p.Axes[5].MaxVelocity = 720; // C
    p.Axes[0].Resolution = 200;
    p.Axes[2].Resolution = 1600;
    p.JogSpeed = {0, -5, 0, 300, 0};
    p.JogStep = {0, 0.1, -1, 0, 0};
    p.Validate(kMillingMachine);
    EXPECT_EQ(p.PathFeedMin, 0.01);
    // The fastest axis sets the maximum, here C with 720.
    EXPECT_EQ(p.PathFeedMax, 720.0);
    // Half a step of the axis with the finest resolution, 1600 steps to the unit.
    EXPECT_EQ(p.PositionTolerance, 0.5 / 1600);
    // An empty first slot gets a default, 100 for speeds and 1 for steps. A negative value in a
    // later slot becomes 0, which marks the slot as empty.
    EXPECT_EQ(p.JogSpeed, (std::array<double, 5>{100, 0, 0, 300, 0}));
    EXPECT_EQ(p.JogStep, (std::array<double, 5>{1, 0.1, 0, 0, 0}));
    EXPECT_EQ(p.WheelAccFactor, 50.0);

    // Axis 5 is left out on a knife cutter, so the maximum falls to the 120 of axis 1.
    p.Validate(kKnifeCutter); // the blade axis does not count
    EXPECT_EQ(p.PathFeedMax, 120.0);

    AxisParameters fine;
    fine.Axes[0].Resolution = 0.25; // raised to 1, so the tolerance is at most half a unit
    fine.Validate(kMillingMachine);
    EXPECT_EQ(fine.PositionTolerance, 0.5);
    EXPECT_EQ(fine.Axes[4].DefaultInchingVelocity(), 0.001);
}

TEST_F(AxisParametersTest, HomingOrders)
{
    AxisParameters p;
    struct Case {
        int order;
        std::vector<int> steps;
    };
    // Each list gives the axis homed at step 0, 1, 2 and so on. Every order holds all nine axes
    // once, so none is left out or homed twice. Orders 0 and 4 give the same sequence.
    for (const Case& c : {Case{0, {2, 8, 0, 1, 3, 4, 5, 6, 7}}, {1, {2, 8, 1, 0, 3, 4, 5, 6, 7}},
                          {2, {2, 8, 3, 4, 5, 0, 1, 6, 7}}, {3, {0, 1, 3, 4, 5, 2, 6, 7, 8}},
                          {4, {2, 8, 0, 1, 3, 4, 5, 6, 7}}, {5, {0, 2, 8, 1, 3, 4, 5, 6, 7}},
                          {6, {0, 1, 2, 3, 4, 5, 6, 7, 8}}}) {
        p.HomingOrder = c.order;
        std::vector<int> steps;
        for (int s = 0; s < 9; ++s)
            steps.push_back(p.MapAxis(s));
        EXPECT_EQ(steps, c.steps) << c.order;
    }
}

TEST_F(AxisParametersTest, LoadValidatesTheRecordsButNotWhatFollows)
{
    // Min 10 lifts the maximum from -5 to 10, and home 30 is then pulled down to 10. On axis 3 the
    // work acceleration rises from 100 to the velocity of 5000.
    auto file = FileWith("MinPosition_00=10\nMaxPosition_00=-5\nHomePosition_00=30\n"
                         "MaxVelocity_03=5000\nWorkAcceler_03=100\n"
                         "JogSpeed_00=0\nJogStep_00=-2\nWheelAccFactor=0\n");
    AxisParameters p;
    p.Load(*file);
    EXPECT_EQ(p.Axes[0].MaxPosition, 10.0);
    EXPECT_EQ(p.Axes[0].HomePosition, 10.0);
    EXPECT_EQ(p.Axes[3].WorkAcceler, 5000.0);
    EXPECT_EQ(p.PathFeedMax, 5000.0);
    EXPECT_EQ(p.JogSpeed[0], 0.0); // read after validation
    EXPECT_EQ(p.JogStep[0], 0.0);  // no step: dropped from the list
    EXPECT_EQ(p.WheelAccFactor, 0.0);
    auto out = FileWith("", "out.txt");
    // Save validates the object itself and not a copy, so p holds the defaults afterwards.
    p.Save(*out);
    EXPECT_EQ(p.JogSpeed[0], 100.0);
    EXPECT_EQ(p.JogStep[0], 1.0);
    EXPECT_EQ(p.WheelAccFactor, 50.0);
}

// The handwheel page offers 5 to 100 %: a stored factor beyond is read as the nearest end and
// written back so.
TEST_F(AxisParametersTest, WheelAccFactorIsClampedWhenRead)
{
    // Zero passes through reading untouched and becomes 50 only on saving. The text nan is not
    // accepted as a number, so the default of 50 stays.
    const struct {
        const char* stored;
        double read;
    } cases[] = {{"1e308", 100}, {"150", 100}, {"37", 37}, {"2", 5}, {"-40", 5}, {"nan", 50}, {"0", 0}};
    for (const auto& c : cases) {
        auto file = FileWith(std::string("WheelAccFactor=") + c.stored + "\n");
        AxisParameters p;
        p.Load(*file);
        EXPECT_EQ(p.WheelAccFactor, c.read) << c.stored;
        auto out = FileWith("", "out.txt");
        p.Save(*out);
        double saved = 0;
        ASSERT_TRUE(out->GetDouble("WheelAccFactor", saved));
        // Clamped values have to reach the file too; only a stored 0 is written differently from
        // how it was read.
        EXPECT_EQ(saved, c.read == 0 ? 50 : c.read) << c.stored;
    }
}

TEST_F(AxisParametersTest, StoredJogListsAreReadIntoOrderWithTheirPositions)
{
    // Descending, a value twice, and an unreadable speed that would leave a gap.
    auto file = FileWith("JogSpeed_00=6000\nJogSpeed_01=nan\nJogSpeed_02=300\nJogSpeed_03=6000\n"
                         "JogSpeed_04=60\nJogStep_00=10\nJogStep_01=1\nJogStep_02=0.1\nJogStep_03=0.01\n"
                         "JogStep_04=0\nJogRapid=1\n"
                         "JogFastLin=0\nJogSlowLin=3\nJogFastRot=2\nJogSlowRot=1\n"
                         "WheelLinSpeed1=4\nWheelLinSpeed2=-1\nWheelLinSpeed2v=12.5\nWheelRotSpeed1=5\n"
                         "WheelLinStep1=0\nWheelLinStep2=3\n");
    AxisParameters p;
    // Load returns how the slots were rearranged, and Moved tells whether any position changed.
    EXPECT_TRUE(p.Load(*file).Moved());
    // The unreadable slot is dropped, the two 6000 become one and the rest is sorted upwards. The
    // freed slots at the end are 0.
    EXPECT_EQ(p.JogSpeed, (std::array<double, 5>{60, 300, 6000, 0, 0}));
    EXPECT_EQ(p.JogStep, (std::array<double, 5>{0.01, 0.1, 1, 10, 0}));
    // Positions name the stored slots: 6000 nan 300 6000 60, then "rapid".
    EXPECT_EQ(p.JogFastLin, 2);            // 6000
    EXPECT_EQ(p.JogSlowLin, 2);            // the second 6000
    EXPECT_EQ(p.JogFastRot, 1);            // 300
    EXPECT_EQ(p.JogSlowRot, 1);            // nan between 6000 and 300: the smaller
    EXPECT_EQ(p.WheelLinSpeed1.choice, 0); // 60
    // Position 5, one past the five slots, means rapid. Rapid follows directly behind the kept
    // values, so with three of them it is 3.
    EXPECT_EQ(p.WheelRotSpeed1.choice, 3); // "rapid"
    // -1 selects no list entry but the wheel's own value, read from the key ending in v. It must
    // come through the sorting unchanged.
    EXPECT_EQ(p.WheelLinSpeed2.choice, -1);
    EXPECT_EQ(p.WheelLinSpeed2.value, 12.5);
    EXPECT_EQ(p.WheelLinStep1.choice, 3); // 10
    EXPECT_EQ(p.WheelLinStep2.choice, 0); // 0.01

    // Here the lists are changed in memory, without a file. Not-a-number, negative and infinite
    // values are all dropped, which leaves 100 and 50.
    p.JogSpeed = {100, std::nan(""), -1, HUGE_VAL, 50};
    p.JogFastLin = 4; // 50
    p.JogSlowLin = 3; // the nearest kept is 50
    p.OrderJogLists();
    EXPECT_EQ(p.JogSpeed, (std::array<double, 5>{50, 100, 0, 0, 0}));
    EXPECT_EQ(p.JogFastLin, 0);
    EXPECT_EQ(p.JogSlowLin, 0);

    // Lists in order without gaps move nothing; a gap closed moves the slots after it.
    p.JogSpeed = {100, 300, 400, 0, 0};
    p.JogStep = {1, 10, 0, 0, 0};
    EXPECT_FALSE(p.OrderJogLists().Moved());
    p.JogSpeed = {100, 0, 300, 400, 0};
    // Slot 3 holds 400. When the empty slot 1 closes, 400 moves to position 2 and the choice has
    // to follow it.
    p.JogFastLin = 3;
    EXPECT_TRUE(p.OrderJogLists().Moved());
    EXPECT_EQ(p.JogFastLin, 2);
}

// A list with a hole: every choice behind the hole keeps the value of its slot.
TEST_F(AxisParametersTest, JogChoicesBehindAHoleKeepTheirValues)
{
    // The slots hold 3000, 60, an unreadable one, 1000 and 300, so sorting and closing the hole
    // both move the choices.
    auto file = FileWith("JogSpeed_00=3000.0\nJogSpeed_01=60.0\nJogSpeed_02=nan\nJogSpeed_03=1000.0\n"
                         "JogSpeed_04=300.0\nJogStep_00=0.1\nJogStep_01=0\nJogStep_02=1\nJogStep_03=-1\n"
                         "JogStep_04=0\nJogRapid=1\n"
                         "JogFastLin=0\nJogSlowLin=4\nJogFastRot=3\nJogSlowRot=1\n"
                         "WheelLinSpeed1=4\nWheelLinSpeed2=2\nWheelRotSpeed1=5\nWheelRotSpeed2=3\n"
                         "WheelLinStep1=2\nWheelLinStep2=1\nWheelRotStep1=3\nWheelRotStep2=0\n");
    AxisParameters p;
    // The result is kept so that positions held outside the record can be carried over in the same
    // way.
    const JogListOrder order = p.Load(*file);
    EXPECT_EQ(p.JogSpeed, (std::array<double, 5>{60, 300, 1000, 3000, 0}));
    EXPECT_EQ(p.JogStep, (std::array<double, 5>{0.1, 1, 0, 0, 0}));
    EXPECT_EQ((std::array<int, 4>{p.JogFastLin, p.JogSlowLin, p.JogFastRot, p.JogSlowRot}),
              (std::array<int, 4>{3, 1, 2, 0})); // 3000, 300, 1000, 60
    // The dropped slot goes to the nearer of 60 and 1000 (a tie: the smaller), "rapid" stays last.
    EXPECT_EQ((std::array<int, 4>{p.WheelLinSpeed1.choice, p.WheelLinSpeed2.choice, p.WheelRotSpeed1.choice,
                                  p.WheelRotSpeed2.choice}),
              (std::array<int, 4>{1, 0, 4, 2}));
    EXPECT_EQ((std::array<int, 4>{p.WheelLinStep1.choice, p.WheelLinStep2.choice, p.WheelRotStep1.choice,
                                  p.WheelRotStep2.choice}),
              (std::array<int, 4>{1, 0, 1, 0})); // 1, the gap between 0.1 and 1, -1 after 1, 0.1
    // -1 is no list position and stays. Four speeds are left, so rapid is now 4 and what came
    // behind it as 6 is 5. Step slot 4 was empty and maps to 2, just behind the two kept steps.
    EXPECT_EQ(order.SpeedPosition(-1), -1);
    EXPECT_EQ(order.SpeedPosition(6), 5);
    EXPECT_EQ(order.StepPosition(4), 2);
}

TEST_F(AxisParametersTest, KnifeCutterKindComesFromTheSettings)
{
    GetMachineSettings().MachineType = kKnifeCutter;
    // The 900 on axis 5 belongs to the blade and must not raise the path feed above the 100 of X.
    auto file = FileWith("MaxVelocity_00=100\nMaxVelocity_05=900\n");
    AxisParameters p;
    p.Load(*file);
    EXPECT_EQ(p.PathFeedMax, 100.0);
}

TEST_F(AxisParametersTest, SaveWritesTheKeysInOrderAndLoadsBackTheSame)
{
    AxisParameters p;
    // Every axis gets its own values, so that a mixed-up index shows. They also pass validation
    // unchanged, for example home a between -10 - a and 300 + a; otherwise Save would alter them
    // before writing.
    for (int a = 0; a < 9; ++a) {
        AxisRecord& r = p.Axes[a];
        r.Resolution = 100 + a;
        r.MaxVelocity = 50 + a;
        r.RefVelocity = 5 + a;
        r.RefInching = 0.5 * a;
        r.WorkAcceler = 500 + a;
        r.StopAcceler = 1000 + a;
        r.MaxJumpVel = 0.25 * a;
        r.MinPosition = -10 - a;
        r.MaxPosition = 300 + a;
        r.HomePosition = a;
        r.RefOffset = 0.125 * a;
        r.SlaveOffset = -0.5 * a;
        r.RefTolerance = 0.01 * a;
        r.Backlash = 0.002 * a;
        // The flags follow different patterns over the axes, so two swapped keys would show.
        r.DisplayAxis = a % 2 == 0;
        r.HandwheelAxis = a % 3 == 0;
        r.DirInverted = a == 4;
        r.SlaveInverted = a == 1;
        r.HomeExclude = a == 8;
        r.HomeSwitchMode = a % 4;
        r.SignalType = a % 2;
    }
    p.HomingOrder = 5;
    p.AbsEncType = 2;
    p.OrientXY = 3;
    p.DisplayPrecision = 4;
    p.AxisConfig = 2;
    p.GantryConfig = 1;
    // Both lists are already in ascending order, so loading them does not move the choices set
    // below.
    p.JogSpeed = {1, 10, 100, 500, 1000};
    p.JogStep = {0.001, 0.01, 0.1, 1, 10};
    p.JogRapid = true;
    p.SafeZLevel = 25;
    p.RunFromRapid = true;
    p.BacklashEna = 1;
    p.JogFastLin = 1;
    p.JogSlowRot = 3;
    p.DrumAxis = 4;
    p.DrumPos = {1, 2, 3};
    p.DrumEngraving = true;
    p.GantryHomeMode = true;
    // Choice and own value are stored under separate keys, so 1500 has to survive although list
    // entry 2 is selected.
    p.WheelLinSpeed1 = {2, 1500};
    p.WheelRotStep2 = {1, 0.5};
    p.WheelVelMode = true;
    p.WheelHideIo = true;
    p.WheelAccFactor = 70;
    p.WheelFilterTime = 40;
    // A single entry off the diagonal makes a small skew, enough to show whether the geometry
    // matrix is stored and read back in place.
    Matrix3x3 skew;
    skew.SetEntry(1, 0.0005);
    PlaneToMachine(p.GeometryLevel, skew);

    auto file = FileWith("");
    p.Save(*file);
    const std::vector<std::string> keys = Keys(*file);
    const std::vector<std::string> axis0 = {
        "Resolution_00",   "MaxVelocity_00",  "RefVelocity_00",  "RefInching_00",     "StopAcceler_00",
        "WorkAcceler_00",  "MaxJumpVel_00",   "MinPosition_00",  "MaxPosition_00",    "HomePosition_00",
        "RefOffset_00",    "SlaveOffset_00",  "RefTolerance_00", "Backlash_00",       "DisplayAxis_00",
        "HandwheelAxis_00", "DirInverted_00", "SlaveInverted_00", "HomeSwitchMode_00", "HomeExclude_00",
        "SignalType_00",   "Resolution_01"};
    // Each axis writes 21 keys, and the 22nd is the first of the next axis.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 22), axis0);
    const std::vector<std::string> general = {
        "HomingOrder", "AbsEncType",  "OrientXY",    "DisplayPrecision", "AxisConfig", "GantryConfig",
        "JogSpeed_00", "JogStep_00",  "JogSpeed_01", "JogStep_01",       "JogSpeed_02"};
    // Nine axes with 21 keys each put the first general key at index 189. Jog speeds and steps
    // alternate slot by slot.
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 189, keys.begin() + 200), general);
    const std::vector<std::string> wheels = {
        "WheelLinSpeed1", "WheelLinSpeed1v", "WheelLinSpeed2", "WheelLinSpeed2v", "WheelRotSpeed1",
        "WheelRotSpeed1v", "WheelRotSpeed2", "WheelRotSpeed2v", "WheelLinStep1",  "WheelLinStep1v",
        "WheelLinStep2",  "WheelLinStep2v", "WheelRotStep1",  "WheelRotStep1v", "WheelRotStep2",
        "WheelRotStep2v", "WheelVelMode"};
    // The block is found by name and has 17 keys: eight pairs of choice and own value, then
    // WheelVelMode.
    const auto w = std::find(keys.begin(), keys.end(), "WheelLinSpeed1");
    ASSERT_NE(w, keys.end());
    EXPECT_EQ(*(w - 1), "GantryHomeMode");
    EXPECT_EQ(std::vector<std::string>(w, w + 17), wheels);
    const auto g = std::find(keys.begin(), keys.end(), "WheelFilterTime");
    ASSERT_NE(g, keys.end());
    // The geometry transform follows the last wheel key directly and ends the file.
    EXPECT_EQ(*(g + 1), "G53TransOpType_00");
    EXPECT_EQ(keys.back(), "G53TransOffs_02");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "SafeZLevel"), 1);

    AxisParameters back;
    back.Load(*file);
    auto second = FileWith("", "second.txt");
    back.Save(*second);
    // Comparing the two saved files covers every key, including those not checked one by one here.
    EXPECT_EQ(Lines(*second), Lines(*file));
    EXPECT_EQ(back.WheelLinSpeed1.value, 1500.0);
    EXPECT_EQ(back.DrumPos.z, 3.0);
    EXPECT_EQ(GetPlaneMatrix(back.GeometryLevel).GetEntry(1), 0.0005);
    // The work levels carry tags from 0 up; -1 keeps the geometry level apart from them, and
    // loading must not change it.
    EXPECT_EQ(back.GeometryLevel.GetTag(), -1);
    EXPECT_FALSE(LogHas("unreadable"));
}

TEST_F(AxisParametersTest, OffsetsFollowTheAxisMap)
{
    AxisParameters p;
    // The travel is set first, because loading clamps the park position to it. Axis 5 keeps its
    // default travel of 0 to 0.
    p.Axes[0].MinPosition = -100;
    p.Axes[0].MaxPosition = 400;
    p.Axes[1].MaxPosition = 300;
    auto file = FileWith("CommentG54=front vice\nOffsetG54_00=12.5\nOffsetG54_01=7\nOffsetG54_03=90\n"
                         "OffsetG54_05=45\nOffsetG57_02=-3\nOffsetG92_00=1\nOffsetG92_05=2\n"
                         "ParkPos_00=500\nParkPos_01=-20\nParkPos_05=10\nSafeZLevel=15\n");
    // X Y Z C: A is not in use, C is.
    p.LoadOffsets(*file, MapOf({X, Y, Z, C}, p));
    EXPECT_EQ(p.OffsetComments[0], "front vice");
    EXPECT_EQ(p.Offsets[0][0], 12.5);
    // The file has 90 here, but A is not on this machine, so the offset stays 0.
    EXPECT_EQ(p.Offsets[0][3], 0.0);
    EXPECT_EQ(p.Offsets[0][5], 45.0);
    // The systems count from G54 as 0, so G57 is index 3.
    EXPECT_EQ(p.Offsets[3][2], -3.0);
    EXPECT_EQ(p.Offsets[AxisParameters::kG92][0], 1.0);
    EXPECT_EQ(p.Offsets[AxisParameters::kG92][5], 2.0);
    EXPECT_EQ(p.ParkPos[0], 400.0); // clamped into the travel
    EXPECT_EQ(p.ParkPos[1], 0.0);
    EXPECT_EQ(p.ParkPos[5], 0.0); // C's travel is 0..0
    EXPECT_EQ(p.SafeZLevel, 15.0);
    // Loading also hands the offsets to the work levels, so that transforms use them without a
    // further call.
    EXPECT_EQ(p.WorkLevels[0].GetTotalOffset()[0], 12.5);
    EXPECT_EQ(p.WorkLevels[3].GetTotalOffset()[2], -3.0);
    EXPECT_EQ(p.Level(4).GetTag(), 4);
    EXPECT_EQ(p.Level(0).GetTag(), 0);

    // Saving writes all nine values of every system, used or not.
    p.Offsets[1][3] = 33;
    auto out = FileWith("", "out.txt");
    p.SaveOffsets(*out);
    const std::vector<std::string> keys = Keys(*out);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 3),
              (std::vector<std::string>{"CommentG54", "OffsetG54_00", "OffsetG54_01"}));
    // A comment and nine values make ten keys for each of the six systems, so G55 starts at 10 and
    // G92 at 60. G92 has no comment key, which puts the first transform key at 69.
    EXPECT_EQ(keys[10], "CommentG55");
    EXPECT_EQ(keys[60], "OffsetG92_00");
    EXPECT_EQ(keys[69], "G54TransNumOps");
    EXPECT_EQ(keys.back(), "SafeZLevel");
    double v = 0;
    ASSERT_TRUE(out->GetDouble("OffsetG55_03", v));
    EXPECT_EQ(v, 33.0);
}

TEST_F(AxisParametersTest, OffsetsAndWorkLevelsRoundTrip)
{
    AxisParameters p;
    // The travel is widened so that the park position of -42 is not clamped on loading.
    for (AxisRecord& r : p.Axes) {
        r.MinPosition = -500;
        r.MaxPosition = 500;
    }
    for (int i = 0; i < AxisParameters::kOffsetCount; ++i)
        for (int j = 0; j < 9; ++j)
            p.Offsets[i][j] = 10 * i + j + 0.5;
    // Only the first equals sign of a line may separate key and value.
    p.OffsetComments[5] = "G59 with = sign";
    p.WorkLevels[1].AddRotation(2, 12.0, {5, 5, 0});
    p.WorkLevels[1].SetScale(1.0, 1.0, 1.5, {});
    p.ParkPos[2] = -42;
    p.SafeZLevel = 8;
    auto file = FileWith("");
    p.SaveOffsets(*file);

    AxisParameters back;
    // The offsets file does not hold the travel limits, so they are copied over for the clamping
    // of the park position.
    back.Axes = p.Axes;
    // All nine axes are in use, so no offset is dropped on loading.
    const AxisMap all = MapOf({X, Y, Z, A, 5, C, 7, 8, 9}, back);
    back.LoadOffsets(*file, all);
    EXPECT_EQ(back.Offsets, p.Offsets);
    EXPECT_EQ(back.OffsetComments, p.OffsetComments);
    EXPECT_EQ(back.ParkPos, p.ParkPos);
    EXPECT_EQ(back.SafeZLevel, 8.0);
    EXPECT_TRUE(back.WorkLevels[1].IsDistorted());
    const AxisVector probe = p.Offsets[3];
    for (int i = 0; i < 6; ++i) {
        // Both sides get the same offset, so the comparison shows only the stored rotation and
        // scale. They are compared by what they do to a point, with a small tolerance for the
        // numbers written as text.
        back.WorkLevels[i].SetOffset(p.Offsets[i]);
        p.WorkLevels[i].SetOffset(p.Offsets[i]);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(back.WorkLevels[i].ToMachine(probe)[k], p.WorkLevels[i].ToMachine(probe)[k], 1e-6);
    }
}

TEST_F(AxisParametersTest, StartUpOrderAndTheProcessWideObjects)
{
    // Settings, axis records, axis map, then the offsets that need the map.
    auto file = FileWith("MachineType=4\nAxis#0=X\nAxis#1=Y\nAxis#2=U\nAxis#3=V\n"
                         "MaxPosition_03=100\nDisplayAxis_03=1\nHandwheelAxis_04=1\n"
                         "OffsetG54_02=5\nOffsetG54_03=7\nParkPos_03=250\n");
    // The settings give the machine kind to the two reads below. The axis records have to precede
    // the map, which takes its display and handwheel flags from them, and the offsets need the
    // finished map.
    GetMachineSettings().Load(*file, true);
    GetAxisParameters().Load(*file);
    GetAxisMap().Read(*file);
    GetAxisParameters().LoadOffsets(*file);
    const AxisMap& map = GetAxisMap();
    EXPECT_EQ(map.AxisOfLetter(7), 3); // a foam cutter places U on A
    EXPECT_TRUE(map.IsAxisDisplayed(3));
    // Axis 3 has no handwheel flag, so the first place after X, Y and Z goes to axis 4, which
    // carries V.
    EXPECT_EQ(map.ListedAxis(3), 4);
    const AxisParameters& p = GetAxisParameters();
    EXPECT_EQ(p.Offsets[0][2], 0.0); // Z is not used on this machine
    EXPECT_EQ(p.Offsets[0][3], 7.0);
    // The stored 250 is beyond the maximum of 100 read with the axis records, so it is clamped
    // there.
    EXPECT_EQ(p.ParkPos[3], 100.0);
}

TEST_F(AxisParametersTest, MalformedFileKeepsWhatItCannotRead)
{
    AxisParameters p;
    // Preset to values of its own, so that an entry kept because of an unreadable text can be told
    // from one reset to a default.
    p.Axes[0].MaxVelocity = 80;
    p.Axes[1].Resolution = 400;
    p.HomingOrder = 3;
    p.DisplayPrecision = 3;
    // Text behind a number makes the whole value unreadable, as does 1e999, which does not fit a
    // double. The line without an equals sign and the one with nothing else are passed over, and
    // the keys after them are still read.
    auto file = FileWith("MaxVelocity_00=eighty\nResolution_01=400steps\nMaxVelocity_02=120\n"
                         "HomingOrder=Z first\nDisplayPrecision=\nJogSpeed_00=1e999\n"
                         "no equals sign on this line\n=\nG53TransNumOps=1\nG53TransOpType_00=3\n"
                         "G53TransOpMatrix_00=nan\n");
    p.Load(*file);
    EXPECT_EQ(p.Axes[0].MaxVelocity, 80.0);
    EXPECT_EQ(p.Axes[1].Resolution, 400.0);
    EXPECT_EQ(p.Axes[2].MaxVelocity, 120.0);
    EXPECT_EQ(p.HomingOrder, 3);
    EXPECT_EQ(p.DisplayPrecision, 3);
    // The unreadable matrix entry leaves the geometry level as it was, with 1 at the start of the
    // diagonal.
    EXPECT_EQ(GetPlaneMatrix(p.GeometryLevel).GetEntry(0), 1.0);
    // Named in the order they are read: the axis records, then DisplayPrecision before
    // HomingOrder, then the rest.
    EXPECT_TRUE(LogHas("(ParameterTable.txt: MaxVelocity_00, Resolution_01, DisplayPrecision, HomingOrder, "
                       "JogSpeed_00, G53TransOpMatrix_00)"));
}

} // namespace
} // namespace talvex
