#pragma once
// The cutting and drilling values of a layer, alike in the post-processor's layers and in the
// DXF import's remembered rows, so that either takes the other's by one assignment.
#include <cstdint>

namespace talvex {

struct LayerCutValues {
    double spindleSpeed = 0.0;
    std::int32_t tool = 0;
    double zValue = 0.0;
    double topOfMaterial = 0.0;
    double safetyHeight = 0.0;
    double zFeed = 0.0;
    double xyFeed = 0.0;
    double drillDepth = 0.0;
    double drillRetract = 0.0;
    double drillDwell = 0.0;
    double drillPeck = 0.0;
    std::int32_t drillCycle = 0; // 0, 81, 82 or 83
    double drillFeed = 0.0;
    std::int32_t drillTool = 0;
};

} // namespace talvex
