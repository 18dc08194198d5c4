/*
 * Implements the component arithmetic and checked index access of a three-component vector. Both
 * accessors resolve the index through Member and report a bad one instead of touching memory
 * outside the vector.
 */
#include "core/Vector3D.h"

#include "core/Assert.h"
#include "core/AxisVector.h"
#include "core/Geometry.h"

namespace talvex {

void Vector3D::FromAxisVector(const AxisVector& v)
{
    x = v.AtConst(0);
    y = v.AtConst(1);
    z = v.AtConst(2);
}

namespace {

double Vector3D::*Member(int ix)
{
    // Member pointers give indexed access without assuming that x, y and z lie next to each other
    // like an array.
    static constexpr double Vector3D::*members[] = {&Vector3D::x, &Vector3D::y, &Vector3D::z};
    return (ix >= 0 && ix < 3) ? members[ix] : nullptr;
}

void ReportIndex(const char* function)
{
    ReportAssertion({__FILE__, __LINE__, function, "ix >= 0 && ix < 3", "index out of range"});
}

} // namespace

double& Vector3D::At(int ix)
{
    if (auto member = Member(ix)) {
        return this->*member;
    }
    ReportIndex("Vector3D::At");
    // A reference must refer to something, so a bad index gets a slot outside the vector, and x, y
    // and z stay unchanged.
    return DiscardedSlot<double>();
}

double Vector3D::AtConst(int ix) const
{
    if (auto member = Member(ix)) {
        return this->*member;
    }
    ReportIndex("Vector3D::AtConst");
    return 0.0;
}

void Vector3D::Add(double dx, double dy, double dz)
{
    x += dx;
    y += dy;
    z += dz;
}

void Vector3D::Subtract(double dx, double dy, double dz)
{
    x -= dx;
    y -= dy;
    z -= dz;
}

void Vector3D::Scale(double s)
{
    x *= s;
    y *= s;
    z *= s;
}

double Vector3D::Length() const
{
    return Length3D(x, y, z);
}

void Vector3D::FitToLimits(const Vector3D& min, const Vector3D& max)
{
    // The qualification is needed: inside the class the member of the same name hides the free
    // function.
    talvex::FitToLimits(min.x, x, max.x);
    talvex::FitToLimits(min.y, y, max.y);
    talvex::FitToLimits(min.z, z, max.z);
}

} // namespace talvex
