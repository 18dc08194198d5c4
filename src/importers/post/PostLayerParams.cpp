// Layer parameters: default feeds for ordinary layers, the SmartWOP layer-name grammar, the
// multi-tool text grammar with its tool-table fallbacks, and the completion after reading.
#include "importers/post/PostProcessor.h"

#include "core/Logging.h"
#include "core/NumberText.h"
#include "machine/ToolTable.h"

#include <climits>
#include <cmath>

namespace talvex {
namespace {

// Only the bytes a to z change, whatever the locale. The layer grammars search for upper-case
// keys, so names and texts must pass through here first.
std::string UpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The whole rest of the name after the prefix, "_" read as the point.
double NumberAfterPrefix(std::string_view text, std::size_t prefix)
{
    // The caller must have matched the prefix, since substr throws when the start lies past the
    // end. "WERKSTK_19_5" with a prefix of 8 leaves "19_5", read as 19.5.
    std::string rest(text.substr(prefix));
    for (char& c : rest)
        if (c == '_')
            c = '.';
    return TextToDoubleOr0(rest);
}

// A tool number cut toward zero; false for a value an int cannot hold.
bool ToolNumberOf(double value, std::int32_t& number)
{
    const double t = std::trunc(value);
    // The negated test also turns away NaN, which fails both comparisons. It has to come before
    // the cast, which is undefined for a double outside the int range. A rejected value leaves
    // number unchanged.
    if (!(t >= INT_MIN && t <= INT_MAX))
        return false;
    number = static_cast<std::int32_t>(t);
    return true;
}

// A key's value when it is there and within [low, high].
bool InRange(bool found, double v, double low, double high)
{
    return found && v >= low && v <= high;
}

// Being finite, it makes InRange reject infinity even where no upper bound is meant.
constexpr double kNoLimit = 1e308;

// "CLAMEX_" and the value: a connector layer with its own cutter.
void ReadClamexLayer(tLayer& l, std::string_view text)
{
    l.clamexValue = NumberAfterPrefix(text, 7);
    l.clamex = true;
    l.tool = 2;
    l.spindleSpeed = 5000.0;
    l.xyFeed = 1000.0;
}

} // namespace

// Finds the first place the key occurs and reads the run of digits, "-" and "_" right behind it.
// The result tells whether the key is there, not whether a number follows; value is 0 when the key
// is missing. In "Z12_5F3000FZ500" the key "Z" gives 12.5, "F" gives 3000 and "FZ" gives 500.
bool PostProcessor::ValueAfterKey(std::string_view text, std::string_view key, double& value)
{
    value = 0.0;
    if (key.empty())
        return false;
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos)
        return false;
    const std::size_t from = at + key.size();
    std::size_t to = text.find_first_not_of("0123456789-_", from);
    if (to == std::string_view::npos)
        to = text.size();
    std::string run(text.substr(from, to - from));
    for (char& c : run)
        if (c == '_')
            c = '.';
    value = TextToDoubleOr0(run);
    return true;
}

// Walks the table from its first record, so with duplicate numbers the first one wins. record is
// written only on a match; on false the caller keeps what it had.
bool PostProcessor::ToolInTable(int number, ToolRecord& record) const
{
    const ToolTable& table = toolTable ? *toolTable : GetToolTable();
    ToolRecord r;
    for (bool more = table.GetFirst(r); more; more = table.GetNext(r)) {
        if (r.number == number) {
            record = r;
            return true;
        }
    }
    return false;
}

void PostProcessor::PP_SmartWOP(const LayerRecord& record, std::int32_t colour, const std::string& text)
{
    // A polyline still collecting vertices is finished first, so that it is placed before this
    // layer's data is added or changed.
    PPclose();
    const int index = FindOrAddLayer(record.name);
    if (index < 0)
        return;
    LogMessage(kLogImportDebug, "Add/Update LAYER: %s No.:%d flags: %d\n", record.name.c_str(), index,
               record.flags);
    layers[index].colour = colour;
    // The name grammar has precedence when both flags are set. The multi-tool grammar reads the
    // text instead of the name, and in neither mode the layer takes the processor's present speed
    // and feeds.
    if (smartWopMode) {
        ReadSmartWopName(index, UpperAscii(record.name));
    } else if (smartWopMultiTool) {
        ReadMultiToolText(index, UpperAscii(text));
    } else {
        tLayer& l = layers[index];
        l.tool = 0;
        l.spindleSpeed = spindleSpeed;
        l.xyFeed = maxXYFeed;
        l.zFeed = maxZFeed;
    }
}

