#pragma once
// The surface map: heights measured on a regular X/Y grid (the interpreter's L47 sets the grid,
// L48 enters heights, L49 switches the correction). While the correction is on, every conversion
// between a coordinate level and machine coordinates adds the interpolated height to Z. The
// heights are taken relative to the mean of the grid's edge; outside the grid the correction
// fades along a raised cosine to 0 one full width (height) beyond the edge.
//
// One process-wide map (GetSurfaceMapping), stored in "SpindleMapping.txt" beside the lead-screw
// tables. No lock: filled by the interpreter's thread, switched by the thread that applies L49 or
// by the GUI thread, read by every conversion.
#include "core/Vector3D.h"

#include <memory>
#include <vector>

namespace alglib {
class spline2dinterpolant;
}

namespace talvex {

class ParaFile;
class Transformation;

// The 3-D view's side of the surface display.
class SurfaceDisplay {
public:
    virtual ~SurfaceDisplay() = default;
    virtual void ClearSurface() = 0;
    // Counts of sample columns and rows minus one, and all samples row by row in machine
    // coordinates; false when the view refuses them.
    virtual bool SetSurface(int columns, int rows, const std::vector<Vector3D>& points) = 0;
};

class SurfaceMapping {
public:
    // Grids beyond this many points per side are refused: a program line must not be able to
    // ask for more memory than the machine has.
    static constexpr int kMaxGridSide = 1000;

    SurfaceMapping();
    virtual ~SurfaceMapping();
    SurfaceMapping(const SurfaceMapping&) = delete;
    SurfaceMapping& operator=(const SurfaceMapping&) = delete;

    void Reset();
    // A new grid of zeros; refused (map invalid, false) unless maxX > minX, maxY > minY, both
    // counts are 2..kMaxGridSide and every bound is a finite number.
    bool SetBoundaries(double minX, double minY, double maxX, double maxY, int columns, int rows);
    // Whether SetBoundaries takes these.
    static bool AcceptsBoundaries(double minX, double minY, double maxX, double maxY, int columns, int rows);
    // Grid point (ix, iy); indexes outside the grid and heights that are no finite number are
    // ignored. Reaches the correction at the next activation.
    void SetValue(int ix, int iy, double z);
    // Switching on needs a valid map; it subtracts the mean of the grid's edge from every point
    // and builds the spline.
    void Apply(bool on);
    bool IsActive() const { return active_; }
    bool IsValid() const { return valid_; }
    // The Z correction at machine X/Y; 0 while inactive. Allocates nothing.
    double Interpolate(double x, double y) const;
    // Upper bounds of |dZ/dX| and |dZ/dY| of the correction anywhere in the plane (0 while
    // inactive): a search along a path may skip what these slopes cannot carry into a limit.
    double SlopeBoundX() const { return active_ && spline_ ? slopeX_ : 0.0; }
    double SlopeBoundY() const { return active_ && spline_ ? slopeY_ : 0.0; }

    // "SpindleMapping.txt" of the parameter file set; Load is true when a valid map was stored
    // switched on (it never switches the correction on itself).
    bool Load();
    bool Load(ParaFile& file);
    // Writes the keys and the file to disk.
    void Save();
    void Save(ParaFile& file);
    // The keys alone, for a writer that rebuilds the shared file.
    void WriteKeys(ParaFile& file) const;

    // Hands the grid, extended by one cell on every side and converted to machine coordinates
    // through `level` (the active view's current level), to the 3-D view.
    void Display(const Transformation& level, SurfaceDisplay& view) const;
    static double DisplayStep(int count, double min, double max);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    double MinX() const { return minX_; }
    double MinY() const { return minY_; }
    double MaxX() const { return maxX_; }
    double MaxY() const { return maxY_; }
    double AverageZ() const { return averageZ_; }
    // The value held at grid point (ix, iy) (normalised once the map has been active).
    double Value(int ix, int iy) const;

private:
    int GridIndex(int ix, int iy) const { return (iy + 1) * (columns_ + 2) + (ix + 1); }
    void ComputeSlopeBounds();

    bool valid_ = false;
    bool active_ = false;
    int columns_ = 0;
    int rows_ = 0;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    double averageZ_ = 0;
    double slopeX_ = 0;
    double slopeY_ = 0;
    std::vector<double> grid_; // (columns + 2) x (rows + 2), row by row, zero border ring
    std::unique_ptr<alglib::spline2dinterpolant> spline_;
};

// The one process-wide map.
SurfaceMapping& GetSurfaceMapping();

} // namespace talvex
