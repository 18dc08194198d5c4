/*
 * Holds the catalogue data for motors and screws and turns a chosen row into the texts of the
 * calculator's fields. The choice lists and the row texts read the same arrays, so a row's index
 * links them: a row inserted in the middle shifts the later choices as well. Numbers are formatted
 * only when a row is asked for, with a fixed count of decimals for each field.
 */
#include "ui/setup/DriveTables.h"

#include "core/Translate.h"
#include "ui/setup/DriveCalculation.h"

namespace talvex {

const std::array<StepperMotorRecord, 10> StepperMotorTable = {{
    {"HS56-0818-03", 1.8, 300, 1.8, 1.8, 5.5, 1.1},
    {"HS56-1442-03", 1.8, 480, 4.2, 0.46, 2.2, 2},
    {"H7823-1741 Sanyo Denki", 1.8, 840, 4, 0.65, 2.4, 4},
    {"HS60-2150-03", 1.8, 840, 5, 0.52, 2, 3},
    {"HS86-3263-03", 1.8, 1600, 6.3, 0.36, 2.2, 4.5},
    {"SM2862-5255 Sanyo Denki", 1.8, 3000, 6, 0.36, 2.8, 7},
    {"SM2863-5255 Sanyo Denki", 1.8, 4500, 6, 0.46, 3.8, 9.2},
    {"HS86-5880-03", 1.8, 3200, 8, 0.42, 3.7, 8.2},
    {"SY42STH47", 1.8, 68, 1.68, 1.65, 2.8, 0.43},
    {"SY60STH86", 1.8, 840, 4.2, 0.65, 3.2, 3},
}};

// Power comes before speed here, while MotorRowTexts shows speed first; a new row follows the
// order of the record's fields, not that of the dialog.
const std::array<ServoMotorRecord, 8> ServoMotorTable = {{
    {"Q2AA10150", 1500, 2000, 7.2, 20.5, 7990},
    {"R2AA06020FX", 200, 3000, 0.637, 2.2, 220},
    {"R2AA06020FC", 200, 3000, 0.637, 2.2, 220},
    {"R2AA06040FX", 400, 3000, 1.27, 4.8, 410},
    {"R2AA06040FC", 400, 3000, 1.27, 4.8, 410},
    {"R2AA08075FX", 750, 3000, 2.39, 8.5, 1800},
    {"R2AA08075FC", 750, 3000, 2.39, 8.5, 1800},
    {"G403-534 MOOG", 950, 6300, 1.65, 3, 390},
}};

const std::array<SpindleRecord, 30> SpindleTable = {{
    {"6x2", 6, 2, 4.7},      {"8x2,5", 8, 2.5, 6.3},  {"10x2", 10, 2, 8.3},    {"10x3", 10, 3, 7.9},
    {"10x4", 10, 4, 7.4},    {"12x2", 12, 2, 9.9},    {"12x4", 12, 4, 9.4},    {"12x5", 12, 5, 9.3},
    {"14x4", 14, 4, 11.9},   {"16x2", 16, 2, 14.3},   {"16x4", 16, 4, 13.8},   {"16x5", 16, 5, 12.7},
    {"16x10", 16, 10, 12.6}, {"20x5", 20, 5, 16.7},   {"25x5", 25, 5, 21.7},   {"25x10", 25, 10, 20.5},
    {"25x20", 25, 20, 21.7}, {"25x25", 25, 25, 21.5}, {"32x5", 32, 5, 28.7},   {"32x10", 32, 10, 27.8},
    {"32x20", 32, 20, 27.5}, {"32x32", 32, 32, 28.4}, {"32x40", 32, 40, 26.9}, {"40x5", 40, 5, 36.7},
    {"40x10", 40, 10, 34},   {"40x20", 40, 20, 35.2}, {"40x40", 40, 40, 34.2}, {"50x10", 50, 10, 44},
    {"50x50", 50, 50, 43.5}, {"63x10", 63, 10, 57},
}};

namespace {

// Works for all three tables because each record has a `name`. The extra first entry puts row 0 at
// choice 1, so a caller subtracts 1 before asking for a row's texts.
template <class Table> std::vector<std::string> ChoiceEntries(const Table& table)
{
    std::vector<std::string> entries{Translate("custom values")};
    for (const auto& row : table)
        entries.emplace_back(row.name);
    return entries;
}

} // namespace

std::vector<std::string> MotorChoiceEntries(bool stepper)
{
    return stepper ? ChoiceEntries(StepperMotorTable) : ChoiceEntries(ServoMotorTable);
}

std::vector<std::string> SpindleChoiceEntries()
{
    return ChoiceEntries(SpindleTable);
}

// The order is that of the calculator's fields, not of the record: a stepper's holding torque
// moves up to second place and its inertia goes last. For "SY42STH47" the inertia 68 is shown
// without decimals.
std::array<std::string, 6> MotorRowTexts(bool stepper, std::size_t row)
{
    if (stepper) {
        // The at() throws std::out_of_range for a row past the end, so choice 0 must be sorted out
        // before the subtraction.
        const StepperMotorRecord& m = StepperMotorTable.at(row);
        return {FixedText(m.stepAngle, 1),  FixedText(m.holdTorque, 3), FixedText(m.current, 2),
                FixedText(m.resistance, 2), FixedText(m.inductance, 2), FixedText(m.inertia, 0)};
    }
    const ServoMotorRecord& m = ServoMotorTable.at(row);
    return {FixedText(m.speed, 1),       FixedText(m.power, 3),   FixedText(m.nomTorque, 2),
            FixedText(m.stallTorque, 2), FixedText(m.inertia, 2), std::string()};
}

std::array<std::string, 3> SpindleTexts(std::size_t row)
{
    const SpindleRecord& s = SpindleTable.at(row);
    return {FixedText(s.diameter, 2), FixedText(s.pitch, 2), FixedText(s.coreDiameter, 2)};
}

} // namespace talvex
