#pragma once
// The remembered settings of the DXF import: the global milling, drilling, laser and output
// values, the program start and end texts, and 20 rows of layer values found again by layer
// name, the least recently used row giving way to a new name. Stored as "DXF_" keys in the GUI
// settings file (and in the "Importfilter" group of the settings export). The import dialog
// shows and edits one record; without the dialog the saved record is applied as it stands.
#include "importers/post/LayerCutValues.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

class ParaFile;
class PostProcessor;

struct DxfImportConfig {
    static constexpr int kLayerRows = 20;

    // One remembered layer: the used flag, the name (empty: a free row), the cutting and
    // drilling values of the layer parameters and the time of its last use.
    struct LayerRow : LayerCutValues {
        bool used = true;
        std::string name;
        std::int32_t timeStamp = 0; // seconds of local time; only the order matters
    };

    // Seconds of local time; tests install their own.
    using Clock = std::function<std::int64_t()>;
    static std::int64_t LocalSeconds();

    // The defaults, every row reset from them.
    explicit DxfImportConfig(Clock clock = {});

    std::int32_t withLN = 1;
    std::int32_t individual = 0; // 0 every layer the global values, 1 each layer its row
    std::int32_t offsetSel = 1;  // 0 like in file, 1 lower left corner, 2 middle of workpiece
    double zTiefe = 0.0;
    double zFeed = 500.0;
    double spindelSpeed = 5000.0;
    double feedrate = 1000.0;
    std::int32_t tool = 0;
    double topMat = 10.0;
    double zG0 = 20.0;
    std::int32_t inch = 0;
    std::int32_t cv = 1;
    std::int32_t drillCycle = 81;
    double drillDepth = 0.0;
    double drillR = 20.0;
    double drillQ = 0.0;
    double drillP = 0.0;
    double drillFeed = 500.0;
    std::int32_t drillTool = 0;
    std::int32_t scaleOn = 0;
    double scaleValue = 1.0;
    std::int32_t laser = 0;
    double laserPower = 50.0;
    std::int32_t tangKnife = 0;
    std::string leadin;
    std::string leadout;
    std::array<LayerRow, kLayerRows> rows;

    // Every global value its default, both texts empty, every row reset from them.
    void SetDefaults();
    // The row takes the current global values, used set, an empty name and the time of now.
    void ResetLayer(int row);
    // SetDefaults, then every key the file holds; a row starts from the global values just read.
    void ReadFromFile(ParaFile& file);
    // Whether ReadFromFile takes the key's value as text (a macro name, a layer name).
    static bool IsTextKey(std::string_view key);
    // Sets every key (26 global, then 17 for each of the 20 rows) and writes the file. False,
    // with the reason, when the file could not be written; "DXF_Import::Config saved" is logged
    // only after a write that succeeded.
    bool WriteToFile(ParaFile& file, std::string& error) const;
    // The row with the smallest time stamp; the lowest index among equal ones.
    int OldestLayer() const;
    // The oldest row that names no layer of the drawing (OldestLayer when every row does): the
    // row a new layer name of that drawing takes.
    int OldestFreeLayer(const PostProcessor& pp) const;
    // The first row of exactly that name (case and blanks count), or -1.
    int FindLayer(const std::string& name) const;

    // The record into the post-processor: the options, the tangential knife when set here (never
    // switched off) and every layer's values. Returns false when individual layer data is on and
    // a layer holding contour segments or drill points found no row of its name: the layers are
    // named in `unassigned` and keep the reader's values.
    bool ApplySettings(PostProcessor& pp, std::vector<std::string>* unassigned = nullptr);
    // One layer: with useGlobals the global values; without, a layer holding contour segments or
    // drill points takes the row of its name (whose stamp becomes now). False for an index beyond
    // the layers and for a layer that finds no row.
    bool ApplyLayerSettings(PostProcessor& pp, std::size_t layer, bool useGlobals);
    // A layer's values into the row of its name, or into the oldest row, which takes the name.
    void StoreLayerRow(const PostProcessor& pp, std::size_t layer);

private:
    std::int32_t Now() const;
    // A free row holding the global values (time stamp 0).
    LayerRow GlobalRow() const;

    Clock clock_;
};

} // namespace talvex