// Combines the processor's present values with the layer's own zValue and zFeed, so those two must
// be read beforehand and safetyHeight must already include topOfMaterial. With a thickness of 19
// the retract height is 21.
void PostProcessor::CompleteSmartWopLayer(tLayer& l) const
{
    l.spindleSpeed = spindleSpeed;
    l.tool = 1;
    l.safetyHeight = safetyHeight;
    l.topOfMaterial = topOfMaterial;
    l.drillDepth = l.zValue;
    l.drillRetract = topOfMaterial + 2.0;
    l.drillDwell = 0.0;
    l.drillPeck = peckDepth;
    l.drillCycle = 83;
    l.drillFeed = l.zFeed;
    l.drillTool = 1;
}

void PostProcessor::ReadSmartWopName(int index, const std::string& name)
{
    // The three definitions may arrive in any order. This test runs before the present name is
    // read, so the name bringing the last definition completes nothing yet; the next call does, or
    // CompleteSmartWopLayers when none follows. smartWopApplied lets the thickness be added once:
    // a height of 40 over 19 becomes 59.
    if (smartWopThickness && smartWopToolData && smartWopFeedData && !smartWopApplied) {
        smartWopApplied = true;
        safetyHeight += topOfMaterial;
        for (int i = 0; i < index; ++i)
            CompleteSmartWopLayer(layers[i]);
    }
    tLayer& l = layers[index];
    bool error = false;
    double v = 0.0;
    bool found = false;

    if (StartsWith(name, "W_FM")) {
        // "W_FM5000FZ2000S18000ZW30" gives feeds of 5000 and 2000, a speed of 18000 and a ramp
        // angle of 30. Without the first three this name does not set smartWopFeedData; a ramp
        // angle missing or outside 0.1 to 90 just becomes 30.
        found = ValueAfterKey(name, "FM", maxXYFeed);
        if (!InRange(found, maxXYFeed, 0.1, kNoLimit)) {
            error = true;
            LogMessage(kLogImportVerbose, "PP_SmartWOP: FmaxXY false %f", maxXYFeed);
        }
        found = ValueAfterKey(name, "FZ", maxZFeed);
        if (!InRange(found, maxZFeed, 0.1, kNoLimit)) {
            error = true;
            LogMessage(kLogImportVerbose, "PP_SmartWOP: FmaxZ false %f", maxZFeed);
        }
        found = ValueAfterKey(name, "S", spindleSpeed);
        if (!InRange(found, spindleSpeed, 1.0, kNoLimit)) {
            error = true;
            LogMessage(kLogImportVerbose, "PP_SmartWOP: SpindelSpeed false %f", spindleSpeed);
        }
        found = ValueAfterKey(name, "ZW", rampAngle);
        if (!InRange(found, rampAngle, 0.1, 90.0)) {
            rampAngle = 30.0;
            LogMessage(kLogImportVerbose, "PP_SmartWOP: RampAngle false %f", rampAngle);
        }
        l.used = false;
        if (!error)
            smartWopFeedData = true;
    } else if (StartsWith(name, "W_D")) {
        // "W_D8ZP5ZF3AB40" gives a diameter of 8, a peckDepth of 5, an infeedPerPass of 3 and a
        // height of 40. The first two must lie within 0.1 to 25 for the name to count;
        // infeedPerPass falls back to peckDepth and the height to 40.
        found = ValueAfterKey(name, "W_D", toolDiameter);
        if (!InRange(found, toolDiameter, 0.1, 25.0)) {
            error = true;
            LogMessage(kLogImportVerbose, "PP_SmartWOP: Tool Diameter false %f", toolDiameter);
        }
        found = ValueAfterKey(name, "ZP", peckDepth);
        if (!InRange(found, peckDepth, 0.1, 25.0)) {
            error = true;
            LogMessage(kLogImportVerbose, "PP_SmartWOP: ApBohr false %f", peckDepth);
        }
        found = ValueAfterKey(name, "ZF", infeedPerPass);
        if (!InRange(found, infeedPerPass, 0.1, 25.0)) {
            infeedPerPass = peckDepth;
            LogMessage(kLogImportVerbose, "PP_SmartWOP: ApFraes false %f", infeedPerPass);
        }
        found = ValueAfterKey(name, "AB", v);
        if (!InRange(found, v, 0.1, kNoLimit)) {
            v = 40.0;
            LogMessage(kLogImportVerbose, "PP_SmartWOP: ZG0 false %f", v);
        }
        // Once the layers are completed the safety height is absolute: a later tool layer's
        // height above the material must not become an absolute Z.
        safetyHeight = smartWopApplied ? v + topOfMaterial : v;
        l.used = false;
        if (!error)
            smartWopToolData = true;
    } else if (StartsWith(name, "Z")) {
        ValueAfterKey(name, "Z", l.zValue);
        if (l.zValue < 0.0)
            l.zValue = 0.0;
        // The search stops at the first "F", so the XY feed has to come ahead of "FZ" in the name.
        // Without an "F" the layer is left unused.
        if (!ValueAfterKey(name, "F", l.xyFeed)) {
            error = true;
            LogMessage(kLogImportVerbose, "PP_SmartWOP: XYFeed false %f", l.xyFeed);
        }
        if (!ValueAfterKey(name, "FZ", l.zFeed)) {
            l.zFeed = l.xyFeed;
            LogMessage(kLogImportVerbose, "PP_SmartWOP: ZFeed false %f, XYFeed applied", l.zFeed);
        }
        l.used = !error;
        // Once the earlier layers have been completed, no later loop reaches this one, so it is
        // completed here, after its zValue and zFeed are set.
        if (smartWopApplied)
            CompleteSmartWopLayer(l);
    } else if (StartsWith(name, "WERKSTK_")) {
        topOfMaterial = NumberAfterPrefix(name, 8);
        smartWopThickness = true;
        for (int i = 0; i < index; ++i)
            layers[i].drillRetract = topOfMaterial + 2.0;
        l.used = false;
    } else if (StartsWith(name, "CLAMEX_")) {
        ReadClamexLayer(l, name);
    } else {
        LogMessage(kLogImportVerbose, "PP: Layer: %s unknown. Disabled.", l.name.c_str());
        l.used = false;
    }
}

