/*
 * Converts positions between a coordinate level and machine coordinates. A level holds an ordered
 * list of operations and its own offset, and may hang under an outer level that it does not own.
 * Recalculate folds the whole chain into one matrix, its inverse and one total offset, which
 * ToMachine and FromMachine then apply with the optional surface correction. Methods that edit
 * operations finish with Recalculate, but it works outward only: inner levels keep their old
 * results until they are recalculated themselves.
 */
#include "machine/Transformation.h"

#include "core/Assert.h"
#include "core/Geometry.h"
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "machine/KeyReader.h"
#include "machine/SurfaceMapping.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace talvex {

namespace {

// More operations than a level can hold (three rotations, a scaling, a matrix) with room to spare;
// a count beyond it in a file is not a level this program wrote.
constexpr int kMaxStoredOps = 16;

// Compares the factors in pairs with a tolerance of 1 %. (1, 1.005, 1) counts as uniform; (1, 1,
// 1.02) is distorted because 1 < 0.99 * 1.02 = 1.0098; a mirroring (-1, 1, 1) is distorted as
// well.
bool IsDistortedScale(double x, double y, double z)
{
    return x > 1.01 * y || x < 0.99 * y || y > 1.01 * z || y < 0.99 * z || x > 1.01 * z || x < 0.99 * z;
}

// Expands along entries 0 to 2. Row or column storage makes no difference, as a matrix and its
// transpose have the same determinant.
double Determinant(const Matrix3x3& m)
{
    auto e = [&m](int i) { return m.GetEntry(i); };
    return e(0) * (e(4) * e(8) - e(5) * e(7)) - e(1) * (e(3) * e(8) - e(5) * e(6)) +
           e(2) * (e(3) * e(7) - e(4) * e(6));
}

// A matrix without a usable inverse would turn every position read back into NaN or infinity.
bool IsInvertible(const Matrix3x3& m)
{
    // The limit is absolute: a uniform factor of 0.001 gives about 1e-9 and passes, 0.00001 gives
    // about 1e-15 and is refused. The finiteness test catches NaN and infinite entries.
    const double det = Determinant(m);
    return std::isfinite(det) && std::fabs(det) > 1e-12;
}

// Recovers the Z angle from where the matrix sends the X axis. Whole turns are not in a matrix, so
// a rotation entered as 370 degrees comes back equivalent to 10.
double ZAngleOf(const Matrix3x3& m)
{
    const Vector3D d = m.Transform({1.0, 0.0, 0.0});
    double angle = 0.0, radius = 0.0;
    CartesianToPolar(d.x, d.y, angle, radius);
    return angle;
}

std::string Key(std::string_view prefix, const char* name)
{
    return std::string(prefix) + name;
}

} // namespace

Transformation::Transformation() = default;

Transformation::Transformation(const Transformation& other)
{
    Copy(other);
}

