/*
 * Interpolates a height over a measured rectangular grid with a bicubic spline that fades to zero
 * outside it. SetBoundaries sizes the grid and SetValue fills it; Apply then levels the heights,
 * builds the spline and bounds its slopes, and until that has succeeded Interpolate returns zero.
 * The grid carries a ring of zeros around the measured points, which gives the spline its outer
 * border. Load and Save exchange the grid and the enable flag with a parameter file, and Display
 * hands a finer net of points to a view.
 */
#include "machine/SurfaceMapping.h"

#include "core/AxisVector.h"
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "machine/KeyReader.h"
#include "machine/Transformation.h"

#include <interpolation.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talvex {

namespace {

constexpr int kLogMap = kLogTransformations | 3;
constexpr int kLogMapDetail = kLogTransformations | 5;

// Weight of the fade outside [min, max]: 1 inside, falling linearly to 0 one span beyond.
double EdgeWeight(double v, double min, double max)
{
    // For min 0 and max 100, v = 150 gives 1 - 50 / 100 = 0.5, while v = 250 gives -0.5, which is
    // cut to 0. The span must not be zero; AcceptsBoundaries sees to that.
    const double span = max - min;
    double w = 1.0;
    if (v < min)
        w = 1.0 + (v - min) / span;
    else if (v > max)
        w = 1.0 - (v - max) / span;
    return w < 0.0 ? 0.0 : w;
}

// The knots of one direction: the grid points with one extra knot a full span beyond each end,
// where the zero border lies.
alglib::real_1d_array Knots(int count, double min, double max)
{
    // Three points over 0..100 give the knots -100, 0, 50, 100 and 200. The count must be at least
    // 2, or the spacing would divide by zero.
    const double span = max - min;
    std::vector<double> k(static_cast<std::size_t>(count) + 2);
    k.front() = min - span;
    k.back() = max + span;
    for (int i = 0; i < count; ++i)
        k[static_cast<std::size_t>(i) + 1] = min + i * span / (count - 1);
    alglib::real_1d_array a;
    a.setcontent(static_cast<alglib::ae_int_t>(k.size()), k.data());
    return a;
}

} // namespace

SurfaceMapping::SurfaceMapping()
{
    Reset();
}

SurfaceMapping::~SurfaceMapping() = default;

void SurfaceMapping::Reset()
{
    valid_ = false;
    active_ = false;
    // With both counts at zero, SetValue and Value refuse every index, so the emptied grid is not
    // accessed.
    columns_ = rows_ = 0;
    minX_ = minY_ = maxX_ = maxY_ = 0.0;
    averageZ_ = 0.0;
    grid_.clear();
    spline_.reset();
}

bool SurfaceMapping::AcceptsBoundaries(double minX, double minY, double maxX, double maxY, int columns, int rows)
{
    // The differences are tested as well, because two finite limits such as -1e308 and 1e308 can
    // have an infinite span.
    const bool finite = std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY) &&
                        std::isfinite(maxX - minX) && std::isfinite(maxY - minY);
    // Later code divides by the spans and by columns - 1 and rows - 1, so an empty span or a
    // single row must not pass.
    return finite && maxX > minX && maxY > minY && columns >= 2 && rows >= 2 && columns <= kMaxGridSide &&
           rows <= kMaxGridSide;
}

bool SurfaceMapping::SetBoundaries(double minX, double minY, double maxX, double maxY, int columns, int rows)
{
    // An earlier map is dropped even when the new limits are then refused, so a false return
    // always leaves no valid map.
    if (valid_)
        Reset();
    LogMessage(kLogMap, "SurfaceMapping SetBoundaries minx=%f maxx=%f dimx=%d", minX, maxX, columns);
    LogMessage(kLogMap, "SurfaceMapping SetBoundaries miny=%f maxy=%f dimy=%d", minY, maxY, rows);
    if (!AcceptsBoundaries(minX, minY, maxX, maxY, columns, rows)) {
        LogMessage(kLogTransformations | 2, "SurfaceMapping SetBoundaries refused");
        valid_ = false;
        return false;
    }
    minX_ = minX;
    minY_ = minY;
    maxX_ = maxX;
    maxY_ = maxY;
    columns_ = columns;
    rows_ = rows;
    // One extra point on each side: a grid of 4 by 3 takes 6 * 5 = 30 values. The zeros form the
    // border ring and also stand for points that are never set.
    grid_.assign(static_cast<std::size_t>(columns + 2) * static_cast<std::size_t>(rows + 2), 0.0);
    averageZ_ = 0.0;
    valid_ = true;
    LogMessage(kLogMap, "SurfaceMapping SetBoundaries OK");
    return true;
}