void PostProcessor::ReadMultiToolText(int index, const std::string& text)
{
    tLayer& l = layers[index];
    double v = 0.0;
    // "WERKSTK_" must be tested ahead of the bare "W", which would otherwise take the thickness
    // for a tool.
    if (StartsWith(text, "WERKSTK_")) {
        topOfMaterial = NumberAfterPrefix(text, 8);
        smartWopThickness = true;
    } else if (StartsWith(text, "W")) {
        SmartWopTool tool;
        tool.Clear();
        std::int32_t number = 0;
        if (ValueAfterKey(text, "W", v) && v > 0.0 && ToolNumberOf(v, number)) {
            tool.number = number;
            ToolRecord record;
            const bool inTable = ToolInTable(number, record);
            // A value the text gives counts; the tool table fills in what it leaves out.
            auto read = [&](const char* key, double& target, double fallback) {
                double given = 0.0;
                const bool there = ValueAfterKey(text, key, given);
                // For "W3FM4000" the XY feed is 4000 whatever the table holds, and the other
                // values come from the record of tool 3, or are 0 when the table lacks it. A given
                // value under 0.1 counts as left out.
                target = there && given >= 0.1 ? given : (inTable ? fallback : 0.0);
            };
            read("AB", tool.heightAboveMaterial, record.SW_ab);
            read("ZP", tool.drillingInfeed, record.SW_zp);
            read("ZF", tool.infeedPerPass, record.SW_zf);
            read("FM", tool.xyFeed, record.SW_fm);
            read("FZ", tool.zFeed, record.SW_fz);
            read("S", tool.spindleSpeed, record.maxRpm);
            read("ZW", tool.rampAngle, record.SW_zw);
            if (!inTable)
                LogMessage(kLogImportVerbose, "PP_SmartWOP: Tool %d not in the tool table.", number);
        }
        LogMessage(kLogImportVerbose, "PP_SmartWOP: Tool %d hinzugefügt.", tool.number);
        tools.push_back(tool);
    } else if (StartsWith(text, "Z")) {
        bool error = !ValueAfterKey(text, "Z", l.zValue);
        std::int32_t number = 0;
        if (ValueAfterKey(text, "W", v) && ToolNumberOf(v, number))
            l.tool = number;
        else
            error = true;
        if (l.zValue < 0.0)
            l.zValue = 0.0;
        // Neither result is checked: a missing feed reads as 0, and ApplySmartWopTools later
        // replaces both feeds with those of the tool.
        ValueAfterKey(text, "F", l.xyFeed);
        ValueAfterKey(text, "FZ", l.zFeed);
        l.used = !error;
        if (!error && text.find("BOHR") != std::string::npos)
            l.drillOnly = true;
    } else if (StartsWith(text, "CLAMEX_")) {
        ReadClamexLayer(l, text);
    } else {
        LogMessage(kLogImportVerbose, "PP: Layer: %s unknown. Disabled.", l.name.c_str());
    }
}

