/*
 * Fills the live machine settings, axis parameters and axis map with a three-axis mill, and can
 * store them in the parameter table. SetUpStarterMachine builds first and then saves from those
 * same live objects, so the fields set here replace what they held. TableHoldsAMachine works the
 * other way, reading a table into a map of its own and leaving the live one alone.
 */
#include "ui/app/StarterMachine.h"

#include "core/Logging.h"
#include "core/ParameterFiles.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"

#include <array>

namespace talvex {

namespace {

struct StarterAxis {
    double minPosition, maxPosition; // mm
};
// X, Y and Z of a small gantry mill; Z works below its home at the top.
constexpr std::array<StarterAxis, 3> kStarterTravel = {{{0, 600}, {0, 400}, {-100, 0}}};

} // namespace

void BuildStarterMachine()
{
    MachineSettings& settings = GetMachineSettings();
    settings.MachineType = kMillingMachine;
    settings.MachineDescr = "3-axis mill";
    settings.CenterTolerance = 0.01;
    settings.TrajectTol = 0.01;
    settings.MinS = 0;
    settings.MaxS = 24000;
    settings.DefaultFeed = 1000;

    AxisParameters& axes = GetAxisParameters();
    for (std::size_t a = 0; a < kStarterTravel.size(); ++a) {
        // At full speed an axis needs 1000 steps/mm x 100 mm/s = 100000 steps a second, reached
        // after 100 / 1000 = 0.1 s of WorkAcceler.
        AxisRecord& r = axes.Axes[a];
        r.Resolution = 1000;    // steps per mm
        r.MaxVelocity = 100;    // mm/s
        r.RefVelocity = 20;
        r.WorkAcceler = 1000;   // mm/s^2
        r.StopAcceler = 2000;
        r.MaxJumpVel = 2;
        r.MinPosition = kStarterTravel[a].minPosition;
        r.MaxPosition = kStarterTravel[a].maxPosition;
        r.RefTolerance = 1;
        r.DisplayAxis = true;
    }
    // Ascending, as the configuration dialog and the main window keep the lists.
    axes.JogSpeed = {60, 300, 1000, 3000, 6000};
    axes.JogStep = {0.01, 0.1, 1, 10, 0};
    // Indexes into JogSpeed, counted from 0: a change to that list has to move them too.
    axes.JogFastLin = axes.JogFastRot = 4; // 6000 mm/min
    axes.JogSlowLin = axes.JogSlowRot = 1; // 300 mm/min
    axes.Validate(kMillingMachine);
    GetAxisMap().Build({1, 2, 3}, kMillingMachine, axes);
}

void SetUpStarterMachine()
{
    BuildStarterMachine();
    MachineSettings& settings = GetMachineSettings();
    AxisParameters& axes = GetAxisParameters();
    ParaFile& file = GetParameterFile(ParamFile::ParameterTable);
    settings.Save(file, true);
    axes.Save(file);
    GetAxisMap().Write(file);
    // A failed write is only logged; the live objects still hold the machine for this run.
    if (!file.Write())
        LogMessage(kLogAlways | 1, "first start: the three-axis machine could not be saved");
    LogMessage(kLogAlways | 3, "first start: no defaults chooser yet; a three-axis mill was set up");
}

bool TableHoldsAMachine(ParaFile& table)
{
    AxisMap map;
    map.Read(table);
    return map.UsedMask() != 0;
}

} // namespace talvex