// Changes only the grid. A spline already built does not follow until Apply is switched off and on
// again, since Apply(true) on an active map returns at once.
void SurfaceMapping::SetValue(int ix, int iy, double z)
{
    if (ix < 0 || ix >= columns_ || iy < 0 || iy >= rows_)
        return;
    // A NaN or infinite height would spread through the average in Apply to every point of the
    // grid.
    if (!std::isfinite(z)) {
        LogMessage(kLogAlways | 2, "SurfaceMapping SetValue ix=%d iy=%d ignored: not a number", ix + 1, iy + 1);
        return;
    }
    grid_[GridIndex(ix, iy)] = z;
    LogMessage(kLogMapDetail, "SurfaceMapping SetValue ix=%d iy=%d z=%f", ix + 1, iy + 1, z);
}

double SurfaceMapping::Value(int ix, int iy) const
{
    if (ix < 0 || ix >= columns_ || iy < 0 || iy >= rows_)
        return 0.0;
    return grid_[GridIndex(ix, iy)];
}

void SurfaceMapping::Apply(bool on)
{
    if (active_ == on)
        return;
    // Without valid boundaries a request to switch on leaves the map off.
    active_ = valid_ && on;
    LogMessage(kLogMap, "SurfaceMapping on=%d Enable=%d", on ? 1 : 0, active_ ? 1 : 0);
    if (!active_)
        return; // grid and spline stay for the next activation

    spline_.reset();
    averageZ_ = 0.0;
    // Averages the edge points only. The corners count twice, once in the rows and once in the
    // columns, which makes 2 * columns + 2 * rows terms, the divisor below: 14 for a grid of 4 by
    // 3.
    double sum = 0.0;
    for (int ix = 0; ix < columns_; ++ix)
        sum += grid_[GridIndex(ix, 0)] + grid_[GridIndex(ix, rows_ - 1)];
    for (int iy = 0; iy < rows_; ++iy)
        sum += grid_[GridIndex(0, iy)] + grid_[GridIndex(columns_ - 1, iy)];
    averageZ_ = sum / (2.0 * (columns_ + rows_));
    // Brings the mean height of the edge to zero, the level of the border ring, so the spline has
    // a smaller step to bridge there. This changes the grid itself, so Value and WriteKeys give
    // the levelled heights from now on.
    for (int iy = 0; iy < rows_; ++iy)
        for (int ix = 0; ix < columns_; ++ix)
            grid_[GridIndex(ix, iy)] -= averageZ_;

    try {
        const alglib::real_1d_array xs = Knots(columns_, minX_, maxX_);
        const alglib::real_1d_array ys = Knots(rows_, minY_, maxY_);
        alglib::real_1d_array f;
        // The library expects the values with x running fastest and y after it, border included,
        // so the grid must keep that layout.
        f.setcontent(static_cast<alglib::ae_int_t>(grid_.size()), grid_.data());
        auto spline = std::make_unique<alglib::spline2dinterpolant>();
        alglib::spline2dbuildbicubicv(xs, columns_ + 2, ys, rows_ + 2, f, 1, *spline);
        // Stored before the next call, because ComputeSlopeBounds reads the spline through the
        // member.
        spline_ = std::move(spline);
        ComputeSlopeBounds();
    } catch (const alglib::ap_error& e) {
        LogMessage(kLogAlways | 1, "SurfaceMapping spline failed: %s", e.msg.c_str());
        // Interpolate gives 0 while the map is off. The grid is kept, so Apply(true) can be tried
        // again.
        active_ = false;
        return;
    }
    if (IsLogEnabled(kLogMapDetail)) {
        for (int iy = 0; iy < rows_; ++iy)
            for (int ix = 0; ix < columns_; ++ix)
                LogMessage(kLogMapDetail, "SurfaceMapping point=X%1.3f Y%1.3f Z%1.3f",
                           minX_ + ix * (maxX_ - minX_) / (columns_ - 1),
                           minY_ + iy * (maxY_ - minY_) / (rows_ - 1), grid_[GridIndex(ix, iy)]);
    }
    LogMessage(kLogMap, "SurfaceMapping avgZ=%1.3f", averageZ_);
}

