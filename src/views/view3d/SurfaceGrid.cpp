/*
 * Stores a checked copy of probed points and hands them out as pairs of triangles in drawing
 * coordinates. Set either fills the grid completely or leaves it empty and hidden, so ForEachCell
 * can index the points without further checks.
 */
#include "views/view3d/SurfaceGrid.h"

#include <cmath>
#include <cstdint>

namespace talvex {
namespace {

std::array<float, 3> SurfaceVertex(const Vector3D& p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.z), static_cast<float>(-p.y)};
}

} // namespace

bool SurfaceGrid::Set(int cellsX, int cellsY, const std::vector<Vector3D>& points)
{
    // Clearing comes before the checks, so a refused call also drops the old surface; points must
    // not be this grid's own Points(), which would be emptied here.
    Clear();
    if (cellsX < 2 || cellsY < 2)
        return false;
    // In 64 bits: a product of two large counts must not wrap to a small one.
    const std::uint64_t needed = (static_cast<std::uint64_t>(cellsX) + 1) * (static_cast<std::uint64_t>(cellsY) + 1);
    if (needed > points.size())
        return false;
    for (std::size_t i = 0; i < needed; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
            return false;
    points_.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(needed));
    cellsX_ = cellsX;
    cellsY_ = cellsY;
    shown_ = true;
    return true;
}

void SurfaceGrid::Clear()
{
    shown_ = false;
    points_.clear();
    points_.shrink_to_fit();
    cellsX_ = cellsY_ = 0;
}

void SurfaceGrid::ForEachCell(const std::function<void(const Triangle&, const Triangle&, bool)>& visit) const
{
    if (!shown_)
        return;
    const auto row = static_cast<std::size_t>(cellsX_) + 1;
    const std::vector<Vector3D>& p = points_;
    for (std::size_t i = 0; i < static_cast<std::size_t>(cellsX_); ++i)
        for (std::size_t j = 0; j < static_cast<std::size_t>(cellsY_); ++j) {
            // Corners c and d lie on one row, e and b on the next. With 3 cells along x a row has
            // 4 points, so cell i 1, j 2 uses c 9, d 10, e 13 and b 14.
            const std::size_t c = i + j * row, d = c + 1, e = c + row, b = e + 1;
            const Triangle first{TriangleNormal(p[c], p[e], p[b]),
                                 {SurfaceVertex(p[c]), SurfaceVertex(p[e]), SurfaceVertex(p[b])}};
            const Triangle second{TriangleNormal(p[c], p[b], p[d]),
                                  {SurfaceVertex(p[c]), SurfaceVertex(p[b]), SurfaceVertex(p[d])}};
            visit(first, second, IsSteepCell(p[c], p[d], p[e]));
        }
}

// Falling counts like rising: 0.6 either way over a run of 1 is steep, 0.5 is not. The fourth
// corner of the cell is not looked at.
bool IsSteepCell(const Vector3D& c, const Vector3D& d, const Vector3D& e)
{
    // IEEE arithmetic: a rise over no run is infinite (steep), 0 / 0 is no number (not steep).
    const double alongX = std::abs((d.z - c.z) / (d.x - c.x));
    const double alongY = std::abs((e.z - c.z) / (e.y - c.y));
    return alongX > SurfaceGrid::kSteepRatio || alongY > SurfaceGrid::kSteepRatio;
}

// Corner order decides the side: ForEachCell's order gives a flat cell with ascending x and y a
// normal pointing down, (0, -1, 0) for edges of 1.
std::array<float, 3> TriangleNormal(const Vector3D& p0, const Vector3D& p1, const Vector3D& p2)
{
    const double ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
    const double vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    return {static_cast<float>(nx), static_cast<float>(nz), static_cast<float>(-ny)};
}

} // namespace talvex
