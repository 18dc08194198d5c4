/*
 * Keeps a display record per tool number and works out how tool shapes are scaled and placed.
 * ReloadTools rebuilds the records from the tool table, with tool 0 first, and looks up the wire
 * axes again. Lookups that find nothing fall back to index 0, which the constructor fills so that
 * it exists before the first reload.
 */
#include "views/preview/ToolDisplay.h"

#include "machine/AxisMap.h"
#include "machine/ToolTable.h"
#include "views/preview/Material.h"

namespace talvex {

namespace {

constexpr int kLetterU = 7;
constexpr int kLetterV = 8;
constexpr double kModelDiameter = 6.0;
constexpr double kModelLength = 65.0;

// Diameter across (x, y), length along z; a length of 0 keeps the diameter's scale.
Vector3D ShapeScale(double dia, double len)
{
    // Scales relative to the model's size: diameter 12 and length 130 give 2 in all three
    // directions. A zero diameter gives 1 across.
    const double across = dia == 0 ? 1.0 : dia / kModelDiameter;
    return {across, across, len == 0 ? across : len / kModelLength};
}

} // namespace

// The position in the table is the tool type that ToolShapeIndex checks, so reordering entries
// changes the shape a type gets.
const std::array<ToolShape, kToolShapeCount>& ToolShapes()
{
    static constexpr std::array<ToolShape, kToolShapeCount> shapes{{
        {"custom.stl", 0, false},
        {"endmill.stl", 1, false},
        {"drill.stl", 0, false},
        {"ballnose.stl", 0, true},
        {"vtip.stl", 0, false},
        {"tslot.stl", 0, true},
        {"torus.stl", 0, false},
        {"lollipop.stl", 0, true},
        {"countersink.stl", 0, true},
        {"dovetail.stl", 0, true},
        {"reamer.stl", 0, false},
        {"tapdrill.stl", 1, false},
        {"centerdrill.stl", 0, false},
        {"knife.stl", 2, false},
        {"roller.stl", 0, false},
        {"beam.stl", 0, false},
        {"point.stl", 0, false},
        {"default.stl", 0, false},
    }};
    return shapes;
}

int ToolShapeIndex(int toolType)
{
    return toolType >= 0 && toolType < kToolShapeCount ? toolType : kDefaultToolShape;
}

ShapePlacement PlaceToolShape(int placement, const std::array<float, 3>& min, const std::array<float, 3>& max)
{
    // Equals minus the midpoint, the shift that centres the shape on zero: min 2 and max 10 give 4
    // - 10 = -6.
    const auto centre = [&](std::size_t i) { return (max[i] - min[i]) / 2 - max[i]; };
    switch (placement) {
    // Case 1 brings the lowest y to zero, case 2 the highest z, and every other value the lowest
    // z.
    case 1:
        return {{centre(0), -min[1], centre(2)}, 0};
    case 2:
        return {{centre(0), centre(1), -max[2]}, 90};
    default:
        return {{centre(0), centre(1), -min[2]}, 270};
    }
}

ToolDisplay::ToolDisplay()
{
    AddToolRecord(0);
}

void ToolDisplay::ReloadTools()
{
    // Indexes and references into the old records are void from here on, so both stored indexes
    // return to 0.
    records_.clear();
    currentToolRecord = 0;
    lastToolRecord = 0;
    AddToolRecord(0);
    const ToolTable& table = GetToolTable();
    for (const ToolRecord& tool : table.Records())
        AddToolRecord(tool.number);
    const AxisMap& map = GetAxisMap();
    wireAxisU_ = map.AxisOfLetter(kLetterU);
    wireAxisV_ = map.AxisOfLetter(kLetterV);
}

void ToolDisplay::AddToolRecord(int n)
{
    // The first record of a number wins; a repeated number in the table, or a tool 0 there, adds
    // nothing.
    for (const ToolDisplayRecord& r : records_)
        if (r.toolNumber == n)
            return;
    ToolDisplayRecord record;
    ToolRecord tool;
    if (GetToolTable().GetTool(tool, n, -1)) {
        record.toolNumber = n;
        record.toolType = tool.type;
        record.dia1 = tool.dia1;
        record.dia2 = tool.dia2;
        record.len1 = tool.len1;
        record.len2 = tool.len2;
        record.name = tool.name;
        record.material = ToolPathPalettePosition(tool.colour) + 1; // material numbers count from 1
        record.shapeScale = ShapeScale(tool.dia1, tool.len1);
        record.holderScale = ShapeScale(tool.dia2, tool.len2);
    } else {
        // A number the table lacks still gets a record, with placeholder sizes and unit scales.
        record.toolNumber = n;
        record.toolType = 1;
        record.dia1 = record.dia2 = 1;
        record.len1 = record.len2 = 15;
        record.name = "unknown Tool";
        record.shapeScale = {1, 1, 1};
        record.holderScale = {1, 1, 1};
        record.material = 1;
    }
    record.visible = true;
    records_.push_back(std::move(record));
}

int ToolDisplay::FindToolRecord(int n) const
{
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (records_[i].toolNumber == n)
            return static_cast<int>(i);
    // The result is the same as for the record at index 0, so callers cannot tell a missing tool
    // by it.
    return 0;
}

const ToolDisplayRecord& ToolDisplay::Record(int i) const
{
    if (i < 0 || i >= ToolRecordCount())
        i = 0;
    return records_[static_cast<std::size_t>(i)];
}

} // namespace talvex
