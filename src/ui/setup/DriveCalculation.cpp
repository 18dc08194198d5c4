/*
 * Turns the drive calculator's field texts into result texts, range marks and advice in one pass.
 * CalculateDrive reads the fields through a local Checker, which records a mark but still hands
 * the value on, so a bad input does not stop the computation. Zero divisors yield infinity or NaN,
 * which FixedText shows as "-" and for which Above and Below withhold advice. The order of the
 * checks is also the order of the messages. The three lookups at the end supply values for the
 * factors in DriveInputs.
 */
#include "ui/setup/DriveCalculation.h"

#include "core/NumberText.h"
#include "core/Translate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace talvex {
namespace {

constexpr double kPi = std::numbers::pi;

// A result with its unit.
std::string Fixed(double value, int decimals, const char* unit = "")
{
    const std::string text = FixedText(value, decimals);
    return text == "-" ? text : text + unit;
}

// Comparisons behind the advice: a result that is not finite gives none.
bool Above(double value, double limit)
{
    return std::isfinite(value) && std::isfinite(limit) && value > limit;
}

bool Below(double value, double limit)
{
    return std::isfinite(value) && value < limit;
}

class Checker {
public:
    Checker(const DriveInputs& inputs, DriveResults& results) : inputs_(inputs), results_(results) {}

    double Real(DriveInput input) const { return TextToDoubleOr0(inputs_[input]); }
    // Returned as double so that tooth counts divide without truncation: 30 / 20 is 1.5.
    double Integer(DriveInput input) const { return TextToIntOr0(inputs_[input]); }

    void Mark(bool wrong, DriveInput input, const char* message)
    {
        if (wrong)
            results_.marks.push_back({input, Translate(message)});
    }
    double Range(double value, double low, double high, DriveInput input, const char* message)
    {
        // The negated test also marks NaN, for which both comparisons are false. The value is
        // returned unclamped.
        Mark(!(value >= low && value <= high), input, message);
        return value;
    }

private:
    const DriveInputs& inputs_;
    DriveResults& results_;
};

} // namespace

std::string FixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return "-";
    // The largest double has 309 digits before the point, so 400 characters leave ample room for
    // the few decimals used here. to_chars writes no terminating null, hence the string is built
    // from its end pointer.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : "-";
}

std::string DriveResults::HintsText() const
{
    std::string text;
    for (const DriveMark& mark : marks)
        text += mark.message + "\n";
    for (const std::string& line : advice)
        text += line + "\n";
    return text;
}

