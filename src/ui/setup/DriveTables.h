#pragma once
// Typical drive components whose data the drive calculator offers: stepping motors, servo motors
// and screws. A row's position is its identity: the calculator's choice entry k (k >= 1) is row
// k - 1, entry 0 being "custom values". Constant; any thread.
#include <array>
#include <string>
#include <vector>

namespace talvex {

struct StepperMotorRecord {
    const char* name;
    double stepAngle;  // degrees per full step
    double inertia;    // g cm²
    double current;    // A
    double resistance; // Ohm
    double inductance; // mH
    double holdTorque; // N m
};

struct ServoMotorRecord {
    const char* name;
    double power;       // W
    double speed;       // rpm
    double nomTorque;   // N m
    double stallTorque; // N m
    double inertia;     // g cm²
};

struct SpindleRecord {
    const char* name;    // diameter "x" pitch, as the maker writes it
    double diameter;     // mm
    double pitch;        // mm per revolution
    double coreDiameter; // mm
};

extern const std::array<StepperMotorRecord, 10> StepperMotorTable;
extern const std::array<ServoMotorRecord, 8> ServoMotorTable;
extern const std::array<SpindleRecord, 30> SpindleTable;

// The entries of the calculator's motor and screw choices: the translated "custom values", then
// the table's names untranslated, in table order.
std::vector<std::string> MotorChoiceEntries(bool stepper);
std::vector<std::string> SpindleChoiceEntries();

// What the calculator's fields show for a table row (the caller checks the row): the motor rows
// 1 to 6 (the servo motor's row 6 empty), and a screw's diameter, pitch and core diameter.
std::array<std::string, 6> MotorRowTexts(bool stepper, std::size_t row);
std::array<std::string, 3> SpindleTexts(std::size_t row);

} // namespace talvex
