/*
 * Carries the import settings between the settings file, this record and the parser. LoadConfig
 * reads the global values and then fills the listed pens, so the drawing must have been parsed
 * first. CheckPens turns the mode choices into final pen values, and ApplyTo hands over the output
 * options; both have to run before the G-code is written. SaveConfig stores the global values and
 * the listed pens under the keys that LoadConfig reads. Per-pen keys are indexed by pen number, so
 * another drawing using the same number picks up the same values.
 */
#include "importers/hpgl/HpglImportConfig.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/Translate.h"
#include "importers/hpgl/HPGL_Parser.h"

#include <cmath>

namespace talvex {

namespace {

// A missing key or an index outside 0 to choices - 1 keeps the current value: with 3 choices, a
// stored 3 is ignored.
void LoadIndex(ParaFile& file, const char* key, int choices, int& index)
{
    int value = 0;
    if (file.GetInt(key, value) && value >= 0 && value < choices)
        index = value;
}

void LoadCheck(ParaFile& file, const char* key, bool& checked)
{
    int value = 0;
    if (file.GetInt(key, value))
        checked = value != 0;
}

} // namespace

void HpglImportConfig::LoadConfig(ParaFile& file, HPGL_Parser& parser)
{
    LoadIndex(file, "HPGL_ZSel", 3, zSel);
    LoadIndex(file, "HPGL_FeedSel", 3, feedSel);
    LoadIndex(file, "HPGL_ToolSel", 2, toolSel);
    LoadIndex(file, "HPGL_OffsetSel", 3, offsetSel);
    LoadCheck(file, "HPGL_Corel", corel);
    LoadCheck(file, "HPGL_metric", metric);
    LoadCheck(file, "HPGL_withln", lineNumbers);
    LoadCheck(file, "HPGL_constVel", constantVelocity);
    file.GetDouble("HPGL_ZTiefe", zDepth);
    file.GetDouble("HPGL_ZFeed", zFeed);
    file.GetDouble("HPGL_SpindelSpeed", spindleSpeed);
    file.GetDouble("HPGL_Feedrate", feedrate);
    file.GetInt("HPGL_Tool", tool);
    file.GetDouble("HPGL_TopMat", topOfMaterial);
    file.GetDouble("HPGL_ZG0", safetyHeight);

    // The global values must be loaded by now, since each one is put into the pen before its own
    // key is looked up. With a global depth of -1, a pen with a stored -2.5 gets -2.5 and a pen
    // without a key gets -1. Pens that are not listed keep what the reader gave them.
    for (HpglPen& pen : parser.pens) {
        if (!pen.listed)
            continue;
        const int n = pen.number;
        pen.depth = zDepth;
        file.GetDoubleIdx("HPGL_ZValue", n, pen.depth);
        pen.feed = feedrate;
        file.GetDoubleIdx("HPGL_Speed", n, pen.feed);
        pen.spindleSpeed = spindleSpeed;
        file.GetDoubleIdx("HPGL_SSpeed", n, pen.spindleSpeed);
        pen.zFeed = zFeed;
        file.GetDoubleIdx("HPGL_ZFeed", n, pen.zFeed);
        pen.tool = tool;
        file.GetIntIdx("HPGL_AssTool", n, pen.tool);
        int active = 1;
        file.GetIntIdx("HPGL_PenActive", n, active);
        pen.active = active != 0;
        pen.dialogVelocity = 0.0;
        file.GetDoubleIdx("HPGL_VS", n, pen.dialogVelocity);
    }
}

bool HpglImportConfig::SaveConfig(ParaFile& file, const HPGL_Parser& parser, std::string& error) const
{
    error.clear();
    // Saving switched off counts as success: the caller gets true and an empty error, and no key
    // is set.
    if (!saveParameters) {
        LogMessage(kLogAlways | 3, "HPGL_Import::Config not saved");
        return true;
    }
    file.SetInt("HPGL_ZSel", zSel);
    file.SetInt("HPGL_FeedSel", feedSel);
    file.SetInt("HPGL_ToolSel", toolSel);
    file.SetInt("HPGL_OffsetSel", offsetSel);
    file.SetInt("HPGL_Corel", corel ? 1 : 0);
    file.SetInt("HPGL_metric", metric ? 1 : 0);
    file.SetInt("HPGL_withln", lineNumbers ? 1 : 0);
    file.SetInt("HPGL_constVel", constantVelocity ? 1 : 0);
    file.SetDouble("HPGL_ZTiefe", zDepth);
    file.SetDouble("HPGL_ZFeed", zFeed);
    file.SetDouble("HPGL_SpindelSpeed", spindleSpeed);
    file.SetDouble("HPGL_Feedrate", feedrate);
    file.SetInt("HPGL_Tool", tool);
    file.SetDouble("HPGL_TopMat", topOfMaterial);
    file.SetDouble("HPGL_ZG0", safetyHeight);
    for (const HpglPen& pen : parser.pens) {
        if (!pen.listed)
            continue;
        // The XY feed loses its fraction on the way: 812.7 comes back as 812, and 0.5 as 0, which
        // CheckPens then replaces in per-pen mode. The other values are stored uncut.
        const int n = pen.number;
        // The pen list shows the XY feed as a whole number, and that is what is kept.
        file.SetDoubleIdx("HPGL_Speed", n, std::isfinite(pen.feed) ? std::trunc(pen.feed) : pen.feed);
        file.SetDoubleIdx("HPGL_ZFeed", n, pen.zFeed);
        file.SetDoubleIdx("HPGL_ZValue", n, pen.depth);
        file.SetDoubleIdx("HPGL_SSpeed", n, pen.spindleSpeed);
        file.SetIntIdx("HPGL_AssTool", n, pen.tool);
        file.SetIntIdx("HPGL_PenActive", n, pen.active ? 1 : 0);
        file.SetDoubleIdx("HPGL_VS", n, pen.dialogVelocity);
    }
    if (!file.Write()) {
        error = FormatTranslated("The HPGL import settings could not be saved: %s", file.LastError().c_str());
        LogMessage(kLogAlways | 3, "HPGL_Import::Config not saved: %s", file.LastError().c_str());
        return false;
    }
    LogMessage(kLogAlways | 3, "HPGL_Import::Config saved");
    return true;
}

bool HpglImportConfig::CheckPens(HPGL_Parser& parser, std::string& messages) const
{
    // The caller's string may already hold text, so only growth counts as a correction. Values set
    // by the modes alone add no line and still give true.
    const std::size_t before = messages.size();
    for (HpglPen& record : parser.pens) {
        if (!record.listed || !record.active)
            continue;
        HpglPen pen = record;
        const int n = pen.number;
        if (zSel == 0)
            pen.depth = pen.width;
        else if (zSel == 1)
            pen.depth = zDepth;
        if (feedSel == 0) {
            // The one velocity serves both feeds: 300 gives 300 for XY and Z, while 0 gives both
            // the global XY feed.
            pen.feed = pen.zFeed = pen.dialogVelocity;
            if (pen.dialogVelocity <= 0) {
                pen.feed = pen.zFeed = feedrate;
                messages += FormatTranslated("Pen velocity is 0, changed to global value. Pen= %i\n", n);
            }
        } else if (feedSel == 1) {
            pen.feed = feedrate;
            pen.zFeed = zFeed;
        }
        // These fallbacks come after the modes, so they also see values the modes just set. The
        // global value itself is not tested: if it is 0, the feed stays 0 and MakeProgram refuses
        // that pen's cuts.
        if (pen.zFeed <= 0) {
            pen.zFeed = zFeed;
            messages += FormatTranslated("ZFeedrate is 0, changed to global value. Pen= %i\n", n);
        }
        if (pen.feed <= 0) {
            pen.feed = feedrate;
            messages += FormatTranslated("Feedrate is 0, changed to global value. Pen= %i\n", n);
        }
        // The global tool brings its spindle speed with it; in per-pen mode both stay the pen's
        // own.
        if (toolSel == 1) {
            pen.tool = tool;
            pen.spindleSpeed = spindleSpeed;
        }
        if (pen.tool < 1) {
            pen.tool = tool;
            messages += FormatTranslated("Tool is not assigned, changed to global value. Pen= %i\n", n);
        }
        if (pen.spindleSpeed <= 0) {
            pen.spindleSpeed = spindleSpeed;
            messages += FormatTranslated("Spindle Speed is 0, changed to global value. Pen= %i\n", n);
        }
        // The resolved values replace the pen's own, so a SaveConfig after this stores them under
        // the pen's keys.
        record = pen;
    }
    return messages.size() == before;
}

// Passes only what applies to the whole program. Depths, feeds and tools reach the writer through
// the pen records.
void HpglImportConfig::ApplyTo(HPGL_Parser& parser) const
{
    parser.settings.zeroOffset = offsetSel;
    parser.settings.corel = corel;
    parser.settings.metric = metric;
    parser.settings.lineNumbers = lineNumbers;
    parser.settings.constantVelocity = constantVelocity;
    parser.settings.safetyHeight = safetyHeight;
}

} // namespace talvex
