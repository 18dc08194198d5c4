// The PWM output calibration on the fake back end, the "Real" view and the process-wide settings
// in a private folder: the output and its displays, the limit repair and corrections, the exits
// and the M3 box.
#include "ui/setup/PwmCalibration.h"

#include "machine/MachineStateFixture.h"
#include "support/FakeBackEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

using Calls = std::vector<std::string>;
using L = PwmCalibration::Limit;

// Each test opens a calibration on a back end that records its requests as text. The limits come
// from the process-wide settings and the spindle state from the shared "Real" view, so both are
// put into a known state before the test. Tests compare the three displays, the five limit fields
// and the requests sent since they last looked.
class PwmCalibrationTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        Store(0, 24000, 0, 100, 10);
        // A bias of 25 is given back to the back end as 0.25 on the exits of the machine kinds
        // that use it.
        GetMachineSettings().LaserBias = 25;
        // The view outlives a single test. A spindle flag left by an earlier one would show in the
        // M3 box and change the requests.
        RealState().ClearModalFlag(kModalSpindleCw);
        RealState().ClearModalFlag(kModalSpindleCcw);
    }
    void TearDown() override
    {
        RealState().ClearModalFlag(kModalSpindleCw);
        RealState().ClearModalFlag(kModalSpindleCcw);
        MachineStateFixture::TearDown();
    }
    // Writes the settings in memory, not the file. The calibration takes its fields from them when
    // it is constructed, so a test that wants other limits calls this first.
    static void Store(double minS, double maxS, double minPwm, double maxPwm, double volt)
    {
        MachineSettings& s = GetMachineSettings();
        s.MinS = minS;
        s.MaxS = maxS;
        s.MinPwmDuty = minPwm;
        s.MaxPwmDuty = maxPwm;
        s.MaxPwmVolt = volt;
    }
    static std::vector<std::string> Displays(const PwmCalibration& c)
    {
        return {c.SpeedText(), c.PwmText(), c.VoltText()};
    }
    // Gives the fields in the order of the Limit values: smallest and largest speed, smallest and
    // largest duty, largest voltage. The expected lists in the tests rely on that order.
    static std::vector<std::string> Fields(const PwmCalibration& c)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < PwmCalibration::kLimitCount; ++i)
            texts.push_back(c.FieldText(L(i)));
        return texts;
    }
    // The calls since the last look.
    Calls Sent()
    {
        // The back end's record only grows here, so the new requests are those behind the position
        // remembered at the last call. A call whose result is dropped serves to skip what came
        // before.
        const Calls all = backEnd_.Calls();
        Calls fresh(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    FakeBackEnd backEnd_;
    std::size_t seen_ = 0;
};

TEST_F(PwmCalibrationTest, TheSlidersDriveTheOutputAndTheDisplays)
{
    PwmCalibration c(&backEnd_, RealState());
    EXPECT_EQ(Displays(c), (std::vector<std::string>{"0.0", "0.0", "0.0"}));
    // Opening already sends one request, which puts the output to zero.
    EXPECT_EQ(Sent(), Calls{"SetAnalogOutput 5 0.0"});
    c.SetCoarse(500);
    // Position 500 of 1000 is half of each range: 12000 of 24000, 50 of 100 percent and 5 of 10
    // volts.
    EXPECT_EQ(Displays(c), (std::vector<std::string>{"12000.0", "50.0", "5.0"}));
    EXPECT_EQ(Sent(), Calls{"SetAnalogOutput 5 50.0"});
    c.SetFine(100); // f = 1.05
    c.SetCoarse(1000);
    EXPECT_EQ(c.Fine(), 0); // the coarse slider puts the fine one back
    c.SetFine(100);
    EXPECT_EQ(Displays(c), (std::vector<std::string>{"24000.0", "100.0", "10.0"}));
    // 999 with the fine slider at its upper end would exceed the largest duty, so the display
    // stays at 100.0.
    c.StepCoarse(-1); // the arrows keep the fine position
    EXPECT_EQ(c.Coarse(), 999);
    EXPECT_EQ(c.Fine(), 100);
    EXPECT_EQ(c.PwmText(), "100.0");
    c.SetCoarse(0);
    c.SetFine(-100);
    EXPECT_EQ(Displays(c), (std::vector<std::string>{"0.0", "0.0", "0.0"}));
    // One request for each of the six actions since the last look: fine to 100, coarse to 1000,
    // fine to 100 again, the step down, coarse to 0 and fine to -100. Resetting the fine slider
    // from the coarse one adds no request of its own.
    EXPECT_EQ(Sent(), (Calls{"SetAnalogOutput 5 55.0", "SetAnalogOutput 5 100.0", "SetAnalogOutput 5 100.0",
                             "SetAnalogOutput 5 100.0", "SetAnalogOutput 5 0.0", "SetAnalogOutput 5 0.0"}));
    // One request per action, also when nothing changes.
    c.StepFine(-1);
    // -100 is the lower end of the fine slider, so the step leaves it there.
    EXPECT_EQ(c.Fine(), -100);
    EXPECT_EQ(Sent(), Calls{"SetAnalogOutput 5 0.0"});
}

TEST_F(PwmCalibrationTest, StoredLimitsOutOfOrderAreRepairedOnOpeningOnly)
{
    struct Case {
        double minS, maxS, minPwm, maxPwm, volt;
        std::vector<std::string> shown;
    };
    // A pair out of order, or with both ends equal, falls back to its full range as a pair, while
    // the other pair stays. The voltage falls back to 10 when it is below 1: 0.5 is replaced, 1 is
    // kept.
    const std::vector<Case> cases = {
        {5000, 5000, 10, 90, 24, {"0.0", "24000.0", "10.0", "90.0", "24.0"}},
        {100, 2000, 80, 20, 10, {"100.0", "2000.0", "0.0", "100.0", "10.0"}},
        {100, 2000, 5, 6, 0.5, {"100.0", "2000.0", "5.0", "6.0", "10.0"}},
        {100, 2000, 5, 6, 1, {"100.0", "2000.0", "5.0", "6.0", "1.0"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.shown[0] + " " + k.shown[2] + " " + k.shown[4]);
        Store(k.minS, k.maxS, k.minPwm, k.maxPwm, k.volt);
        PwmCalibration c(&backEnd_, RealState());
        EXPECT_EQ(Fields(c), k.shown);
        // The repair reaches the fields alone. Unless the operator saves, the stored limits remain
        // what they were.
        EXPECT_EQ(GetMachineSettings().MinS, k.minS);
        EXPECT_EQ(GetMachineSettings().MaxPwmVolt, k.volt);
    }
}

TEST_F(PwmCalibrationTest, EnterCorrectsTheOtherSideWithoutSending)
{
    struct Case {
        L field;
        const char* typed;
        std::vector<std::string> shown;
    };
    // The two ends of a pair are kept at least 1 apart for the speed and 0.1 for the duty. A
    // largest speed of 0 becomes 1.0 above a smallest of 0. At the upper end of the range there is
    // no room above, so a smallest duty of 100 ends as 99.9 below 100.0.
    const std::vector<Case> cases = {
        {PwmCalibration::kMinS, "100000", {"99999.0", "100000.0", "0.0", "100.0", "10.0"}},
        {PwmCalibration::kMinPwm, "100", {"0.0", "24000.0", "99.9", "100.0", "10.0"}},
        {PwmCalibration::kMaxS, "0", {"0.0", "1.0", "0.0", "100.0", "10.0"}},
        {PwmCalibration::kMaxPwm, "0", {"0.0", "24000.0", "0.0", "0.1", "10.0"}},
        // In order: nothing is rewritten, the typed text stays.
        {PwmCalibration::kMinS, "300", {"300", "24000.0", "0.0", "100.0", "10.0"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        PwmCalibration c(&backEnd_, RealState());
        // Drops the opening request, so that the check below sees only what typing and Enter
        // cause.
        Sent();
        c.SetField(k.field, k.typed, true);
        c.Enter(k.field);
        EXPECT_EQ(Fields(c), k.shown);
        EXPECT_TRUE(Sent().empty());
    }
}

TEST_F(PwmCalibrationTest, EnterInTheVoltageFieldReadsTheLimitsAndSends)
{
    PwmCalibration c(&backEnd_, RealState());
    c.SetCoarse(500);
    c.SetField(PwmCalibration::kMaxPwm, "80", true);
    c.SetField(PwmCalibration::kMaxVolt, "0", true); // typed below the range: read as 1
    Sent();
    c.Enter(PwmCalibration::kMaxVolt);
    // Half of the typed largest duty of 80 is 40.0. The voltage reads 40 percent of 1 volt, which
    // is 0.4, and the speed keeps its stored limits.
    EXPECT_EQ(Displays(c), (std::vector<std::string>{"12000.0", "40.0", "0.4"}));
    EXPECT_EQ(Sent(), Calls{"SetAnalogOutput 5 40.0"});
}

TEST_F(PwmCalibrationTest, SaveReadsTypedFieldsWithinTheirRangesAndCorrects)
{
    PwmCalibration c(&backEnd_, RealState());
    c.SetField(PwmCalibration::kMinS, "5000", true);
    c.SetField(PwmCalibration::kMaxS, "5000.5", true);
    c.SetField(PwmCalibration::kMaxVolt, "0", true);
    // An empty field is read as 0. The largest duty then has to lie above the smallest, which
    // gives 0.1.
    c.SetField(PwmCalibration::kMaxPwm, "", true);
    // The exit comes before the saving, and the typed fields must still be there to be read
    // afterwards.
    c.Exit(true);
    EXPECT_TRUE(c.SaveCalibration());
    const MachineSettings& s = GetMachineSettings();
    // 5000 and 5000.5 are less than 1 apart, so the smallest speed is moved down to 5000.5 - 1 =
    // 4999.5.
    EXPECT_EQ(s.MinS, 4999.5);
    EXPECT_EQ(s.MaxS, 5000.5);
    EXPECT_EQ(s.MaxPwmVolt, 1);
    EXPECT_EQ(s.MinPwmDuty, 0);
    EXPECT_EQ(s.MaxPwmDuty, 0.1);
    EXPECT_NE(OnDisk().find("MaxS=5000.5"), std::string::npos) << OnDisk();
}

TEST_F(PwmCalibrationTest, AStoredValueOutsideItsRangeIsKeptUntilEdited)
{
    // 150000 and 500 lie outside the ranges that typed values are held to. Fields nobody edited
    // are not read back through those ranges, so saving returns them unchanged.
    Store(0, 150000, 0, 100, 500);
    PwmCalibration c(&backEnd_, RealState());
    EXPECT_TRUE(c.SaveCalibration());
    EXPECT_EQ(GetMachineSettings().MaxS, 150000);
    EXPECT_EQ(GetMachineSettings().MaxPwmVolt, 500);
}

TEST_F(PwmCalibrationTest, AFailedWriteKeepsTheCalibrationInForce)
{
    // Root ignores a read-only folder: a folder in the file's place cannot be replaced either.
    std::filesystem::remove(dir_.Config() / "ParameterTable.txt");
    // A folder under the table's name makes the write fail for root as well.
    std::filesystem::create_directory(dir_.Config() / "ParameterTable.txt");
    PwmCalibration c(&backEnd_, RealState());
    c.SetField(PwmCalibration::kMaxS, "12000", true);
    EXPECT_FALSE(c.SaveCalibration());
    // The failed save is told by the result, while the settings in memory already hold the new
    // limit.
    EXPECT_EQ(GetMachineSettings().MaxS, 12000);
}

TEST_F(PwmCalibrationTest, InsertCurrentValueCopiesTheDisplayAndSendsNothing)
{
    Store(0, 24000, 0, 100, 10);
    PwmCalibration c(&backEnd_, RealState());
    c.SetCoarse(375);
    ASSERT_EQ(c.PwmText(), "37.5");
    Sent();
    // false puts the displayed duty into the field for the smallest duty, true into the one for
    // the largest.
    c.InsertCurrentPwm(false);
    EXPECT_EQ(c.FieldText(PwmCalibration::kMinPwm), "37.5");
    EXPECT_EQ(c.PwmText(), "37.5");
    EXPECT_TRUE(Sent().empty());
    // Slider position 0 means the smallest duty, which is 37.5 from this update on.
    c.SetCoarse(0); // the next update takes it
    EXPECT_EQ(c.PwmText(), "37.5");
    c.InsertCurrentPwm(true); // 37.5 as maximum too: the minimum gives way
    EXPECT_EQ(c.FieldText(PwmCalibration::kMinPwm), "37.4");
    EXPECT_EQ(c.FieldText(PwmCalibration::kMaxPwm), "37.5");
}

TEST_F(PwmCalibrationTest, EveryExitStopsTheSpindleAndItsPowerAndGivesTheBiasBack)
{
    struct Case {
        int kind;
        bool save;
        Calls closing;
    };
    // The output for M3 is switched off first, then the analog output goes to zero. The kinds
    // other than the mill get their bias back last, as 25 / 100 = 0.25. Saving or cancelling makes
    // no difference to this order.
    const std::vector<Case> cases = {
        {kMillingMachine, true, {"SetOutputNow 3 0", "SetAnalogOutput 5 0.0"}},
        {kMillingMachine, false, {"SetOutputNow 3 0", "SetAnalogOutput 5 0.0"}},
        {1, true, {"SetOutputNow 3 0", "SetAnalogOutput 5 0.0", "SetPwmBias 0.25"}},
        {2, false, {"SetOutputNow 3 0", "SetAnalogOutput 5 0.0", "SetPwmBias 0.25"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.kind) + (k.save ? " save" : " cancel"));
        // The kind must be set before the calibration is constructed, since the opening requests
        // already depend on it.
        GetMachineSettings().MachineType = k.kind;
        // A back end for each case, so that its record begins with the opening requests.
        FakeBackEnd backEnd;
        PwmCalibration c(&backEnd, RealState());
        const bool laser = k.kind != kMillingMachine;
        const Calls opening =
            laser ? Calls{"SetAnalogOutput 5 0.0", "SetPwmBias -1.0"} : Calls{"SetAnalogOutput 5 0.0"};
        EXPECT_EQ(backEnd.Calls(), opening);
        c.SetM3(true);
        EXPECT_TRUE(RealState().TestModalBit(kModalSpindleCw));
        c.SetCoarse(396); // the output left driven by the sliders
        // Marks the end of the record, so that only the requests made by the exit are compared.
        const std::size_t before = backEnd.Calls().size();
        c.Exit(k.save);
        const Calls all = backEnd.Calls();
        EXPECT_EQ(Calls(all.begin() + static_cast<long>(before), all.end()), k.closing);
        EXPECT_FALSE(RealState().TestModalBit(kModalSpindleCw));
    }
}

TEST_F(PwmCalibrationTest, TheInversionIsLiveAndOnlySaveKeepsIt)
{
    // The saving round comes last, which leaves the inversion set for the check of the file after
    // the loop.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        GetMachineSettings().InvertPwm = false;
        PwmCalibration c(&backEnd_, RealState());
        c.SetCoarse(200);
        Sent();
        c.SetInverted(true);
        EXPECT_TRUE(GetMachineSettings().InvertPwm);
        EXPECT_EQ(Sent(), Calls{"SetAnalogOutput 5 20.0"}); // the duty before any inversion
        c.Exit(save);
        if (save) {
            EXPECT_TRUE(c.SaveCalibration());
        }
        // Cancelling puts back the false set at the top of the round, while saving keeps true.
        EXPECT_EQ(GetMachineSettings().InvertPwm, save);
    }
    EXPECT_NE(OnDisk().find("InvertPwm=1"), std::string::npos);
}

TEST_F(PwmCalibrationTest, M3SwitchesReverseOffFirst)
{
    RealState().SetModalFlag(kModalSpindleCcw, true);
    PwmCalibration c(&backEnd_, RealState());
    EXPECT_FALSE(c.M3());
    Sent();
    c.SetM3(true);
    // The reverse output goes off before the forward one comes on, so the two are not on together.
    EXPECT_EQ(Sent(), (Calls{"SetOutputNow 4 0", "SetOutputNow 3 1"}));
    EXPECT_FALSE(RealState().TestModalBit(kModalSpindleCcw));
    EXPECT_TRUE(RealState().TestModalBit(kModalSpindleCw));
    c.SetM3(false);
    EXPECT_EQ(Sent(), Calls{"SetOutputNow 3 0"});
    EXPECT_FALSE(RealState().TestModalBit(kModalSpindleCw));
    RealState().SetModalFlag(kModalSpindleCw, true);
    // A newly opened calibration takes the state of the box from the modal flag.
    EXPECT_TRUE(PwmCalibration(&backEnd_, RealState()).M3()); // the box follows the view
}

} // namespace
} // namespace talvex::test
