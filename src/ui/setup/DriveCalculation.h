#pragma once
// The drive calculator's computation: from the texts of its input fields and its seven state
// values, the axis resolution, the critical screw speed, the inertia ratio, the corner speed,
// the pulse frequency and rule-of-thumb limits for speed, acceleration and braking, the inputs
// outside their range with their messages, and advice. Pure; any thread.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace talvex {

// The calculator's input fields that a check can mark. The motor rows mean the stepping motor's
// step angle, torque, current, resistance, inductance and inertia, or the servo motor's speed,
// power, nominal torque, stall torque and inertia (row 6 unused).
enum class DriveInput {
    Length,
    Diameter,
    CoreDiameter,
    Pitch,
    BeltTeeth,
    BeltPitch,
    Weight,
    PinionTeeth,
    WheelTeeth,
    Pulses, // microsteps per full step, or encoder pulses per revolution
    MotorRow1,
    MotorRow2,
    MotorRow3,
    MotorRow4,
    MotorRow5,
    MotorRow6,
    SupplyVoltage,
    BrakingSpace,
};
inline constexpr int kDriveInputCount = static_cast<int>(DriveInput::BrakingSpace) + 1;

struct DriveInputs {
    // The fields' texts; real ones read as TextToDoubleOr0, teeth and pulses as TextToIntOr0.
    std::array<std::string, kDriveInputCount> texts;
    bool isStepper = true;
    bool isScrewDrive = true;
    double driveEfficiency = 0.8;
    bool hasGear = false;
    double gearEfficiency = 1.0;
    bool calcBraking = false;
    double bearingFactor = 220000000.0;

    std::string& operator[](DriveInput input) { return texts[static_cast<int>(input)]; }
    const std::string& operator[](DriveInput input) const { return texts[static_cast<int>(input)]; }
};

struct DriveMark {
    DriveInput input;
    std::string message; // translated

    bool operator==(const DriveMark&) const = default;
};

// Result texts as the fields show them; "-" for a result that is not finite (an empty or zero
// divisor). An empty optional leaves its field as it was.
struct DriveResults {
    std::optional<std::string> gearRatio; // with a gear
    std::string stepsPerMm;
    std::optional<std::string> criticalRpm; // screw drive
    std::string inertiaRatio;
    std::optional<std::string> cornerRpm; // stepping motor
    std::string pulseFrequency;           // "24.69 kHz"
    std::string maxVelocity;              // "4630 mm/min"
    std::string acceleration;
    std::optional<std::string> brakingVelocity; // braking distance on
    std::string brakingDistance;                // "0.80 mm"

    std::vector<DriveMark> marks;    // inputs out of range, in check order
    std::vector<std::string> advice; // translated, without line ends

    // The hints box: every mark's message and every advice, each ended by a line break.
    std::string HintsText() const;
};

DriveResults CalculateDrive(const DriveInputs& inputs);

// printf's "%.<decimals>f" whatever the locale; "-" for a value that is not finite.
std::string FixedText(double value, int decimals);

// The state values behind the calculator's choices; nothing for a selection outside the list.
std::optional<double> DriveEfficiencyFor(int driveType);   // ball screw, acme screw, belt
std::optional<double> GearEfficiencyFor(int transmission); // timing belt, open, oil bath, worm
std::optional<double> BearingFactorFor(int bearing);       // fixed-fixed .. fixed-nothing

} // namespace talvex
