// The drive calculation on the worked drives, its range checks and the advice at their limits,
// results from a zero divisor, and the component tables.
#include "ui/setup/DriveCalculation.h"
#include "ui/setup/DriveTables.h"

#include <gtest/gtest.h>
#include <ostream>

namespace talvex {

// Gives sets of typed drive data to CalculateDrive and compares the texts, marks and advice that
// come back with worked values. StepperOnScrew and ServoOnBelt build two complete input sets,
// WithGear adds a gear to a copy, and the tests change single fields of their own copies to reach
// a limit or a zero divisor. Same compares whole results and PrintTo shows them when they differ;
// GoogleTest finds PrintTo through argument-dependent lookup, so it must stay in the namespace of
// DriveResults. The last test checks the component tables without calculating anything.
void PrintTo(const DriveResults& r, std::ostream* os)
{
    const auto opt = [](const std::optional<std::string>& text) {
        return text ? "\"" + *text + "\"" : "(kept)";
    };
    *os << "{ratio " << opt(r.gearRatio) << ", steps " << r.stepsPerMm << ", critical " << opt(r.criticalRpm)
        << ", inertia " << r.inertiaRatio << ", corner " << opt(r.cornerRpm) << ", f " << r.pulseFrequency
        << ", v " << r.maxVelocity << ", a " << r.acceleration << ", braking v " << opt(r.brakingVelocity)
        << ", braking " << r.brakingDistance << ", hints \"" << r.HintsText() << "\"}";
}

namespace {

using enum DriveInput;

const std::string kBiggerMotor = "Choosing a bigger motor or adding a gear box improves the acceleration.";
const std::string kSmallerGear = "You can decrease the Gear ratio to get a better performance.";
const std::string kSmallerMotor = "You can choose a smaller motor without loosing performance.";
const std::string kHigherVoltage = "A higher supply voltage can improve the max. speed.";
const std::string kPulseFrequency = "Check if your motor driver supports the pulse frequency.";

// Compares the finished texts, so a change of rounding or unit is a difference too, and the order
// of marks and advice counts. A field added to DriveResults must be added here and in PrintTo.
bool Same(const DriveResults& a, const DriveResults& b)
{
    return a.gearRatio == b.gearRatio && a.stepsPerMm == b.stepsPerMm && a.criticalRpm == b.criticalRpm &&
           a.inertiaRatio == b.inertiaRatio && a.cornerRpm == b.cornerRpm &&
           a.pulseFrequency == b.pulseFrequency && a.maxVelocity == b.maxVelocity &&
           a.acceleration == b.acceleration && a.brakingVelocity == b.brakingVelocity &&
           a.brakingDistance == b.brakingDistance && a.marks == b.marks && a.advice == b.advice;
}

// A 1.8° stepping motor on a 16x5 ball screw of 1 m, fixed - floating, 20 kg, braking space 10 mm.
DriveInputs StepperOnScrew()
{
    DriveInputs in;
    in[Length] = "1000";
    in[Diameter] = "16";
    in[CoreDiameter] = "12.7";
    in[Pitch] = "5";
    in[Weight] = "20";
    in[Pulses] = "8";
    // For a stepper the rows are step angle, torque, current, resistance, induction and inertia.
    // 360 / 1.8 = 200 steps, times 8 microsteps, give 1600 pulses per turn; over the pitch of 5 mm
    // that is 320 steps per mm.
    in[MotorRow1] = "1.8";
    in[MotorRow2] = "1.1";
    in[MotorRow3] = "1.8";
    in[MotorRow4] = "1.8";
    in[MotorRow5] = "5.5";
    in[MotorRow6] = "300";
    in[SupplyVoltage] = "48";
    in[BrakingSpace] = "10";
    in.calcBraking = true;
    // Enters the critical speed with the core diameter and the square of the length: 151000000 *
    // 12.7 / 1000² = 1918 rpm.
    in.bearingFactor = 151000000;
    return in;
}

// A 400 W servo motor on a belt of 20 teeth of 5 mm, 10 kg.
DriveInputs ServoOnBelt()
{
    DriveInputs in;
    in.isStepper = false;
    in.isScrewDrive = false;
    in.driveEfficiency = 0.9;
    in[BeltTeeth] = "20";
    in[BeltPitch] = "5";
    in[Weight] = "10";
    in[Pulses] = "10000";
    // For a servo the same rows are speed, power, nominal torque, stall torque and inertia, so the
    // inertia is in row 5, not 6. Power over nominal torque gives the speed: 400 / 1.27 = 315
    // rad/s or 3007.65 rpm, and at 20 * 5 = 100 mm per turn 300765 mm/min.
    in[MotorRow1] = "3000";
    in[MotorRow2] = "400";
    in[MotorRow3] = "1.27";
    in[MotorRow4] = "4.8";
    in[MotorRow5] = "410";
    return in;
}

DriveInputs WithGear(DriveInputs in, const char* pinion, const char* wheel)
{
    in.hasGear = true;
    in.gearEfficiency = 0.9;
    in[PinionTeeth] = pinion;
    in[WheelTeeth] = wheel;
    return in;
}

TEST(DriveCalculation, WorkedDrivesGiveEveryResultAndTheirAdvice)
{
    struct Case {
        const char* drive;
        DriveInputs in;
        // An empty optional means that the drive has no such result: no ratio without a gear, no
        // critical speed on a belt, no corner speed for a servo, no braking velocity without
        // calcBraking.
        DriveResults expected;
    };
    // The stepper's corner speed sets feed and frequency: 926 * 5 = 4630 mm/min and 926 * 1600 /
    // 60 = 24.69 kHz. The gear halves the feed but leaves the frequency, and it divides the load
    // inertia by 2², so the ratio falls from 2.10 to 0.52 and the advice turns from a bigger motor
    // to a smaller gear ratio.
    const Case cases[] = {
        {"stepper on ball screw",
         StepperOnScrew(),
         {std::nullopt,
          "320.0000",
          "1918",
          "2.10",
          "926",
          "24.69 kHz",
          "4630 mm/min",
          "3733",
          "11593 mm/min",
          "0.80 mm",
          {},
          {kBiggerMotor, kHigherVoltage}}},
        // The motor turns twice for one turn of the screw: it reaches its corner speed at half the feed.
        {"the same with a 20 : 40 timing belt gear",
         WithGear(StepperOnScrew(), "20", "40"),
         {"2.000",
          "640.0000",
          "1918",
          "0.52",
          "926",
          "24.69 kHz",
          "2315 mm/min",
          "3412",
          "11083 mm/min",
          "0.22 mm",
          {},
          {kSmallerGear, kHigherVoltage}}},
        {"servo on belt",
         ServoOnBelt(),
         {std::nullopt,
          "100.0000",
          std::nullopt,
          "61.78",
          std::nullopt,
          "501.28 kHz",
          "300765 mm/min",
          "7067",
          std::nullopt,
          "1777.75 mm",
          {},
          {kBiggerMotor, kPulseFrequency}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        const DriveResults results = CalculateDrive(c.in);
        EXPECT_PRED2(Same, results, c.expected);
        // No case here has a mark, so the text is the advice alone, with a line break after the
        // last line too. A new case needs two pieces of advice for these indexes.
        EXPECT_EQ(results.HintsText(), results.advice[0] + "\n" + results.advice[1] + "\n");
    }
}

TEST(DriveCalculation, ChecksAndAdviceAtTheirLimits)
{
    // A servo on a 20 mm screw of 1100 mm whose critical speed of exactly 3000 rpm limits it:
    // 500 pulses per revolution then give exactly 25 kHz.
    DriveInputs servoOnScrew = ServoOnBelt();
    // The critical speed of 3000 rpm is below the 3007.65 rpm the motor could reach, so it sets
    // the frequency: 3000 * 500 / 60 = 25000 Hz. It rests on length, core diameter and the default
    // bearingFactor; changing one leaves the limit.
    servoOnScrew.isScrewDrive = true;
    servoOnScrew.driveEfficiency = 0.8;
    servoOnScrew[Length] = "1100";
    servoOnScrew[Diameter] = "20";
    servoOnScrew[CoreDiameter] = "16.5";
    servoOnScrew[Pitch] = "5";
    servoOnScrew[Pulses] = "500";

    struct Case {
        const char* what;
        DriveInputs in;
        std::vector<DriveMark> marks;
        std::vector<std::string> advice;
        std::string pulseFrequency;
        std::string inertiaRatio;
    };
    std::vector<Case> cases;
    {
        DriveInputs in = StepperOnScrew();
        // The core must be thinner than the spindle, so equal diameters are already marked. A mark
        // does not stop the calculation: frequency, inertia ratio and advice are those of the
        // worked drive.
        in[CoreDiameter] = "16";
        cases.push_back({"core diameter equal to the diameter",
                         in,
                         {{CoreDiameter, "Wrong spindle core diameter"}},
                         {kBiggerMotor, kHigherVoltage},
                         "24.69 kHz",
                         "2.10"});
    }
    {
        DriveInputs in = ServoOnBelt();
        in[MotorRow4] = "1.27";
        cases.push_back({"stall torque equal to the nominal torque",
                         in,
                         {},
                         {kBiggerMotor, kPulseFrequency},
                         "501.28 kHz",
                         "61.78"});
    }
    cases.push_back(
        {"pulse frequency of exactly 25 kHz", servoOnScrew, {}, {kBiggerMotor}, "25.00 kHz", "3.44"});
    {
        // The mass whose load inertia is exactly twice the motor's.
        DriveInputs in = ServoOnBelt();
        // At 100 mm per turn 1 kg counts as about 2533 g cm², so this mass gives 820, twice the
        // motor's 410. At exactly 2 a bigger motor is not yet advised, while the worked stepper
        // gets that advice at 2.10.
        in[Weight] = "0.32372302435573097";
        in[Pulses] = "1000";
        cases.push_back({"inertia ratio of exactly 2", in, {}, {kPulseFrequency}, "50.13 kHz", "2.00"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DriveResults results = CalculateDrive(c.in);
        EXPECT_EQ(results.marks, c.marks);
        EXPECT_EQ(results.advice, c.advice);
        EXPECT_EQ(results.pulseFrequency, c.pulseFrequency);
        EXPECT_EQ(results.inertiaRatio, c.inertiaRatio);
    }
}

// Results that need the divisor become a dash instead of inf or nan, and the others are still
// calculated.
TEST(DriveCalculation, ResultsOfAZeroDivisorShowADashAndGiveNoAdvice)
{
    {
        SCOPED_TRACE("pitch 0");
        DriveInputs in = StepperOnScrew();
        in[Pitch] = "0";
        const DriveResults results = CalculateDrive(in);
        EXPECT_EQ(results.stepsPerMm, "-");
        EXPECT_EQ(results.acceleration, "-");
        EXPECT_EQ(results.brakingVelocity, "-");
        EXPECT_EQ(results.brakingDistance, "-");
        EXPECT_EQ(results.marks, (std::vector<DriveMark>{{Pitch, "Wrong spindle pitch"}}));
    }
    {
        SCOPED_TRACE("inertia 0");
        DriveInputs in = ServoOnBelt();
        // An empty text counts as a wrong inertia and leaves no ratio to judge the motor by. The
        // frequency comes from speed and pulses alone, so its advice stays.
        in[MotorRow5] = "";
        const DriveResults results = CalculateDrive(in);
        EXPECT_EQ(results.inertiaRatio, "-");
        EXPECT_EQ(results.advice, std::vector<std::string>{kPulseFrequency});
        EXPECT_EQ(results.marks, (std::vector<DriveMark>{{MotorRow5, "Wrong inertia"}}));
    }
    {
        SCOPED_TRACE("gear pinion 0 and no current");
        // Two divisors are zero: the ratio is 40 / 0, and the current divides the corner speed.
        // Feed and frequency follow from the corner speed, so the dash passes on to them and no
        // figure is left to base advice on.
        DriveInputs in = WithGear(StepperOnScrew(), "0", "40");
        in[MotorRow3] = "0";
        const DriveResults results = CalculateDrive(in);
        EXPECT_EQ(results.gearRatio, "-");
        EXPECT_EQ(results.cornerRpm, "-");
        EXPECT_EQ(results.pulseFrequency, "-");
        EXPECT_EQ(results.maxVelocity, "-");
        EXPECT_EQ(results.advice, std::vector<std::string>{});
    }
}

TEST(DriveCalculation, WrongInputsAreListedOnceEachInCheckOrder)
{
    DriveInputs stepper = WithGear(DriveInputs{}, "", "x");
    stepper.calcBraking = true;
    stepper[Length] = "abc";
    const DriveResults a = CalculateDrive(stepper);
    EXPECT_EQ(a.marks, (std::vector<DriveMark>{{Length, "Wrong spindle length"},
                                               {Diameter, "Wrong spindle diameter"},
                                               {CoreDiameter, "Wrong spindle core diameter"},
                                               {Pitch, "Wrong spindle pitch"},
                                               {Weight, "Wrong axis weight"},
                                               {PinionTeeth, "Wrong pinion teeth"},
                                               {WheelTeeth, "Wrong gear wheel"},
                                               {Pulses, "Wrong microsteps"},
                                               {MotorRow1, "Wrong step angle"},
                                               {MotorRow2, "Wrong torque value"},
                                               {MotorRow3, "Wrong current"},
                                               {MotorRow4, "Wrong resistance value"},
                                               {MotorRow5, "Wrong induction value"},
                                               {MotorRow6, "Wrong inertia"},
                                               {SupplyVoltage, "Wrong supply voltage"},
                                               {BrakingSpace, "Wrong limit switch space."}}));
    EXPECT_EQ(a.HintsText().rfind("Wrong spindle length\nWrong spindle diameter\n", 0), 0u);

    DriveInputs servo = ServoOnBelt();
    // Empties the texts but keeps the flags: still a servo on a belt, without gear or braking. The
    // fields of screw, gear, supply and braking are empty as well, yet must not be marked.
    for (std::string& text : servo.texts)
        text.clear();
    servo[MotorRow6] = "-1"; // unused by a servo motor
    const DriveResults b = CalculateDrive(servo);
    EXPECT_EQ(b.marks, (std::vector<DriveMark>{{BeltTeeth, "Wrong belt pinion teeth"},
                                               {BeltPitch, "Wrong belt pitch"},
                                               {Weight, "Wrong axis weight"},
                                               {Pulses, "Wrong encoder pulses"},
                                               {MotorRow1, "Wrong nom rpm"},
                                               {MotorRow2, "Wrong power value"},
                                               {MotorRow3, "Wrong nom torque"},
                                               {MotorRow4, "Wrong stall torque"},
                                               {MotorRow5, "Wrong inertia"}}));
}

TEST(DriveTables, RowsChoicesAndTheirValues)
{
    EXPECT_EQ(StepperMotorTable.size(), 10u);
    EXPECT_EQ(ServoMotorTable.size(), 8u);
    EXPECT_EQ(SpindleTable.size(), 30u);
    const auto stepperChoices = MotorChoiceEntries(true);
    const auto servoChoices = MotorChoiceEntries(false);
    const auto spindleChoices = SpindleChoiceEntries();
    // One entry more than the table has rows, because "custom values" comes first: choice i
    // belongs to row i - 1, so choice 2 below is SpindleTable[1].
    EXPECT_EQ(stepperChoices.size(), 11u);
    EXPECT_EQ(servoChoices.size(), 9u);
    EXPECT_EQ(spindleChoices.size(), 31u);
    for (const auto* choices : {&stepperChoices, &servoChoices, &spindleChoices})
        EXPECT_EQ(choices->front(), "custom values");
    EXPECT_EQ(stepperChoices[1], "HS56-0818-03");
    EXPECT_EQ(servoChoices[8], "G403-534 MOOG");
    EXPECT_EQ(spindleChoices[30], "63x10");

    // The label has a decimal comma, the table the number 2.5, so the pitch must come from the row
    // and not from the label.
    EXPECT_EQ(spindleChoices[2], "8x2,5");
    EXPECT_EQ(SpindleTable[1].pitch, 2.5);

    const ServoMotorRecord& fx = ServoMotorTable[3];
    const ServoMotorRecord& fc = ServoMotorTable[4];
    EXPECT_EQ(std::string(fx.name), "R2AA06040FX");
    EXPECT_EQ(std::string(fc.name), "R2AA06040FC");
    EXPECT_EQ(std::tie(fx.power, fx.speed, fx.nomTorque, fx.stallTorque, fx.inertia),
              std::tie(fc.power, fc.speed, fc.nomTorque, fc.stallTorque, fc.inertia));
}

} // namespace
} // namespace talvex
