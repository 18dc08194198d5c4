#pragma once
// One level of the chain that carries a position from a coordinate system to machine
// coordinates: an ordered list of operations (rotations about X, Y or Z, one scaling, a general
// matrix), each about a fix point, an offset, and the switch of the surface-map height
// correction. A level points to its outer level (towards the machine); Recalculate folds the
// whole chain into one matrix, one offset and a set of flags, which is all the conversions use.
//
// Levels of the system: G53 (tag 0, the machine coordinates themselves: its offset stays zero and
// it never gets the surface map), G54..G59 (tags 1..6), the machine-geometry level (tag -1), all
// held by AxisParameters; each machine-state view has its own G54..G59 (tags 7..12) with the
// global level of the same system as outer level.
//
// No lock: a level is changed by one thread at a time.
#include "core/AxisVector.h"
#include "core/Matrix3x3.h"
#include "core/Vector3D.h"

#include <string_view>
#include <vector>

namespace talvex {

class KeyReader;
class ParaFile;

enum TransOpType : int { kTransNone = 0, kTransRotation = 1, kTransScaling = 2, kTransMatrix = 3 };

struct TransOperation {
    int type = kTransNone;
    bool tilted = false;    // rotation about X or Y
    bool distorted = false; // scaling whose factors differ by more than 1 percent
    int axis = 0;           // rotation axis 0 X, 1 Y, 2 Z
    double average = 1.0;   // scaling: mean of the three factors
    Vector3D fix;           // the point the operation leaves in place
    Matrix3x3 matrix;
};

class Transformation {
public:
    Transformation();
    Transformation(const Transformation& other);
    Transformation& operator=(const Transformation& other);
    // Takes the outer level, operations, own offset, Z angle and tag, then Recalculate.
    void Copy(const Transformation& source);

    void SetOuter(Transformation* outer);
    Transformation* GetOuter() const { return outer_; }
    void SetTag(int tag) { tag_ = tag; }
    int GetTag() const { return tag_; }

    AxisVector ToMachine(const AxisVector& p) const;
    AxisVector FromMachine(const AxisVector& m) const;

    void Recalculate();

    // Replaces any rotation about the same axis and appends the new one; an axis other than 0..2
    // changes nothing.
    void AddRotation(int axis, double angleDeg, const Vector3D& fix);
    void RemoveRotations();
    void ClearOperations();
    // Refused (and reported) unless IsInvertibleScale: the inverse could not undo it.
    void SetScale(double x, double y, double z, const Vector3D& fix);
    static bool IsInvertibleScale(double x, double y, double z);
    void RemoveScale();

    // The wanted sum of the own offsets along the chain. Refused (and reported) on G53 unless it
    // is zero: machine coordinates never shift.
    void SetOffset(const AxisVector& offset);
    AxisVector GetTotalOffset() const;
    const AxisVector& GetOwnOffset() const { return ownOffset_; }

    // Switches the surface map for this level and its outer levels; stays off while no valid map
    // exists. Switching it on for G53 is refused and reported.
    void SetMapping(bool on);

    bool IsMappingActive() const { return mapping_; }
    bool IsDistortedOrMapped() const { return distorted_ || mapping_; }
    bool IsActive() const { return active_ || mapping_; }
    bool IsRotated() const { return rotated_; }
    bool IsScaled() const { return scaled_; }
    bool IsTilted() const { return tilted_; }
    bool IsDistorted() const { return distorted_; }
    double GetScale() const { return scale_; }
    double GetZAngle() const { return zAngle_; }
    double GetTotalZAngle() const { return totalZAngle_; }
    const Matrix3x3& GetMatrix() const { return matrix_; }
    const Matrix3x3& GetInverseMatrix() const { return inverse_; }
    const std::vector<TransOperation>& Operations() const { return ops_; }

    // An angle in the program's plane as it lies at the machine (arcs, tangential knife).
    double TransformAngle(double angleDeg) const;

    // Keys prefix + "TransOpType" etc. ("G53".."G59"). Load keeps unreadable values as they were
    // and reports them through the reader when one is given.
    void Load(std::string_view prefix, ParaFile& file);
    void Load(std::string_view prefix, KeyReader& reader);
    void Save(std::string_view prefix, ParaFile& file) const;

private:
    friend void PlaneToMachine(Transformation& level, const Matrix3x3& matrix);
    friend Matrix3x3 GetPlaneMatrix(const Transformation& level);

    Transformation* outer_ = nullptr;
    std::vector<TransOperation> ops_;
    AxisVector totalOffset_;
    AxisVector ownOffset_;
    Vector3D translation_; // what the operations' fix points add, folded over the chain
    Matrix3x3 matrix_;
    Matrix3x3 inverse_;
    double scale_ = 1.0;
    double zAngle_ = 0.0;
    double totalZAngle_ = 0.0;
    bool distorted_ = false;
    bool rotated_ = false;
    bool tilted_ = false;
    bool scaled_ = false;
    bool mapping_ = false;
    bool active_ = false;
    int tag_ = -1;
};

// The general matrix of the machine-geometry level: it becomes (or replaces) the first operation
// of the level, which is recalculated at once.
void PlaneToMachine(Transformation& level, const Matrix3x3& matrix);
Matrix3x3 GetPlaneMatrix(const Transformation& level);

} // namespace talvex
