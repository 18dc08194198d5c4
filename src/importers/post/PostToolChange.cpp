// Tool change blocks of each mode, and the cutting values of a multi-tool drawing's tools.
#include "importers/post/GCodeNumber.h"
#include "importers/post/PostProcessor.h"

#include "core/Logging.h"

#include <cmath>

namespace talvex {
namespace {

std::string SpindleOn(const char* m, double speed)
{
    return std::string(m) + " S" + FormatGCodeWhole(speed, "S");
}

std::string ToolLine(const char* m, std::int32_t tool)
{
    return std::string(m) + " T" + std::to_string(tool);
}

void AppendToolChangeComment(std::string& out)
{
    out += kProgramLineEnd;
    out += "(Tool Change)";
    out += kProgramLineEnd;
}

} // namespace

bool PostProcessor::SelectSmartWopTool(int number)
{
    for (const SmartWopTool& t : tools) {
        if (t.number != number)
            continue;
        spindleSpeed = t.spindleSpeed;
        toolDiameter = t.diameter;
        peckDepth = t.drillingInfeed;
        infeedPerPass = t.infeedPerPass;
        maxXYFeed = t.xyFeed;
        maxZFeed = t.zFeed;
        rampAngle = t.rampAngle;
        safetyHeight = t.heightAboveMaterial + topOfMaterial;
        return true;
    }
    return false;
}

void PostProcessor::ToolChange(std::string& out, int layer, bool drillTool, int segment)
{
    if (layer < 0 || layer >= static_cast<int>(layers.size())) {
        LogMessage(kLogImportVerbose, "PP: ToolChange: no layer %d.", layer);
        return;
    }
    const tLayer& l = layers[layer];
    const std::int32_t requested = drillTool ? l.drillTool : l.tool;

    if (smartWopMode || smartWopMultiTool) {
        if (requested != currentTool) {
            currentTool = requested;
            currentSpindleSpeed = l.spindleSpeed;
            AppendToolChangeComment(out);
            AppendLine(out, ToolLine(smartWopMode ? "M66" : "M6", currentTool));
            AppendLine(out, SpindleOn("M3", currentSpindleSpeed));
            if (smartWopMultiTool)
                AppendLine(out, " G43");
        } else if (l.spindleSpeed != currentSpindleSpeed) {
            currentSpindleSpeed = l.spindleSpeed;
            if (smartWopMode)
                AppendLine(out, "G53" + GWord("G0") + ZWord(0.0, true));
            AppendLine(out, SpindleOn("M3", currentSpindleSpeed));
        }
        return;
    }

    // The next words are written in full whether a tool change follows or not; the tool and the
    // speed stay as the machine has them.
    const std::int32_t keepTool = currentTool;
    const double keepSpeed = currentSpindleSpeed;
    ResetModalMemory();
    currentTool = keepTool;
    currentSpindleSpeed = keepSpeed;

    const tSegment* own = nullptr;
    if (!drillTool && segment >= 0 && segment < static_cast<int>(l.segments.size()) && l.segments[segment].ownValues)
        own = &l.segments[segment];
    const std::int32_t tool = own ? own->ownTool : requested;
    // A segment's own tool runs at the segment's own speed when it has one.
    const double speed = own && own->ownPower > 0.0 ? own->ownPower : l.spindleSpeed;
    if (tool == currentTool) {
        // No tool to change (tool 0 at the start among them): the spindle still has to run, at
        // this speed. The knife has no spindle to start without a tool.
        if (!tangentialKnife && std::round(speed) != std::round(currentSpindleSpeed)) {
            currentSpindleSpeed = speed;
            AppendLine(out, SpindleOn(horseShoeMode ? "M4" : "M3", currentSpindleSpeed));
        }
        return;
    }
    currentTool = tool;
    currentSpindleSpeed = speed;

    if (horseShoeMode) {
        AppendToolChangeComment(out);
        AppendLine(out, ToolLine("M6", currentTool));
        AppendLine(out, SpindleOn("M4", currentSpindleSpeed));
        AppendLine(out, "G55");
        AppendLine(out, " G0" + ZWord(safetyHeight, true));
    } else if (tangentialKnife) {
        if (currentTool == 0)
            return;
        AppendToolChangeComment(out);
        AppendLine(out, "M5");
        AppendLine(out, "G53 G0 " + ZWord(safetyHeight, true));
        AppendLine(out, ToolLine("M6", currentTool));
        AppendLine(out, SpindleOn("M3", currentSpindleSpeed));
        // The knife repeats its whole block at every layer.
        ResetModalMemory();
    } else {
        AppendToolChangeComment(out);
        AppendLine(out, "M5 G0 " + ZWord(safetyHeight, true));
        AppendLine(out, ToolLine("M6", currentTool));
        AppendLine(out, SpindleOn("M3", currentSpindleSpeed));
    }
}

} // namespace talvex
