/*
 * Gives tests a milling machine with the axes X, Y, Z and W on top of the parameter files, and
 * collects failed assertions and log lines for them to check. SetUp opens the files before it sets
 * the machine type and builds the axis map. TearDown returns the shared objects to their defaults,
 * because they outlive a single test.
 */
#pragma once
// The process-wide machine model the views read (axis parameters, axis map, tool table, surface
// map, parameter files) set up in a private folder and put back after each test.
#include "ParaFileFixture.h"
#include "core/Assert.h"
#include "core/Logging.h"
#include "core/ParameterFiles.h"
#include "core/Parameters.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/SurfaceMapping.h"
#include "machine/ToolTable.h"
#include "support/AxisValues.h"

#include <string>
#include <vector>

namespace talvex::test {

class MachineStateFixture : public ParaFileFixture {
protected:
    // Letter codes of the axis map.
    static constexpr int kX = 1, kY = 2, kZ = 3, kW = 9;

    void SetUp() override
    {
        SetLogLevel(7);
        SetLogMask(0x3FF0);
        OpenParameterFiles();
        GetMachineSettings().MachineType = kMillingMachine;
        GetAxisMap().Build({kX, kY, kZ, kW}, kMillingMachine, GetAxisParameters());
    }
    void TearDown() override
    {
        SetActiveBackEnd(nullptr);
        // Makes RealState the active one again. A test that selects another coordinate system in
        // RealState puts that back itself, as LogZReadsTheActiveBackEnd does.
        SetActiveState(RealState());
        GetToolTable().Clear();
        GetSurfaceMapping().Reset();
        GetAxisParameters() = AxisParameters{};
        GetAxisMap() = AxisMap{};
        GetMachineSettings() = MachineSettings{};
        CloseParameterFiles(false);
        Parameters::ResetForTest();
        SetLogLevel(kInitialLogLevel);
        SetLogMask(kInitialLogMask);
    }
    static void PutTool(int number, int place, const Vector3D& offset, int altZaxis = 0)
    {
        ToolRecord tool;
        tool.number = number;
        tool.place = place;
        tool.offset = offset;
        tool.altZaxis = altZaxis;
        GetToolTable().Put(tool);
    }
    // Counts matching lines, not matches: a line that contains the text twice counts once.
    int LogCount(const std::string& part) const
    {
        int n = 0;
        for (const auto& line : log_)
            if (line.find(part) != std::string::npos)
                ++n;
        return n;
    }

    std::vector<std::string> reports_;
    // Declared after reports_, so it is destroyed first and its callback cannot reach a vector
    // that is already gone.
    ScopedAssertionHandler handler_{[this](const AssertionReport& r) { reports_.emplace_back(r.message); }};
};

} // namespace talvex::test
