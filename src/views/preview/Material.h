#pragma once
// The palette of 60 numbered materials of the 3-D view: every lit thing it draws (tool paths,
// tool shapes, machine walls, arrows, the surface grid, the logo, the workpiece) selects one by
// number, and the tool dialogs show each entry's colour as a swatch. Plain data: the canvas hands
// the selected entry to OpenGL through a MaterialTarget.
#include "core/GuiParameters.h"

#include <array>
#include <vector>

namespace talvex {

struct MaterialEntry {
    int number = 0;                 // 1..60
    std::array<float, 4> ambient{}; // red, green, blue, alpha
    std::array<float, 4> diffuse{}; // alpha below 1 on the see-through entries 28..30
    std::array<float, 4> specular{};
    float shininess = 0; // 0..1; OpenGL takes 128 x this
    Rgb colour;          // the swatch: 255 x diffuse, always opaque
};

// Where Apply puts a material: the canvas sets it for front and back faces.
class MaterialTarget {
public:
    virtual ~MaterialTarget() = default;
    virtual void SetMaterial(const MaterialEntry& entry) = 0;
};

class GcgMaterial {
public:
    static constexpr int kEntryCount = 60;

    GcgMaterial();
    virtual ~GcgMaterial() = default;

    // Appends entry n (1..60) built from row n of the material table.
    void AddEntry(int n);
    // The entry Apply makes current: n below 1 or above the entry count selects entry 1.
    const MaterialEntry& Select(int n) const;
    void Apply(int n, MaterialTarget& target) const { target.SetMaterial(Select(n)); }
    // The swatch of the entry at 0-based position i; position 0 when i is out of range.
    Rgb Colour(int i) const;
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<MaterialEntry> entries_;
};

// Tool paths are drawn with the palette's last 30 entries: colour index k of 1..29 with position
// 30 + k; index 0, the look of tools that never had a colour picked, and every index outside
// 1..29 with position 0. The 3-D view, the tool data dialog and the colour picker all show an
// index through this one rule.
inline constexpr int kToolPathPaletteStart = 30;
int ToolPathPalettePosition(int index);

} // namespace talvex
