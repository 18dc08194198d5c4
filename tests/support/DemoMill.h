#pragma once
// Private folders for a run of the whole program: a three-axis mill (X 0..600, Y 0..400,
// Z -100..0, 100 mm/s on every axis, tool 2 in the table) in demo mode, English, the two
// start-up notices and the first-idle handwheel notice silenced, the repository's resources.
#include "support/TempConfigDir.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace talvex::test {

inline void WriteDemoMill(const TempConfigDir& dir, const char* resources)
{
    setenv(TempConfigDir::kResourcesEnv, resources, 1);
    std::ostringstream text;
    text << "Language=English\r\nMachineType=0\r\nMachineDescr=3-axis mill\r\nDemoMode=1\r\n"
         << "CenterTolerance=0.01\r\nTrajectTol=0.01\r\nDefaultFeed=1000.0\r\nMaxS=24000.0\r\n";
    const double travel[3][2] = {{0, 600}, {0, 400}, {-100, 0}};
    for (int a = 0; a < 3; ++a) {
        char n[4];
        std::snprintf(n, sizeof n, "%02d", a);
        text << "Resolution_" << n << "=1000.0\r\nMaxVelocity_" << n << "=100.0\r\nRefVelocity_" << n
             << "=20.0\r\nStopAcceler_" << n << "=2000.0\r\nWorkAcceler_" << n << "=1000.0\r\nMaxJumpVel_" << n
             << "=2.0\r\nMinPosition_" << n << "=" << travel[a][0] << "\r\nMaxPosition_" << n << "="
             << travel[a][1] << "\r\nRefTolerance_" << n << "=1.0\r\nDisplayAxis_" << n << "=1\r\n";
    }
    text << "Axis#0=X\r\nAxis#1=Y\r\nAxis#2=Z\r\n";
    dir.Write("config/ParameterTable.txt", text.str());
    dir.Write("config/GuiSettings.txt", "doNotAnoy_01=1\r\ndoNotAnoy_02=1\r\ndoNotAnoy_06=1\r\n");
    dir.Write("config/ToolTable.txt", "numTools=1\r\nnumT_00=2\r\nnumP_00=2\r\ndia1_00=6.0\r\n");
    for (const char* name : {"VariableTable.txt", "MappingTable.txt", "Users.txt"})
        dir.Write(std::string("config/") + name, "");
}

} // namespace talvex::test