DriveResults CalculateDrive(const DriveInputs& in)
{
    using enum DriveInput;
    DriveResults out;
    Checker check(in, out);
    const bool screw = in.isScrewDrive;
    const bool stepper = in.isStepper;

    double L = 0, d = 0, dc = 0, p = 0, z = 0, b = 0;
    if (screw) {
        L = check.Range(check.Real(Length), 10, 10000, Length, "Wrong spindle length");
        d = check.Range(check.Real(Diameter), 3, 100, Diameter, "Wrong spindle diameter");
        dc = check.Real(CoreDiameter);
        // Compares with d, so the diameter must be read first: at a diameter of 16 a core of 16 is
        // marked.
        check.Mark(!(dc >= 3 && dc < d), CoreDiameter, "Wrong spindle core diameter");
        p = check.Range(check.Real(Pitch), 2, 50, Pitch, "Wrong spindle pitch");
    } else {
        z = check.Range(check.Integer(BeltTeeth), 5, 500, BeltTeeth, "Wrong belt pinion teeth");
        b = check.Range(check.Real(BeltPitch), 0.5, 30, BeltPitch, "Wrong belt pitch");
    }
    const double m = check.Range(check.Real(Weight), 0.01, 5000, Weight, "Wrong axis weight");

    double i = 1.0;
    if (in.hasGear) {
        const double zp = check.Range(check.Integer(PinionTeeth), 5, 500, PinionTeeth, "Wrong pinion teeth");
        const double zw = check.Range(check.Integer(WheelTeeth), 5, 500, WheelTeeth, "Wrong gear wheel");
        // A pinion of 20 teeth on a wheel of 40 gives 2.000.
        i = zw / zp;
        out.gearRatio = Fixed(i, 3);
    }

    const double u = stepper
                         ? check.Range(check.Integer(Pulses), 1, 100000, Pulses, "Wrong microsteps")
                         : check.Range(check.Integer(Pulses), 1, 20000000, Pulses, "Wrong encoder pulses");

    double alpha = 0, torque = 0, current = 0, inductance = 0, Jm = 0, U = 0, P = 0, Tn = 0;
    if (stepper) {
        alpha = check.Range(check.Real(MotorRow1), 0.1, 90, MotorRow1, "Wrong step angle");
        // The range applies to the torque as entered; the reduction follows, so 2 passes as 2 and
        // is used as about 0.99.
        torque = check.Range(check.Real(MotorRow2), 0.01, 100, MotorRow2, "Wrong torque value");
        // Holding torque to the torque usable at speed.
        torque = torque / std::sqrt(2.0) * 0.7;
        current = check.Range(check.Real(MotorRow3), 0.1, 50, MotorRow3, "Wrong current");
        check.Range(check.Real(MotorRow4), 0.01, 100, MotorRow4, "Wrong resistance value");
        inductance = check.Range(check.Real(MotorRow5), 0.01, 100, MotorRow5, "Wrong induction value");
        Jm = check.Range(check.Real(MotorRow6), 0.1, 30000, MotorRow6, "Wrong inertia");
        U = check.Range(check.Real(SupplyVoltage), 12, 1000, SupplyVoltage, "Wrong supply voltage");
    } else {
        // Only checked: the servo's speed limit below comes from power and nominal torque. The
        // stall torque likewise enters no result.
        check.Range(check.Real(MotorRow1), 1, 100000, MotorRow1, "Wrong nom rpm");
        P = check.Range(check.Real(MotorRow2), 5, 30000, MotorRow2, "Wrong power value");
        Tn = check.Range(check.Real(MotorRow3), 0.01, 100, MotorRow3, "Wrong nom torque");
        const double Ts = check.Real(MotorRow4);
        check.Mark(!(Ts >= 0.01 && Ts <= 1000 && Ts >= Tn), MotorRow4, "Wrong stall torque");
        Jm = check.Range(check.Real(MotorRow5), 0.1, 30000, MotorRow5, "Wrong inertia");
    }
    const double s = check.Real(BrakingSpace);
    if (in.calcBraking)
        check.Mark(!(s >= 1), BrakingSpace, "Wrong limit switch space.");

    // Pulses per motor revolution and travel per revolution of the screw or pulley.
    const double q = stepper ? 360.0 / alpha * u : u;
    const double t = screw ? p : z * b;

    out.stepsPerMm = Fixed(q * i / t, 4);

    // For a belt this is 0 / 0, so k and screwLimit may be used only in screw branches.
    const double k = dc / (L * L) * in.bearingFactor; // critical screw speed, rpm
    if (screw)
        out.criticalRpm = Fixed(k, 0);

    // Inertias in kg cm²; the screw is steel of 7.8 g/cm³.
    double Js = 0.0;
    double Jl = 0.0;
    if (screw) {
        // Halving the diameter and changing mm to cm gives d / 20 as the radius in cm; the last
        // 1000 turns grams into kilograms.
        const double ms = kPi * std::pow(d / 20, 2) * (L / 10) * 7.8 / 1000;
        Js = 0.5 * ms * std::pow(d / 20, 2);
        // The moved weight acts like an inertia of m * (p / 2π)², here in kg mm²; the 100 brings
        // it to kg cm².
        Jl = m / std::pow(2 * kPi / p, 2) / 100;
    } else {
        Jl = m / std::pow(2 * kPi / t, 2) / 100;
    }
    // The load seen by the motor falls with the square of the gear ratio: 6 without a gear becomes
    // 1.5 at i = 2.
    const double ratio = (Js + Jl) / (i * i) / (Jm / 1000);
    out.inertiaRatio = Fixed(ratio, 2);
    // From 0.8 to 2 there is no advice. The test of i is needed because zero pinion teeth can make
    // it infinite, which brings the ratio to 0 and would otherwise count as a small load.
    if (Above(ratio, 2))
        out.advice.push_back(
            Translate("Choosing a bigger motor or adding a gear box improves the acceleration."));
    else if (Below(ratio, 0.8) && std::isfinite(i))
        out.advice.push_back(i != 1.0
                                 ? Translate("You can decrease the Gear ratio to get a better performance.")
                                 : Translate("You can choose a smaller motor without loosing performance."));

    // The motor turns i times for one turn of the screw or pulley.
    const double screwLimit = k * i;
    double corner = 0.0;
    if (stepper) {
        // For example, 48 V, a current of 4 and an inductance of 3 give about 764 rpm.
        corner = U / (2 * kPi * current * inductance) * 1200;
        out.cornerRpm = Fixed(corner, 0);
        if (screw && Above(screwLimit, corner))
            out.advice.push_back(Translate("A higher supply voltage can improve the max. speed."));
    }

    const double lead = screw ? p / 10 : t / 10; // cm per revolution
    // Expresses the motor's inertia as a mass moving with the axis. With lead in cm, kg cm²
    // becomes kg, and i enters squared because the motor turns i times per screw turn.
    const double motorMass = (Jm / 1000) * std::pow(2 * kPi / lead, 2) * i * i;
    const double M = screw ? m + Js * std::pow(2 * kPi / lead, 2) + motorMass : m + motorMass;

    const double motorTorque = stepper ? torque : Tn;
    // Thrust is torque times 2π over the travel per turn; the factor 1000 within 2000 allows for t
    // being in mm.
    const double F = motorTorque / t * 2000 * kPi * in.driveEfficiency * in.gearEfficiency * i;

    // A servo of 400 W and 1.27 Nm comes to about 3008 rpm.
    const double nmax = stepper ? corner : P / (2 * kPi * Tn) * 60;
    double nm = nmax;
    // std::min would return nmax when only screwLimit is NaN and so show a plausible speed; the
    // explicit test keeps the result at "-".
    if (screw)
        nm = std::isnan(nmax) || std::isnan(screwLimit) ? std::nan("") : std::min(nmax, screwLimit);
    // nm is the motor's speed, so the frequency needs no gear ratio but the velocity does. At 600
    // rpm, 2000 pulses, pitch 5 and no gear, the results are 20.00 kHz and 3000 mm/min.
    const double f = nm * q / 60000;
    const double v = nm / i * t;
    out.pulseFrequency = Fixed(f, 2, " kHz");
    out.maxVelocity = Fixed(v, 0, " mm/min");
    if (Above(f, 25))
        out.advice.push_back(Translate("Check if your motor driver supports the pulse frequency."));

    // Force over mass is in m/s²; the 1000 makes it mm/s².
    const double a = F / M * 1000;
    out.acceleration = Fixed(a, 0);
    if (in.calcBraking)
        out.brakingVelocity = Fixed(std::sqrt(a * s) * 60, 0, " mm/min");
    // This is v² / 2a computed in metres and shown in mm: 3000 mm/min at 1000 mm/s² needs 1.25 mm.
    out.brakingDistance = Fixed(std::pow(v / 60000, 2) * 0.5 / (a / 1000) * 1000, 2, " mm");
    return out;
}

// The factor scales the thrust, and with it the acceleration, in direct proportion.
std::optional<double> DriveEfficiencyFor(int driveType)
{
    switch (driveType) {
    case 0:
        return 0.8;
    case 1:
        return 0.3;
    case 2:
        return 0.9;
    default:
        return std::nullopt;
    }
}

std::optional<double> GearEfficiencyFor(int transmission)
{
    switch (transmission) {
    case 0:
    case 2:
        return 0.9;
    case 1:
        return 0.8;
    case 3:
        return 0.5;
    default:
        return std::nullopt;
    }
}

// The critical speed is proportional to this factor: a core of 12 over a length of 1000 allows
// 2640 rpm with selection 0 but 408 with selection 3.
std::optional<double> BearingFactorFor(int bearing)
{
    switch (bearing) {
    case 0:
        return 220000000.0;
    case 1:
        return 151000000.0;
    case 2:
        return 97000000.0;
    case 3:
        return 34000000.0;
    default:
        return std::nullopt;
    }
}

} // namespace talvex
