/*
 * Reduces travel limits to plain geometry for the machine's working space and sizes the camera to
 * match. A MachineTravel becomes a MachineFrame, which feeds both ApplyMachineScale and the walls:
 * PlanMachineWalls fixes the cell edge and counts, and ForEachWallSquare then walks them, so both
 * must start from the same travel. Nothing is cached between calls. Depth is the negated machine Y
 * throughout, so the Y limits come out in reverse order.
 */
#include "views/view3d/MachineModel.h"

#include "core/AxisVector.h"
#include "core/Vector3D.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/Transformation.h"
#include "motionrules/CornerVelocity.h"

#include <algorithm>
#include <cmath>

namespace talvex {
namespace {

// The letter code of Z in the axis map.
constexpr int kMachineLetterZ = 3;

// The test is made on the float because narrowing can overflow: 1e300 is a finite double but
// becomes 0 here, as NaN does.
float Finite(double v)
{
    const auto f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
}

// Squares of edge c that fit in a length l, the last one ending strictly inside it.
long long SquaresAlong(double length, double c)
{
    // Written negated so that a NaN length also gives no squares.
    if (!(length > c))
        return 0;
    auto n = static_cast<long long>(std::floor(length / c));
    // Length 100 with c 10 floors to 10, but 10 * 10 reaches the edge, so 9 remain; length 105
    // keeps 10.
    if (static_cast<double>(n) * c >= length)
        --n;
    return std::max(0LL, n);
}

void SetCounts(const MachineFrame& f, MachineWalls& w)
{
    const double c = w.cell;
    const long long x = SquaresAlong(f.size[0], c);
    const long long y = SquaresAlong(f.size[1], c);
    const long long z = w.sideWalls ? SquaresAlong(f.size[2], c) : 0;
    // The index order is floor, left, back, and the pairs must match the loops in
    // ForEachWallSquare: x by y, z by y, x by z.
    w.rows = {x, w.sideWalls ? z : 0, w.sideWalls ? x : 0};
    w.columns = {y, w.sideWalls ? y : 0, w.sideWalls ? z : 0};
}

// Drawing coordinates of a machine point.
std::array<float, 3> Drawing(double x, double y, double z)
{
    return {static_cast<float>(x), static_cast<float>(z), static_cast<float>(-y)};
}

} // namespace

MachineTravel TravelFromSettings(const AxisParameters& axes, int machineType, double foamWireLen, bool hasZ)
{
    MachineTravel t;
    t.xmin = axes.Axes[0].MinPosition;
    t.xmax = axes.Axes[0].MaxPosition;
    t.ymin = axes.Axes[1].MinPosition;
    t.ymax = axes.Axes[1].MaxPosition;
    t.hasZ = hasZ;
    if (machineType == kFoamCutter) {
        t.zmin = 0;
        t.zmax = foamWireLen;
    } else if (!hasZ) {
        t.zmin = -10;
        t.zmax = 0;
    } else {
        t.zmin = axes.Axes[2].MinPosition;
        t.zmax = axes.Axes[2].MaxPosition;
    }
    return t;
}

MachineTravel CurrentMachineTravel()
{
    const MachineSettings& s = GetMachineSettings();
    return TravelFromSettings(GetAxisParameters(), s.MachineType, s.FoamWireLen, GetAxisMap().HasLetter(kMachineLetterZ));
}

MachineFrame ComputeMachineFrame(const MachineTravel& t)
{
    MachineFrame f;
    const float xmin = Finite(t.xmin), xmax = Finite(t.xmax);
    const float ymin = Finite(t.ymin), ymax = Finite(t.ymax);
    const float zmin = Finite(t.zmin), zmax = Finite(t.zmax);
    // With ymin 0 and ymax 200 the depth goes from 0 to -200, so min[1] is the greater value;
    // size[1] stays positive because it uses the unnegated limits.
    f.min = {xmin, -ymin, zmin};
    f.max = {xmax, -ymax, zmax};
    f.size = {xmax - xmin, ymax - ymin, zmax - zmin};
    f.centre = {(xmin + xmax) / 2, (-ymin - ymax) / 2, (zmin + zmax) / 2};
    for (int i = 1; i < 3; ++i)
        if (f.size[static_cast<std::size_t>(i)] > f.size[static_cast<std::size_t>(f.largest)])
            f.largest = i;
    const double d = std::sqrt(double(f.size[0]) * f.size[0] + double(f.size[1]) * f.size[1] +
                               double(f.size[2]) * f.size[2]);
    f.diagonal = Finite(d);
    return f;
}

void ApplyMachineScale(const MachineFrame& frame, bool view3D, ViewCamera& camera)
{
    const float far = 2 * frame.diagonal;
    // A far plane of 0 would lie in front of the near plane.
    if (std::isfinite(far) && far > 0)
        camera.farPlane = far;
    // Taken from camera.farPlane, not from far, so a rejected far still gives scales that fit the
    // plane in use. A diagonal of 500 gives a far plane of 1000, a 3-D scale of 1.3 and a pan step
    // of 0.13.
    camera.sceneScale = camera.farPlane / 1000 * (view3D ? 1.3f : 1.0f);
    camera.panStep = camera.sceneScale / 10;
}

bool IsFiniteTravel(const MachineTravel& t)
{
    // A limit that overflows only as a float is rejected too, since Finite would turn it into 0
    // and distort the frame.
    for (double v : {t.xmin, t.xmax, t.ymin, t.ymax, t.zmin, t.zmax})
        if (!std::isfinite(v) || !std::isfinite(static_cast<float>(v)))
            return false;
    return true;
}

MachineWalls PlanMachineWalls(const MachineTravel& travel)
{
    MachineWalls w;
    if (!IsFiniteTravel(travel))
        return w;
    const MachineFrame frame = ComputeMachineFrame(travel);
    const bool hasZ = travel.hasZ;
    w.sideWalls = hasZ;
    double c = std::min(frame.size[0], frame.size[1]);
    if (hasZ)
        c = std::min<double>(c, frame.size[2]);
    c /= 10;
    // Reversed or zero travel ends here with cell still 0, which ForEachWallSquare takes as
    // nothing to draw.
    if (!std::isfinite(c) || c <= 0) {
        w.sideWalls = false;
        return w;
    }
    w.cell = c;
    SetCounts(frame, w);
    for (;;) {
        double most = 0;
        for (int i = 0; i < 3; ++i)
            most = std::max(most, static_cast<double>(w.Squares(i)));
        if (most <= MachineWalls::kMaxSquaresPerWall)
            break;
        // The count falls with the square of the edge, so the root of the excess lands near the
        // limit: 400000 squares double the cell. The minimum of 1.01 keeps the loop advancing when
        // the excess is tiny.
        w.cell *= std::max(1.01, std::sqrt(most / MachineWalls::kMaxSquaresPerWall));
        SetCounts(frame, w);
    }
    return w;
}

void ForEachWallSquare(const MachineFrame& f, const MachineWalls& w,
                       const std::function<void(int, const ChequerSquare&)>& emit)
{
    const auto c = static_cast<float>(w.cell);
    if (!(c > 0))
        return;
    // Orientation 0: plane of constant x; 1: constant depth; 2: constant height. (x, y, z) is
    // the corner of least coordinates, in drawing coordinates.
    const auto square = [&](int wall, int orientation, float sign, float x, float y, float z) {
        ChequerSquare s;
        switch (orientation) {
        case 0:
            s.normal = {sign, 0, 0};
            s.corners = {{{x, y + c, z}, {x, y + c, z + c}, {x, y, z + c}, {x, y, z}}};
            break;
        case 1:
            s.normal = {0, 0, sign};
            s.corners = {{{x, y, z}, {x + c, y, z}, {x + c, y + c, z}, {x, y + c, z}}};
            break;
        default:
            s.normal = {0, sign, 0};
            s.corners = {{{x, y, z + c}, {x + c, y, z + c}, {x + c, y, z}, {x, y, z}}};
            break;
        }
        // The square is a local, so emit must copy whatever it keeps beyond the call.
        emit(wall, s);
    };
    const auto sign = [](long long r, long long k) { return (r + k) % 2 == 0 ? 1.0f : -1.0f; };
    // Depth runs from -ymin towards -ymax; a square ends at its position and reaches c deeper.
    const auto depth = [&](long long k) { return f.min[1] - static_cast<float>(k + 1) * c; };
    // Floor: rows along x, squares along the depth.
    for (long long r = 0; r < w.rows[kFloorWall]; ++r)
        for (long long k = 0; k < w.columns[kFloorWall]; ++k)
            square(kFloorWall, 2, sign(r, k), f.min[0] + static_cast<float>(r) * c, f.min[2], depth(k));
    if (!w.sideWalls)
        return;
    // Left wall: rows climb in height, squares along the depth.
    for (long long r = 0; r < w.rows[kLeftWall]; ++r)
        for (long long k = 0; k < w.columns[kLeftWall]; ++k)
            square(kLeftWall, 0, sign(r, k), f.min[0], f.min[2] + static_cast<float>(r) * c, depth(k));
    // Back wall at the far depth: rows along x, squares climbing in height.
    for (long long r = 0; r < w.rows[kBackWall]; ++r)
        for (long long k = 0; k < w.columns[kBackWall]; ++k)
            square(kBackWall, 1, sign(r, k), f.min[0] + static_cast<float>(r) * c,
                   f.min[2] + static_cast<float>(k) * c, f.max[1]);
}

std::optional<WireBox> MachineBox(const Vector3D& a, const Vector3D& b)
{
    for (double v : {a.x, a.y, a.z, b.x, b.y, b.z})
        if (!std::isfinite(v))
            return std::nullopt;
    if (a.x == b.x && a.y == b.y && a.z == b.z)
        return std::nullopt;
    WireBox box;
    const std::array<double, 2> depth{a.y, b.y};
    for (std::size_t face = 0; face < 2; ++face) {
        const double y = depth[face];
        // The corners go round the face, so neighbours in the list share an edge.
        box.corners[face * 4 + 0] = Drawing(a.x, y, a.z);
        box.corners[face * 4 + 1] = Drawing(b.x, y, a.z);
        box.corners[face * 4 + 2] = Drawing(b.x, y, b.z);
        box.corners[face * 4 + 3] = Drawing(a.x, y, b.z);
    }
    return box;
}

CoordSysPose ComputeCoordSysPose(const Transformation& level)
{
    CoordSysPose pose;
    const AxisVector origin = level.ToMachine(AxisVector{});
    pose.origin = {Finite(origin[0]), Finite(origin[1]), Finite(origin[2])};
    // Subtracting the transformed origin removes the offset and leaves only the direction.
    const auto direction = [&](double x, double y, double z) {
        AxisVector p;
        p[0] = x;
        p[1] = y;
        p[2] = z;
        AxisVector d = level.ToMachine(p);
        for (int i = 0; i < kAxisCount; ++i)
            d[i] -= origin[i];
        NormalizeMove(d);
        return d;
    };
    const AxisVector dx = direction(1, 0, 0);
    const AxisVector dz = direction(0, 0, -1);
    const AxisVector dy = direction(0, 1, 0);
    auto& m = pose.matrix.m;
    // Each column is a direction rewritten as (x, z, -y). dz was taken along -Z and is negated
    // back, while dy is negated to give -Y; a level that changes nothing therefore yields 1 in
    // m[0], m[5] and m[10].
    m[0] = Finite(dx[0]);
    m[1] = Finite(dx[2]);
    m[2] = Finite(-dx[1]);
    m[4] = Finite(-dz[0]);
    m[5] = Finite(-dz[2]);
    m[6] = Finite(dz[1]);
    m[8] = Finite(-dy[0]);
    m[9] = Finite(-dy[2]);
    m[10] = Finite(dy[1]);
    return pose;
}

float CoordSysScale(float fieldOfView, float sceneScale, bool view3D, float zoom)
{
    float scale = fieldOfView / 179 * 2.5f * sceneScale;
    // Dividing by zoom cancels the scaling of ViewTransform, so the arrows keep their size on
    // screen in a flat view.
    if (!view3D && zoom != 0)
        scale = scale / zoom / 1.5f;
    return scale;
}

} // namespace talvex
