#pragma once
// What the DXF import dialog does, without its window: each control's change carried into the
// settings record and from there into the post-processor, which controls are enabled and how
// the safe-Z label reads, the rows of the layer list, the per-layer editor's texts and the
// drawing's extents. The record is the model: the view writes its fields from it and reads them
// back into it, the number fields within their ranges.
#include "core/EntryRule.h"
#include "importers/dxf/DxfImportConfig.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace talvex {

class PostProcessor;

// The dialog's settings controls.
enum class DxfControl {
    Individual, // radio box: 0 global values, 1 each layer its row
    Offset,     // radio box: zero offset
    Save,
    LineNr,
    CV,
    Scale,
    Inch,
    ScaleValue,
    Laser,
    Knife,
    LaserPower,
    Leadin,
    Leadout,
    ZDepth,
    Spindle,
    XYFeed,
    ZFeed,
    TopMat,
    ZSafe,
    Tool,       // the tool number shown beside "Select Tool"
    DrillCycle, // radio box: G81, G82, G83, no cycle
    DrillZ,
    DrillR,
    DrillP,
    DrillQ,
    DrillFeed,
    DrillTool,
};

// The entry ranges that come from the machine.
struct DxfMachineLimits {
    double minSpindle = 0.0;
    double maxSpindle = 100000.0;
    double maxFeed = 60000.0; // mm/min: 60 times the largest axis velocity
};

// Which controls the state leaves enabled, and the safe-Z label.
struct DxfImportEnables {
    bool topMat = true;
    bool safeZ = true;
    bool laserPower = false;
    // Z depth, spindle, XY and Z feed, "Select Tool" and the whole drilling set.
    bool globalValues = true;
    bool relativeSafeZShown = true;
    std::string safeZLabel; // translated
};

// One row of the layer list: the post-processor layer it shows and its 16 cells.
struct DxfLayerRow {
    std::size_t layer = 0;
    std::array<std::string, 16> cells;
};

// The texts of the layer settings dialog for one layer.
struct DxfLayerEdit {
    bool used = true;
    std::string tool, zDepth, topMat, safeZ, spindle, xyFeed, zFeed;
    bool hasDrill = false; // the drill texts are filled and read back only then
    std::string drillTool, drillFeed, drillDepth, drillRetract, drillPeck, drillDwell;
    int drillCycleChoice = 0; // 0..3: G81, G82, G83, no cycle
};

class DxfImportModel {
public:
    // The record and the drawing are borrowed for the model's life.
    DxfImportModel(DxfImportConfig& config, PostProcessor& pp, DxfMachineLimits limits = {});

    // The 16 column titles of the layer list (translated).
    static std::array<std::string, 16> ColumnTitles();
    // Drill cycle 81, 82, 83, 0 as choice 0..3; another cycle gives nullopt.
    static std::optional<int> CycleChoice(int cycle);
    static int CycleOfChoice(int choice);

    DxfImportConfig& Config() { return config_; }
    PostProcessor& Drawing() { return pp_; }

    // The record into the drawing; false with the layers named when individual layer data leaves
    // a layer without its row.
    bool Apply(std::vector<std::string>* unassigned = nullptr);
    // Any layer holds a drill point.
    bool HasDrillPoints() const;

    // The range a number field is filtered and clamped to, in the main dialog and in the layer
    // settings dialog alike; Float() for a field without one.
    EntryRule Rule(DxfControl control) const;
    // A number or text field's text from the record.
    std::string FieldText(DxfControl control) const;
    // A box's or radio box's value from the record.
    bool BoxValue(DxfControl control) const;
    int Choice(DxfControl control) const;

    // A typed change of a text field, then the drawing; a number field without a number (emptied,
    // a lone sign) keeps the value it had.
    void TextChanged(DxfControl control, const std::string& text);
    // The field was left: its number clamped into the range reaches the record as a typed change
    // would; without a number the field keeps the value it had, brought into the range. Returns
    // the text the field shows.
    std::string FieldLeft(DxfControl control, const std::string& text);
    // A check box.
    void BoxChanged(DxfControl control, bool value);
    // A radio box's selection.
    void ChoiceChanged(DxfControl control, int selection);
    // A tool picked for "Select Tool" or "Select Drill"; none keeps the number.
    void ToolPicked(DxfControl control, std::optional<int> tool);
    // "Set default values": every value and row its default.
    void SetDefaults();

    DxfImportEnables Enables() const;
    // The relative safe Z: safe Z minus top of material, three decimals, zeros kept.
    std::string RelativeSafeZ() const;

    // Every layer holding contour segments or drill points, in index order.
    std::vector<DxfLayerRow> LayerRows() const;
    // The extents " X-", "X+", "Y-", "Y+", "Z-", "Z+", then the sizes X, Y, Z; all empty for a
    // drawing without a point.
    std::array<std::string, 9> ExtentTexts();

    // The layer settings dialog's texts for a layer.
    DxfLayerEdit EditLayer(std::size_t layer) const;
    // Its OK: the texts read back clamped into the layer (drill values only when they were
    // shown), and the layer stored in the row of its name or the oldest row.
    void StoreEdit(std::size_t layer, const DxfLayerEdit& edit);

    // "Start Conversion": refused in individual mode while a listed layer has no row; the message
    // names the layers.
    bool CheckStart(std::string& message);

private:
    double& Number(DxfControl control);
    double NumberValue(DxfControl control) const;
    bool IsNumber(DxfControl control) const;

    DxfImportConfig& config_;
    PostProcessor& pp_;
    DxfMachineLimits limits_;
};

// The message for layers left without their row in individual mode, the layers named.
std::string UnassignedLayersMessage(const std::vector<std::string>& layers);

} // namespace talvex
