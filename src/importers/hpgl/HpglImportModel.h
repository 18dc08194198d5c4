#pragma once
// What the HPGL import dialog does, without its window: the texts of its global fields and their
// ranges, the rows of the pen list, the pen editor's texts and enables by the three modes, the
// drawing's extents as the Corel and metric boxes stand, and "Start Conversion". The settings
// record is the model; the view writes its controls from it and reads them back into it, the
// number fields within their ranges.
#include "core/EntryRule.h"
#include "importers/dxf/DxfImportModel.h"
#include "importers/hpgl/HpglImportConfig.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace talvex {

class HPGL_Parser;
class ParaFile;

// The global number fields; the tool is set only through "Select Tool" or the stored settings.
enum class HpglField { ZDepth, Spindle, XYFeed, Tool, ZFeed, TopMat, ZSafe };
inline constexpr std::size_t kHpglFieldCount = 7;

// One row of the pen list: the pen number and its nine cells.
struct HpglPenRow {
    int pen = 0;
    std::array<std::string, 9> cells;
};

// The texts of the pen settings dialog for one pen, and which of its controls are enabled.
struct HpglPenEdit {
    bool active = true;
    std::string tool, zDepth, spindle, xyFeed, zFeed;
    bool zDepthEnabled = true;
    bool feedsEnabled = true;
    bool toolEnabled = true; // the tool and spindle fields and "Select Tool"
};

class HpglImportModel {
public:
    // The record and the drawing are borrowed for the model's life; without a drawing there are
    // no rows, no pens to edit and no extents.
    HpglImportModel(HpglImportConfig& config, HPGL_Parser* parser, DxfMachineLimits limits = {});

    // The nine column titles of the pen list (translated).
    static std::array<std::string, 9> ColumnTitles();
    // The texts the global fields take at a reset.
    static std::string ResetText(HpglField field);

    HpglImportConfig& Config() { return config_; }
    const HpglImportConfig& Config() const { return config_; }
    HPGL_Parser* Drawing() { return parser_; }
    const HPGL_Parser* Drawing() const { return parser_; }

    // The dialog's start: the reset, then the stored keys into the record, the fields and the
    // listed pens. A field whose key is missing keeps its reset text.
    void Load(ParaFile& guiSettings);
    // "Reset to default values": the record and the fields; neither the pens nor the extents.
    void ResetToDefaults();

    EntryRule Rule(HpglField field) const;
    const std::string& FieldText(HpglField field) const;
    // The field was left: its number, clamped into the range, reaches the record; without a
    // number (emptied) the field keeps the value it had, brought into the range. Returns the text
    // the field shows.
    std::string FieldLeft(HpglField field, const std::string& text);
    // A tool picked for "Select Tool"; none keeps the number.
    void ToolPicked(std::optional<int> tool);

    // Every pen the drawing selects, in the drawing's order.
    std::vector<HpglPenRow> PenRows() const;
    // The pen shown in that row; none for a row that is not there.
    std::optional<int> PenOfRow(int row) const;

    // " X-", "X+", "Y-", "Y+", then the sizes "X  " and "Y  " in mm, by the record's Corel and
    // metric choices; all empty without a drawing.
    std::array<std::string, 6> ExtentTexts() const;

    // The pen settings dialog's texts for a pen by the three modes, the global values as the
    // fields show them; none for a pen without a record.
    std::optional<HpglPenEdit> EditPen(int pen) const;
    // Its OK: every text read back clamped into its range, disabled ones too, into the pen.
    void StorePenEdit(int pen, const HpglPenEdit& edit);
    // The ranges of the pen settings dialog's fields.
    EntryRule PenRule(HpglField field) const;

    // "Start Conversion": the fields' texts as they stand, each brought into its range (the
    // texts become what the fields show), then the pens completed from these values. Returns
    // what the "Import Error" box shows, empty when there is nothing to show.
    std::string StartConversion(std::array<std::string, kHpglFieldCount>& shown);

private:
    std::string& Text(HpglField field) { return texts_[static_cast<std::size_t>(field)]; }
    double& Number(HpglField field);

    HpglImportConfig& config_;
    HPGL_Parser* parser_;
    DxfMachineLimits limits_;
    std::array<std::string, kHpglFieldCount> texts_;
};

} // namespace talvex
