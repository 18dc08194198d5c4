#pragma once

#include "core/Vector3D.h"

#include <array>

namespace talvex {

// A 3x3 matrix in row-major order (entry ix = 3 x row + column) acting on column vectors.
// Rotations take degrees and follow the right-hand rule. A new matrix is the identity.
class Matrix3x3 {
public:
    Matrix3x3() { SetIdentity(); }

    Matrix3x3& SetIdentity();
    Matrix3x3& RotationX(double angleDeg);
    Matrix3x3& RotationY(double angleDeg);
    Matrix3x3& RotationZ(double angleDeg);
    Matrix3x3& Diagonal(double a, double b, double c);
    Matrix3x3& Scale(double s) { return Diagonal(s, s, s); }

    Vector3D Transform(const Vector3D& v) const;
    void TransformInPlace(Vector3D& v) const { v = Transform(v); }

    // this := this x b (this on the left).
    Matrix3x3& Multiply(const Matrix3x3& b);
    friend Matrix3x3 operator*(const Matrix3x3& a, const Matrix3x3& b);

    // this := the inverse of a. The determinant is not tested: a singular matrix gives
    // infinite or NaN entries; callers pass rotations and non-zero scalings.
    Matrix3x3& Inverse(const Matrix3x3& a);

    // ix 0..8; another index is reported, reads give 0 and writes are dropped.
    double GetEntry(int ix) const;
    void SetEntry(int ix, double value);

private:
    std::array<double, 9> m_{};
};

// The rotation the 3-D view uses to show a rotary axis: selector 0 turns about X (A axis),
// 1 about Y (B axis), 2 about Z.
class TurnMatrix {
public:
    TurnMatrix() { Reset(); }
    virtual ~TurnMatrix() = default;

    void SetAxis(int selector);
    int Axis() const { return selector_; }
    // All entries 0 and the selected axis's diagonal entry 1; the rotating block is filled
    // by Rotate. A selector outside 0..2 leaves the matrix unchanged.
    void Reset();
    // Fills the rotating block of the selected axis. About X a positive angle turns the
    // opposite way to Matrix3x3::RotationX.
    void Rotate(double angleDeg);
    Vector3D Apply(const Vector3D& p) const;

    double Entry(int ix) const { return (ix >= 0 && ix < 9) ? m_[ix] : 0.0; }

private:
    std::array<double, 9> m_{};
    int selector_ = 0;
};

} // namespace talvex
