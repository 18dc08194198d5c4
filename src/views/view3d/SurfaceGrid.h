#pragma once
// The probed surface as the 3-D view holds it: a row-major grid of (cells x + 1) x (cells y + 1)
// points in machine coordinates, x along a row and y from row to row, drawn as two triangles a
// cell. Cells that rise by more than a fixed ratio along x or y are marked steep.
#include "core/Vector3D.h"

#include <array>
#include <functional>
#include <vector>

namespace talvex {

class SurfaceGrid {
public:
    // Above this ratio of rise to run a cell is steep.
    static constexpr double kSteepRatio = 0.557;

    // Clears the grid first. Refused (false) below 2 cells either way, when the points are fewer
    // than the grid needs or one of them is no finite number; only the points the grid needs are
    // kept.
    bool Set(int cellsX, int cellsY, const std::vector<Vector3D>& points);
    void Clear();

    bool Shown() const { return shown_; }
    int CellsX() const { return cellsX_; }
    int CellsY() const { return cellsY_; }
    const std::vector<Vector3D>& Points() const { return points_; }

    struct Triangle {
        std::array<float, 3> normal; // drawing coordinates, not normalised
        std::array<std::array<float, 3>, 3> vertices;
    };
    // Column by column, each cell's two triangles and whether it is steep.
    void ForEachCell(const std::function<void(const Triangle&, const Triangle&, bool steep)>& visit) const;

private:
    bool shown_ = false;
    int cellsX_ = 0, cellsY_ = 0;
    std::vector<Vector3D> points_;
};

// Steep when the rise from the lower-left point c to the lower-right d along x, or to the
// upper-left e along y, exceeds the ratio; a rise over no run is steep, no rise over none is not.
bool IsSteepCell(const Vector3D& c, const Vector3D& d, const Vector3D& e);

// The cross product (p1 - p0) x (p2 - p0) in drawing coordinates (x, z, -y).
std::array<float, 3> TriangleNormal(const Vector3D& p0, const Vector3D& p1, const Vector3D& p2);

} // namespace talvex
