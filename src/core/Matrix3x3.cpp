/*
 * Computes rotations, scalings, products and inverses of 3x3 matrices stored row by row, so that
 * row r, column c is entry 3 * r + c, and applies them to column vectors. The rotation and
 * diagonal setters start from the identity and replace the old contents; Multiply is what combines
 * matrices. TurnMatrix keeps a matrix for one selected axis: SetAxis comes first, then Rotate
 * fills in the angle and Apply uses it.
 */
#include "core/Matrix3x3.h"

#include "core/Assert.h"
#include "core/Geometry.h"

#include <cmath>

namespace talvex {

Matrix3x3& Matrix3x3::SetIdentity()
{
    m_ = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return *this;
}

Matrix3x3& Matrix3x3::RotationX(double angleDeg)
{
    const double a = angleDeg * kDegToRad;
    SetIdentity();
    m_[4] = std::cos(a);
    m_[5] = -std::sin(a);
    m_[7] = std::sin(a);
    m_[8] = std::cos(a);
    return *this;
}

Matrix3x3& Matrix3x3::RotationY(double angleDeg)
{
    const double a = angleDeg * kDegToRad;
    SetIdentity();
    m_[0] = std::cos(a);
    m_[2] = std::sin(a);
    m_[6] = -std::sin(a);
    m_[8] = std::cos(a);
    return *this;
}

// A positive angle turns x towards y: at 90 degrees entry 0 is 0 and entry 3 is 1, so (1, 0, 0)
// becomes (0, 1, 0).
Matrix3x3& Matrix3x3::RotationZ(double angleDeg)
{
    const double a = angleDeg * kDegToRad;
    SetIdentity();
    m_[0] = std::cos(a);
    m_[1] = -std::sin(a);
    m_[3] = std::sin(a);
    m_[4] = std::cos(a);
    return *this;
}

Matrix3x3& Matrix3x3::Diagonal(double a, double b, double c)
{
    SetIdentity();
    m_[0] = a;
    m_[4] = b;
    m_[8] = c;
    return *this;
}

Vector3D Matrix3x3::Transform(const Vector3D& v) const
{
    return {m_[0] * v.x + m_[1] * v.y + m_[2] * v.z, m_[3] * v.x + m_[4] * v.y + m_[5] * v.z,
            m_[6] * v.x + m_[7] * v.y + m_[8] * v.z};
}

// Transforming by the product applies b first, then a. The sums go into a separate result, so a
// and b may be the same matrix.
Matrix3x3 operator*(const Matrix3x3& a, const Matrix3x3& b)
{
    Matrix3x3 r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += a.m_[3 * row + k] * b.m_[3 * k + col];
            }
            r.m_[3 * row + col] = sum;
        }
    }
    return r;
}

Matrix3x3& Matrix3x3::Multiply(const Matrix3x3& b)
{
    *this = *this * b;
    return *this;
}

Matrix3x3& Matrix3x3::Inverse(const Matrix3x3& a)
{
    const std::array<double, 9> m = a.m_; // a may be this matrix
    // Must not be zero, as each cofactor below is divided by it. For the diagonal 2, 4, 5 it is
    // 40, and entry 0 becomes 20 / 40 = 0.5.
    const double det = m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] - m[2] * m[4] * m[6] -
                       m[0] * m[5] * m[7] - m[1] * m[3] * m[8];
    m_ = {(m[4] * m[8] - m[7] * m[5]) / det, (m[7] * m[2] - m[1] * m[8]) / det,
          (m[1] * m[5] - m[4] * m[2]) / det, (m[6] * m[5] - m[3] * m[8]) / det,
          (m[0] * m[8] - m[6] * m[2]) / det, (m[3] * m[2] - m[0] * m[5]) / det,
          (m[3] * m[7] - m[6] * m[4]) / det, (m[6] * m[1] - m[0] * m[7]) / det,
          (m[0] * m[4] - m[3] * m[1]) / det};
    return *this;
}

double Matrix3x3::GetEntry(int ix) const
{
    if (ix >= 0 && ix < 9) {
        return m_[ix];
    }
    ReportAssertion({__FILE__, __LINE__, "GetEntry", "ix >= 0 && ix < 9", "matrix index out of range"});
    return 0.0;
}

void Matrix3x3::SetEntry(int ix, double value)
{
    if (ix >= 0 && ix < 9) {
        m_[ix] = value;
        return;
    }
    ReportAssertion({__FILE__, __LINE__, "SetEntry", "ix >= 0 && ix < 9", "matrix index out of range"});
}

void TurnMatrix::SetAxis(int selector)
{
    selector_ = selector;
    Reset();
}

void TurnMatrix::Reset()
{
    // An unknown selector leaves the matrix as it was, and Rotate then changes nothing either.
    if (selector_ < 0 || selector_ > 2) {
        return;
    }
    m_.fill(0.0);
    m_[4 * selector_] = 1.0; // entries 0, 4, 8
}

// The angle is absolute: each call overwrites the same four entries, so turns do not add up. The 1
// on the axis itself comes from Reset.
void TurnMatrix::Rotate(double angleDeg)
{
    const double a = angleDeg * kDegToRad;
    switch (selector_) {
    case 0:
        // The angle is negated for this axis, unlike in RotationX: 90 degrees takes (0, 1, 0) to
        // (0, 0, -1).
        m_[4] = std::cos(-a);
        m_[5] = -std::sin(-a);
        m_[7] = std::sin(-a);
        m_[8] = std::cos(-a);
        break;
    case 1:
        m_[0] = std::cos(a);
        m_[2] = std::sin(a);
        m_[6] = -std::sin(a);
        m_[8] = std::cos(a);
        break;
    case 2:
        m_[0] = std::cos(a);
        m_[1] = -std::sin(a);
        m_[3] = std::sin(a);
        m_[4] = std::cos(a);
        break;
    default:
        break;
    }
}

Vector3D TurnMatrix::Apply(const Vector3D& p) const
{
    return {m_[0] * p.x + m_[1] * p.y + m_[2] * p.z, m_[3] * p.x + m_[4] * p.y + m_[5] * p.z,
            m_[6] * p.x + m_[7] * p.y + m_[8] * p.z};
}

} // namespace talvex