// Passes the text on as if its layer had just been reported, so this also ends an open polyline
// and creates the layer when needed.
void PostProcessor::ParseLayerText(const TextRecord& text, const std::string& layerName)
{
    if (layerName == "TEXT" || !smartWopMultiTool)
        return;
    PP_SmartWOP(LayerRecord{layerName, 0}, 0, text.text);
}

// Names only the first missing definition, in the order feed data, tool data, thickness. On
// failure no layer and no height has been changed. Layers completed earlier count as success.
bool PostProcessor::CompleteSmartWopLayers(std::string* failure)
{
    if (!smartWopMode || smartWopApplied)
        return true;
    const char* missing = nullptr;
    if (!smartWopFeedData)
        missing = "the feed data (a valid W_FM layer)";
    else if (!smartWopToolData)
        missing = "the tool data (a valid W_D layer)";
    else if (!smartWopThickness)
        missing = "the workpiece thickness (a WERKSTK_ layer)";
    if (missing) {
        LogMessage(kLogImportVerbose, "PP_SmartWOP: %s missing or invalid.", missing);
        if (failure)
            *failure = std::string("SmartWOP: ") + missing + " missing or invalid";
        return false;
    }
    // The definitions came after the layers: complete them as a layer reported after the
    // definitions would have been. CLAMEX layers keep their own tool and speed.
    smartWopApplied = true;
    safetyHeight += topOfMaterial;
    for (tLayer& l : layers)
        if (!l.clamex)
            CompleteSmartWopLayer(l);
    LogMessage(kLogImportVerbose, "PP_SmartWOP: layers completed after reading.");
    return true;
}

// Belongs after reading, when the tools and the thickness are known. A layer with an undefined
// tool ends the loop with false, and the layers ahead of it have been filled in by then.
bool PostProcessor::ApplySmartWopTools(std::string* failure)
{
    if (smartWopMode)
        return CompleteSmartWopLayers(failure);
    if (!smartWopMultiTool)
        return true;
    if (!smartWopThickness) {
        LogMessage(kLogImportVerbose, "PP_SmartWOP: no workpiece thickness.");
        if (failure)
            *failure = "SmartWOP: the workpiece thickness (a WERKSTK_ text) is missing";
        return false;
    }
    for (tLayer& l : layers) {
        if (!l.used)
            continue;
        l.topOfMaterial = topOfMaterial;
        l.drillRetract = topOfMaterial + 2.0;
        l.drillDwell = 0.0;
        l.drillCycle = 83;
        bool matched = false;
        // There is no break, so when two texts define the same tool number the later one wins.
        for (const SmartWopTool& t : tools) {
            if (t.number != l.tool)
                continue;
            matched = true;
            l.spindleSpeed = t.spindleSpeed;
            l.safetyHeight = topOfMaterial + t.heightAboveMaterial;
            l.drillDepth = l.zValue;
            l.drillPeck = t.drillingInfeed;
            l.drillFeed = t.zFeed;
            l.xyFeed = t.xyFeed;
            l.zFeed = t.zFeed;
        }
        if (!matched) {
            LogMessage(kLogImportVerbose, "PP_SmartWOP: Layer %s: tool %d not defined.", l.name.c_str(), l.tool);
            if (failure)
                *failure = "SmartWOP: layer " + l.name + " uses tool " + std::to_string(l.tool) +
                           ", which no tool text defines";
            return false;
        }
    }
    return true;
}

} // namespace talvex