Transformation& Transformation::operator=(const Transformation& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

// Takes over only what defines the level and derives the rest. The outer level is shared, not
// copied, so it must outlive the copy too.
void Transformation::Copy(const Transformation& source)
{
    outer_ = source.outer_;
    ops_ = source.ops_;
    ownOffset_ = source.ownOffset_;
    matrix_ = source.matrix_;
    zAngle_ = source.zAngle_;
    tag_ = source.tag_;
    // A copy assigned back over a level must not switch its height correction off; with an outer
    // level Recalculate takes the flag from there anyway.
    mapping_ = source.mapping_;
    Recalculate();
}

void Transformation::SetOuter(Transformation* outer)
{
    // Walks the proposed chain before accepting it. If this level were in it, the recursion and
    // the loop in Recalculate would never end. Null is accepted and detaches the level.
    for (const Transformation* l = outer; l; l = l->outer_) {
        if (!TALVEX_REPORT_ASSERT(l != this, "transformation chain closes on itself"))
            return;
    }
    outer_ = outer;
    Recalculate();
}

void Transformation::Recalculate()
{
    distorted_ = rotated_ = tilted_ = scaled_ = active_ = false;
    scale_ = 1.0;
    matrix_.SetIdentity();
    totalZAngle_ = 0.0;
    Vector3D t;
    // The outer level goes first because its mapping flag, itself taken from further out, is read
    // below.
    if (outer_)
        outer_->Recalculate();
    // Own operations come first, then those of each level outward, each in list order. This is the
    // order in which a point passes through them.
    for (const Transformation* level = this; level; level = level->outer_) {
        for (const TransOperation& op : level->ops_) {
            if (op.type == kTransRotation) {
                rotated_ = active_ = true;
                tilted_ = tilted_ || op.tilted;
            } else if (op.type == kTransScaling) {
                scaled_ = active_ = true;
                distorted_ = distorted_ || op.distorted;
                scale_ *= op.average;
            }
            // Multiplying from the left applies the new operation after the earlier ones.
            matrix_ = op.matrix * matrix_;
            // Carries the shift caused by fixed points. For a rotation that turns +X to +Y about
            // (10, 0, 0), t becomes (0, -10, 0) + (10, 0, 0) = (10, -10, 0); the point (10, 0, 0)
            // is rotated to (0, 10, 0) and the shift brings it back to (10, 0, 0).
            t = op.matrix.Transform(t - op.fix) + op.fix;
        }
        totalZAngle_ += level->zAngle_;
    }
    translation_ = t;
    AxisVector shift;
    shift.FromVector3D(t);
    totalOffset_ = ownOffset_ + shift;
    if (outer_) {
        // GetTotalOffset sums plain offsets only. The outer level's totalOffset_ would not do: it
        // includes its fixed-point shift, which t already contains, so that would count twice.
        totalOffset_ += outer_->GetTotalOffset();
        mapping_ = outer_->mapping_;
    }
    inverse_.Inverse(matrix_);
}

// The matrix acts on the first three components; the others receive just the offset.
AxisVector Transformation::ToMachine(const AxisVector& p) const
{
    AxisVector q = p;
    const Vector3D v = matrix_.Transform({p[0], p[1], p[2]});
    q[0] = v.x;
    q[1] = v.y;
    q[2] = v.z;
    if (mapping_)
        q[2] += GetSurfaceMapping().Interpolate(q[0], q[1]);
    q += totalOffset_;
    return q;
}

AxisVector Transformation::FromMachine(const AxisVector& m) const
{
    AxisVector q = m - totalOffset_;
    // The steps of ToMachine are undone in reverse. The correction changes Z alone, so X and Y
    // here equal those used on the way out and give the same height. Undoing the matrix first
    // would look it up elsewhere.
    if (mapping_)
        q[2] -= GetSurfaceMapping().Interpolate(q[0], q[1]);
    const Vector3D v = inverse_.Transform({q[0], q[1], q[2]});
    q[0] = v.x;
    q[1] = v.y;
    q[2] = v.z;
    return q;
}

// The angle is absolute: Z 30 followed by Z 45 gives 45, not 75. The replaced rotation moves to
// the end of the list, so X, Y and then X again leaves the order Y, X. An axis outside 0..2 is
// ignored.
void Transformation::AddRotation(int axis, double angleDeg, const Vector3D& fix)
{
    if (axis < 0 || axis > 2)
        return;
    std::erase_if(ops_, [axis](const TransOperation& op) { return op.type == kTransRotation && op.axis == axis; });
    TransOperation op;
    op.type = kTransRotation;
    op.axis = axis;
    op.fix = fix;
    // Only a turn about Z keeps the XY plane level, which the shortcut in TransformAngle depends
    // on.
    op.tilted = axis != 2;
    if (axis == 0)
        op.matrix.RotationX(angleDeg);
    else if (axis == 1)
        op.matrix.RotationY(angleDeg);
    else
        op.matrix.RotationZ(angleDeg);
    if (axis == 2)
        zAngle_ = angleDeg;
    ops_.push_back(op);
    Recalculate();
}

// Scaling and the general matrix stay, in their previous order.
void Transformation::RemoveRotations()
{
    std::erase_if(ops_, [](const TransOperation& op) { return op.type == kTransRotation; });
    zAngle_ = 0.0;
    Recalculate();
}

// Drops the general matrix as well, so PlaneToMachine must be called again where it is needed. The
// offset and the mapping flag stay.
void Transformation::ClearOperations()
{
    ops_.clear();
    zAngle_ = 0.0;
    Recalculate();
}

bool Transformation::IsInvertibleScale(double x, double y, double z)
{
    Matrix3x3 matrix;
    matrix.Diagonal(x, y, z);
    return IsInvertible(matrix);
}

void Transformation::SetScale(double x, double y, double z, const Vector3D& fix)
{
    TransOperation op;
    op.type = kTransScaling;
    op.matrix.Diagonal(x, y, z);
    // Checked before the old scaling is erased, so a refused call leaves the level unchanged.
    if (!TALVEX_REPORT_ASSERT(IsInvertibleScale(x, y, z), "scaling factor zero or not a number"))
        return;
    const auto first = std::find_if(ops_.begin(), ops_.end(),
                                    [](const TransOperation& o) { return o.type == kTransScaling; });
    if (first != ops_.end())
        ops_.erase(first);
    op.fix = fix;
    // One number stands for all three axes: (1, 1, 4) gives 2. It is exact only for a uniform
    // scaling.
    op.average = (x + y + z) / 3.0;
    op.distorted = IsDistortedScale(x, y, z);
    ops_.push_back(op);
    Recalculate();
}

void Transformation::RemoveScale()
{
    const auto first =
        std::find_if(ops_.begin(), ops_.end(), [](const TransOperation& o) { return o.type == kTransScaling; });
    if (first != ops_.end())
        ops_.erase(first);
    Recalculate();
}

// The argument is the total including the outer levels, without fixed-point shifts. With an outer
// total of X 100, setting X 130 stores 30 as this level's own part, and GetTotalOffset returns 130
// again.
void Transformation::SetOffset(const AxisVector& offset)
{
    // Machine coordinates are what the drives and the soft limits mean: G53 never moves.
    if (!TALVEX_REPORT_ASSERT(tag_ != 0 || offset == AxisVector{}, "G53 offset modified"))
        return;
    const AxisVector outerTotal = outer_ ? outer_->GetTotalOffset() : AxisVector{};
    ownOffset_ = offset - outerTotal;
    AxisVector shift;
    shift.FromVector3D(translation_);
    // The offsets do not enter the matrix, so the total is renewed here without a full
    // Recalculate.
    totalOffset_ = ownOffset_ + shift + outerTotal;
}

AxisVector Transformation::GetTotalOffset() const
{
    return outer_ ? ownOffset_ + outer_->GetTotalOffset() : ownOffset_;
}

void Transformation::SetMapping(bool on)
{
    if (!TALVEX_REPORT_ASSERT(tag_ != 0 || !on, "G53 Surface mapping activated")) {
        LogMessage(kLogTransformations | 3, "SetMapping tag=%d on=%d ok=%d", tag_, on ? 1 : 0, 0);
        return;
    }
    SurfaceMapping& map = GetSurfaceMapping();
    map.Apply(on);
    // Asks the map instead of trusting the request, because switching on has no effect without a
    // valid map.
    mapping_ = map.IsActive();
    // Recalculate copies the flag from the outer level, so leaving the outer levels unchanged
    // would undo the switch at the next recalculation.
    for (Transformation* level = outer_; level; level = level->outer_)
        level->mapping_ = mapping_;
    LogMessage(kLogTransformations | 3, "SetMapping tag=%d on=%d ok=%d", tag_, on ? 1 : 0, mapping_ ? 1 : 0);
}

double Transformation::TransformAngle(double angleDeg) const
{
    // Without tilt, distortion or mapping the angles simply add up, and the sum is not wrapped:
    // 350 + 20 gives 370.
    if (!IsDistortedOrMapped() && !tilted_)
        return angleDeg + totalZAngle_;
    // Otherwise a unit direction is sent through the matrix and measured in XY. A scaling of (2,
    // 1, 1) turns 45 degrees into about 26.6.
    const Vector3D d = matrix_.Transform({std::cos(angleDeg * kDegToRad), std::sin(angleDeg * kDegToRad), 0.0});
    double angle = 0.0, radius = 0.0;
    CartesianToPolar(d.x, d.y, angle, radius);
    return angle;
}

void Transformation::Load(std::string_view prefix, ParaFile& file)
{
    KeyReader reader(file);
    Load(prefix, reader);
    reader.Report();
}

// Leaves reporting to the caller, so several levels can be read through one reader. A damaged
// operation is rejected on its own and the remaining ones are still loaded.
void Transformation::Load(std::string_view prefix, KeyReader& r)
{
    ops_.clear();
    zAngle_ = 0.0;
    int n = 0;
    if (r.Int(Key(prefix, "TransNumOps"), n) && (n < 0 || n > kMaxStoredOps)) {
        r.Reject(Key(prefix, "TransNumOps"), std::to_string(n));
        n = 0;
    }
    // Read for completeness; Recalculate derives them from the operations.
    r.Flag(Key(prefix, "TransDistorted"), distorted_);
    r.Flag(Key(prefix, "TransRotated"), rotated_);
    r.Flag(Key(prefix, "TransTilted"), tilted_);
    r.Flag(Key(prefix, "TransScaled"), scaled_);
    r.Real(Key(prefix, "TransScale"), scale_);

    const std::string typeKey = Key(prefix, "TransOpType");
    for (int i = 0; i < n; ++i) {
        int type = kTransNone;
        r.IntIdx(typeKey, i, type);
        if (type == kTransMatrix && i != 0)
            continue; // the general matrix is only ever the first operation
        if (type < kTransRotation || type > kTransMatrix) {
            r.Reject(ParaFile::IndexedKey(typeKey, i), std::to_string(type));
            continue;
        }
        TransOperation op;
        op.type = type;
        r.IntIdx(Key(prefix, "TransOpAxis"), i, op.axis);
        // Each operation owns a block of ten indexes: operation 2 has its fixed point at 20..22
        // and its matrix at 20..28. Save uses the same numbering.
        for (int j = 0; j < 3; ++j)
            r.RealIdx(Key(prefix, "TransOpFix"), 10 * i + j, op.fix.At(j));
        for (int k = 0; k < 9; ++k) {
            // Starts from the default matrix's entry, which stays in place when the file gives no
            // readable value.
            double entry = op.matrix.GetEntry(k);
            if (r.RealIdx(Key(prefix, "TransOpMatrix"), 10 * i + k, entry))
                op.matrix.SetEntry(k, entry);
        }
        if (!IsInvertible(op.matrix)) {
            r.Reject(ParaFile::IndexedKey(Key(prefix, "TransOpMatrix"), 10 * i), "singular matrix");
            continue;
        }
        if (type == kTransRotation) {
            // Neither the tilt nor the Z angle is stored per operation, so both are derived again
            // from axis and matrix.
            op.tilted = op.axis == 0 || op.axis == 1;
            if (op.axis == 2)
                zAngle_ = ZAngleOf(op.matrix);
        } else if (type == kTransScaling) {
            // The file holds the matrix only: factor and distortion follow from its diagonal, so
            // that a restart converts exactly as before.
            const double x = op.matrix.GetEntry(0), y = op.matrix.GetEntry(4), z = op.matrix.GetEntry(8);
            op.average = (x + y + z) / 3.0;
            op.distorted = IsDistortedScale(x, y, z);
        }
        ops_.push_back(op);
    }
    for (int j = 0; j < 3; ++j)
        r.RealIdx(Key(prefix, "TransOffs"), j, ownOffset_.At(j));
    Recalculate();
}

// Only sets keys; writing the file to disk is left to the caller. List order is kept because it
// determines the result, and it leaves the general matrix at index 0, the only place where Load
// accepts it.
void Transformation::Save(std::string_view prefix, ParaFile& file) const
{
    int i = 0;
    for (const TransOperation& op : ops_) {
        if (op.type < kTransRotation || op.type > kTransMatrix)
            continue;
        file.SetIntIdx(Key(prefix, "TransOpType"), i, op.type);
        file.SetIntIdx(Key(prefix, "TransOpAxis"), i, op.axis);
        for (int j = 0; j < 3; ++j)
            file.SetDoubleIdx(Key(prefix, "TransOpFix"), 10 * i + j, op.fix.AtConst(j));
        for (int k = 0; k < 9; ++k)
            file.SetDoubleIdx(Key(prefix, "TransOpMatrix"), 10 * i + k, op.matrix.GetEntry(k));
        // Counts written operations only, so the indexes have no gaps and match the stored count.
        ++i;
    }
    file.SetInt(Key(prefix, "TransNumOps"), i);
    file.SetBool(Key(prefix, "TransDistorted"), distorted_);
    file.SetBool(Key(prefix, "TransRotated"), rotated_);
    file.SetBool(Key(prefix, "TransTilted"), tilted_);
    file.SetBool(Key(prefix, "TransScaled"), scaled_);
    file.SetDouble(Key(prefix, "TransScale"), scale_);
    for (int j = 0; j < 3; ++j)
        file.SetDoubleIdx(Key(prefix, "TransOffs"), j, ownOffset_.AtConst(j));
}

// Keeps the matrix at the front, where it acts before the level's rotations and scaling. A second
// call replaces it instead of stacking another; a singular matrix leaves the level as it was.
void PlaneToMachine(Transformation& level, const Matrix3x3& matrix)
{
    if (!TALVEX_REPORT_ASSERT(IsInvertible(matrix), "machine geometry matrix is singular"))
        return;
    if (level.ops_.empty() || level.ops_.front().type != kTransMatrix) {
        TransOperation op;
        op.type = kTransMatrix;
        level.ops_.insert(level.ops_.begin(), op);
    }
    level.ops_.front().matrix = matrix;
    level.Recalculate();
}

// Looking at the front is enough because PlaneToMachine and Load put the matrix nowhere else.
// Without one, the result is a default-constructed matrix.
Matrix3x3 GetPlaneMatrix(const Transformation& level)
{
    if (!level.ops_.empty() && level.ops_.front().type == kTransMatrix)
        return level.ops_.front().matrix;
    return Matrix3x3{};
}

} // namespace talvex