// Each cell of the spline is the bicubic patch through the values and derivatives at its four
// knots. In Bernstein form its coefficients follow from those directly, and the patch and its
// slopes lie within the range of the coefficients and of their differences. The fade outside the
// grid multiplies the height by a factor within 0..1 whose slope is at most pi / 2 / span, so
// the height bound times that adds to the slope.
void SurfaceMapping::ComputeSlopeBounds()
{
    // These must be the same knots that Apply gave the spline, since the bounds hold only for
    // cells running from knot to knot.
    const alglib::real_1d_array xs = Knots(columns_, minX_, maxX_);
    const alglib::real_1d_array ys = Knots(rows_, minY_, maxY_);
    const int nx = columns_ + 2;
    const int ny = rows_ + 2;
    struct Knot {
        double f, fx, fy, fxy;
    };
    // Two rows of knots at a time: the grid may be large.
    std::vector<Knot> below(static_cast<std::size_t>(nx));
    std::vector<Knot> above(static_cast<std::size_t>(nx));
    auto readRow = [&](int j, std::vector<Knot>& row) {
        for (int i = 0; i < nx; ++i) {
            Knot& k = row[static_cast<std::size_t>(i)];
            alglib::spline2ddiff(*spline_, xs[i], ys[j], k.f, k.fx, k.fy, k.fxy);
        }
    };
    double maxHeight = 0.0;
    double maxSlopeX = 0.0;
    double maxSlopeY = 0.0;
    readRow(0, below);
    for (int j = 0; j + 1 < ny; ++j) {
        readRow(j + 1, above);
        const double dy = ys[j + 1] - ys[j];
        for (int i = 0; i + 1 < nx; ++i) {
            const double dx = xs[i + 1] - xs[i];
            double b[4][4];
            // Each corner knot fills four of the 16 coefficients: its own, one a third of a cell
            // inward along x, one along y and one along both. sa and sc turn the derivatives
            // inward. With f = 2, fx = 0.1 and dx = 30, a left knot gives b[0] = 2 and b[1] = 3 in
            // its row, a right knot b[3] = 2 and b[2] = 1.
            for (int a = 0; a < 2; ++a) {
                for (int c = 0; c < 2; ++c) {
                    const Knot& k = (c == 0 ? below : above)[static_cast<std::size_t>(i + a)];
                    const int ia = a == 0 ? 0 : 3;
                    const int ib = a == 0 ? 1 : 2;
                    const int ja = c == 0 ? 0 : 3;
                    const int jb = c == 0 ? 1 : 2;
                    const double sa = a == 0 ? 1.0 : -1.0;
                    const double sc = c == 0 ? 1.0 : -1.0;
                    const double ft = sa * k.fx * dx / 3.0;
                    const double fu = sc * k.fy * dy / 3.0;
                    b[ia][ja] = k.f;
                    b[ib][ja] = k.f + ft;
                    b[ia][jb] = k.f + fu;
                    b[ib][jb] = k.f + ft + fu + sa * sc * k.fxy * dx * dy / 9.0;
                }
            }
            // The derivative of a cubic in this form has the coefficients 3 * (next - current) /
            // width, so four values give three differences per direction. The 2 and 3 of the left
            // knot above give 3 * 1 / 30 = 0.1, its fx again.
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    maxHeight = std::max(maxHeight, std::fabs(b[r][c]));
                    if (r < 3)
                        maxSlopeX = std::max(maxSlopeX, 3.0 * std::fabs(b[r + 1][c] - b[r][c]) / dx);
                    if (c < 3)
                        maxSlopeY = std::max(maxSlopeY, 3.0 * std::fabs(b[r][c + 1] - b[r][c]) / dy);
                }
            }
        }
        // The upper row serves as the lower row of the next strip, so each knot is evaluated only
        // once.
        below.swap(above);
    }
    const double pi = std::numbers::pi;
    slopeX_ = maxSlopeX + maxHeight * pi / 2.0 / (maxX_ - minX_);
    slopeY_ = maxSlopeY + maxHeight * pi / 2.0 / (maxY_ - minY_);
}

double SurfaceMapping::Interpolate(double x, double y) const
{
    // The spline library throws on a point that is no number; such a position is lost anyway.
    if (!active_ || !spline_ || !std::isfinite(x) || !std::isfinite(y))
        return 0.0;
    const double wx = EdgeWeight(x, minX_, maxX_);
    const double wy = EdgeWeight(y, minY_, maxY_);
    // The weight reaches zero exactly at the outermost knots, so this return also keeps the spline
    // from being evaluated beyond them.
    if (wx == 0.0 || wy == 0.0)
        return 0.0;
    const double pi = std::numbers::pi;
    // Each factor (1 - cos(pi * w)) / 2 turns the linear weight into a ramp with zero slope at
    // both ends, so the fade joins without a kink. The 4 combines the two halves: wx = 0.5 and wy
    // = 1 give 1 * 2 / 4, half the height.
    return alglib::spline2dcalc(*spline_, x, y) * (1.0 - std::cos(pi * wx)) * (1.0 - std::cos(pi * wy)) / 4.0;
}

bool SurfaceMapping::Load()
{
    return Load(GetParameterFile(ParamFile::SpindleMapping));
}

