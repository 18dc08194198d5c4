#pragma once
// One display record per tool of the tool table: its size, shape type and the material its tool
// path and shape are drawn with, plus where the tool shape stands. The preview starts one display
// object per tool from these records; the trail and the line cursor move the tool shape.
// GUI thread only.
#include "core/AxisVector.h"
#include "core/Vector3D.h"

#include <array>
#include <string>
#include <vector>

namespace talvex {

struct ToolDisplayRecord {
    int toolNumber = 0; // 0: no tool
    int toolType = 0;   // tool type of the table (0..19): selects the shape
    double dia1 = 0, dia2 = 0, len1 = 0, len2 = 0;
    std::string name;
    // The shapes are modelled for diameter 6 and length 65: (dia / 6, dia / 6, len / 65).
    Vector3D shapeScale;
    Vector3D holderScale; // from dia2 and len2
    int material = 1;     // palette entry
    bool visible = true;
};

// The 18 tool shapes, indexed by tool type: an STL file of the tools folder, how its model is
// brought into the tool frame and whether the file holds a second solid (the shank).
struct ToolShape {
    const char* file;
    int placement;
    bool secondSolid;
};
inline constexpr int kToolShapeCount = 18;
inline constexpr int kDefaultToolShape = 17; // "default.stl"
const std::array<ToolShape, kToolShapeCount>& ToolShapes();
// The shape of a tool type: types without a shape of their own (18, 19, any outside 0..17) get
// the default shape.
int ToolShapeIndex(int toolType);

// The move that brings a model with the given box into the tool frame (tool axis up, tip at 0),
// then a turn about X in degrees:
// 0: the model's z is the tool axis: centred in x and y, lowest z to the tip, turned 270 degrees;
// 1: the model is y-up already: centred in x and z, lowest y to the tip;
// 2: the model's z points down the tool: centred in x and y, highest z to the tip, turned 90.
struct ShapePlacement {
    std::array<float, 3> translation{};
    float turnX = 0;
};
ShapePlacement PlaceToolShape(int placement, const std::array<float, 3>& min,
                              const std::array<float, 3>& max);

class ToolDisplay {
public:
    // Holds the record of tool 0 until the first ReloadTools.
    ToolDisplay();

    // Rebuilds the records from the tool table: tool 0 first, then every tool in table order;
    // takes the channels of U and V for the foam cutter's wire.
    void ReloadTools();
    // Adds the record of tool n unless it has one; a tool missing from the table gets an
    // "unknown Tool" record.
    void AddToolRecord(int n);
    // Index of the tool's record; 0 (the record of tool 0) when it has none.
    int FindToolRecord(int n) const;
    // The record at index i; the record of tool 0 for an index out of range.
    const ToolDisplayRecord& Record(int i) const;
    int ToolRecordCount() const { return static_cast<int>(records_.size()); }

    void SetToolShapePosition(const AxisVector& position) { toolShapePosition_ = position; }
    const AxisVector& ToolShapePosition() const { return toolShapePosition_; }
    void SetToolOrientation(const Vector3D& orientation) { toolOrientation_ = orientation; }
    const Vector3D& ToolOrientation() const { return toolOrientation_; }
    // Logical axes of U and V, -1 when the machine has none.
    int WireAxisU() const { return wireAxisU_; }
    int WireAxisV() const { return wireAxisV_; }

    // The record of the current tool, and the one the preview last switched to.
    int currentToolRecord = 0;
    int lastToolRecord = 0;

private:
    std::vector<ToolDisplayRecord> records_;
    AxisVector toolShapePosition_;
    Vector3D toolOrientation_{0, 0, 1};
    int wireAxisU_ = -1;
    int wireAxisV_ = -1;
};

} // namespace talvex
