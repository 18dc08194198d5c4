#pragma once
// The settings of the HPGL import: where Z depth, feeds and tools come from (per pen or one
// global value), the zero offset, the output options and the global values; stored as "HPGL_"
// keys in the GUI settings file together with the parameters of every pen a drawing selected.
// The import dialog shows and edits this record; without the dialog the saved values (or the
// reset values) are used as they stand.
#include <string>

namespace talvex {

class HPGL_Parser;
class ParaFile;

struct HpglImportConfig {
    // Mode indices.
    int zSel = 1;      // Z depth: 0 from the pen width PW, 1 global, 2 per pen
    int feedSel = 1;   // feed: 0 from the pen's VS value, 1 global, 2 per pen
    int toolSel = 1;   // tools: 0 per pen, 1 the global tool only
    int offsetSel = 1; // 0 like in file, 1 lower left corner, 2 middle of workpiece
    bool corel = true;
    bool saveParameters = true; // never stored: set again at every start
    bool constantVelocity = true;
    bool lineNumbers = true;
    bool metric = false;
    // Global values (mm, mm/min).
    double zDepth = -1.0;
    double zFeed = 500.0;
    double spindleSpeed = 10000.0;
    double feedrate = 500.0;
    int tool = 1;
    double topOfMaterial = 0.0;
    double safetyHeight = 10.0;

    void ResetToDefaults() { *this = HpglImportConfig{}; }

    // The stored global keys that the file holds replace the values here; then every listed pen
    // of the parser takes its stored values, a missing key giving the global value (active:
    // set; VS value: 0).
    void LoadConfig(ParaFile& file, HPGL_Parser& parser);
    // With saveParameters: sets the global keys and the keys of every listed pen and writes the
    // file. False, with the reason, when the file could not be written.
    bool SaveConfig(ParaFile& file, const HPGL_Parser& parser, std::string& error) const;

    // Completes the parameters of the listed, active pens by the modes, and replaces every
    // XY feed, Z feed and spindle speed of 0 or less and every tool below 1 by the global value,
    // appending one line per correction. True when nothing was corrected.
    bool CheckPens(HPGL_Parser& parser, std::string& messages) const;
    // False when Z depth, feeds and tools all come from the global values.
    bool UsesPenValues() const { return !(zSel == 1 && feedSel == 1 && toolSel == 1); }

    // The options the G-code writer reads.
    void ApplyTo(HPGL_Parser& parser) const;
};

} // namespace talvex
