#pragma once
// The Maintenance page of the configuration dialog as values: the maintenance and lubrication
// intervals, each armed by its box, the lubrication pulse and the document of instructions. The
// boxes are not stored: an interval whose box is clear stores 0, the document an empty name.
#include <array>
#include <string>

namespace talvex {

class ConfigQuestionPort;
class MachineSettings;

// The five intervals in the page's order.
enum MaintenanceInterval : int {
    kMaintHours,
    kMaintDays,
    kLubeOpMins,
    kLubeTotMins,
    kLubeDist,
    kIntervalCount
};

struct MaintenanceValues {
    std::array<bool, kIntervalCount> armed{};
    std::array<double, kIntervalCount> interval{};
    bool showDocument = false;
    std::string document;
    double pulseSecs = 0;
};

// The controls for the settings: a box is ticked by a value above 0, "Display PDF file" by a
// name.
MaintenanceValues LoadMaintenanceValues(const MachineSettings& settings);
// The controls into the settings. "MaintDsiplayPdf", the reminder's offer of the document, is on
// exactly when a name is stored.
void StoreMaintenanceValues(const MaintenanceValues& values, MachineSettings& settings);

// A box after Enter in its field (or after the field was edited and left): ticked when the text
// reads above 0.
bool IntervalArmed(const std::string& text);
// "Display PDF file" after Enter in the name: ticked when there is one.
inline bool DocumentArmed(const std::string& name)
{
    return !name.empty();
}

// The reminder hands the document to the desktop's default program, so only a PDF is taken: a
// name ending in ".pdf" in any letter case.
bool IsPdfName(const std::string& name);
// False, after telling the operator why, while a document to display is no PDF.
bool MaintenanceCanSave(const MaintenanceValues& values, ConfigQuestionPort& questions);

} // namespace talvex