bool SurfaceMapping::Load(ParaFile& file)
{
    Reset();
    KeyReader r(file);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    int columns = 0, rows = 0;
    r.Real("SurfaceMinX", minX);
    r.Real("SurfaceMinY", minY);
    r.Real("SurfaceMaxX", maxX);
    r.Real("SurfaceMaxY", maxY);
    r.Int("SurfaceDimX", columns);
    r.Int("SurfaceDimY", rows);
    bool stored = false;
    if (SetBoundaries(minX, minY, maxX, maxY, columns, rows)) {
        // A missing or unreadable value repeats the one before it.
        double z = 0.0;
        for (int iy = 0; iy < rows_; ++iy) {
            for (int ix = 0; ix < columns_; ++ix) {
                // The index runs row by row, as WriteKeys stores it: with 4 columns, ix = 1 and iy
                // = 2 use 2 * 4 + 1 = 9.
                r.RealIdx("SurfaceValueZ", iy * columns_ + ix, z);
                SetValue(ix, iy, z);
            }
        }
    }
    r.Flag("SurfaceEnable", stored);
    r.Report();
    // True tells the caller that the file had the map enabled. The map itself is still off here,
    // and Apply(true) has to follow before it has any effect.
    return valid_ && stored;
}

// Sets the keys without writing the file, which Save does afterwards.
void SurfaceMapping::WriteKeys(ParaFile& file) const
{
    file.SetDouble("SurfaceMinX", minX_);
    file.SetDouble("SurfaceMinY", minY_);
    file.SetDouble("SurfaceMaxX", maxX_);
    file.SetDouble("SurfaceMaxY", maxY_);
    file.SetInt("SurfaceDimX", columns_);
    file.SetInt("SurfaceDimY", rows_);
    for (int iy = 0; iy < rows_; ++iy)
        for (int ix = 0; ix < columns_; ++ix)
            file.SetDoubleIdx("SurfaceValueZ", iy * columns_ + ix, grid_[GridIndex(ix, iy)]);
    file.SetBool("SurfaceEnable", active_);
}

void SurfaceMapping::Save()
{
    Save(GetParameterFile(ParamFile::SpindleMapping));
}

void SurfaceMapping::Save(ParaFile& file)
{
    WriteKeys(file);
    file.Write();
}

// Takes a fifth of a grid cell but at most 1, then raises that to at least a tenth of a cell and a
// 200th of the span, which limits the number of points. For 11 points over 0..1000 the cell is
// 100, so 20 is cut to 1 and then raised to 10.
double SurfaceMapping::DisplayStep(int count, double min, double max)
{
    const double span = max - min;
    const double d = span / (count - 1);
    double s = d / 5.0;
    if (s > 1.0)
        s = 1.0;
    if (d / 10.0 > s)
        s = d / 10.0;
    if (span > 200.0 * s)
        s = span / 200.0;
    return s;
}

void SurfaceMapping::Display(const Transformation& level, SurfaceDisplay& view) const
{
    view.ClearSurface();
    if (!valid_)
        return;
    const double sx = DisplayStep(columns_, minX_, maxX_);
    const double sy = DisplayStep(rows_, minY_, maxY_);
    const double cx = (maxX_ - minX_) / (columns_ - 1);
    const double cy = (maxY_ - minY_) / (rows_ - 1);
    // Covers the grid and one cell more on each side; adding 1.5 before the cut rounds to whole
    // steps and counts the first point. Over 0..100 with 11 points, cx is 10 and sx is 1, so 120 +
    // 1.5 gives 121 points from -10 to 110.
    const int nx = static_cast<int>((maxX_ - minX_ + 2.0 * cx) / sx + 1.5);
    const int ny = static_cast<int>((maxY_ - minY_ + 2.0 * cy) / sy + 1.5);
    std::vector<Vector3D> points;
    points.reserve(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
    for (int i = 0; i < ny; ++i) {
        const double y = minY_ + i * sy - cy;
        for (int j = 0; j < nx; ++j) {
            AxisVector p;
            p[0] = minX_ + j * sx - cx;
            p[1] = y;
            const AxisVector m = level.ToMachine(p);
            points.emplace_back(m[0], m[1], m[2]);
            LogMessage(kLogMapDetail, "DisplaySurface point=X%1.3f Y%1.3f Z%1.3f", m[0], m[1], m[2]);
        }
    }
    // The view gets the number of cells, one less than the points in each direction, while the
    // points run row by row with x fastest.
    view.SetSurface(nx - 1, ny - 1, points);
}

SurfaceMapping& GetSurfaceMapping()
{
    // Created on first use and never destroyed, so the reference stays valid while the process
    // ends.
    static SurfaceMapping* const map = new SurfaceMapping;
    return *map;
}

} // namespace talvex
