/*
 * Implements the nine-axis arithmetic for positions and for step counts. Indexed access goes
 * through one range check that reports a bad index and lets the caller continue, while the
 * whole-vector loops use the arrays directly and need no check. The binary operators copy the left
 * side and apply the compound form, so the element rules, such as the wrapping of steps, are
 * written once.
 */
#include "core/AxisVector.h"

#include "core/Assert.h"
#include "core/Geometry.h"
#include "core/Vector3D.h"

#include <cmath>

namespace talvex {

namespace {

// The accessor passes its own name, so that the report points to it and not to this helper.
bool AxisIndexOk(int ix, const char* function)
{
    if (ix >= 0 && ix < kAxisCount) {
        return true;
    }
    ReportAssertion({__FILE__, __LINE__, function, "ix >= 0 && ix < 9", "axis index out of range"});
    return false;
}

} // namespace

double& AxisVector::At(int ix)
{
    // A reference must be returned even for a bad index, hence the discarded slot; AtConst returns
    // a plain zero instead.
    return AxisIndexOk(ix, "AxisVector::At") ? v_[ix] : DiscardedSlot<double>();
}

double AxisVector::AtConst(int ix) const
{
    return AxisIndexOk(ix, "AxisVector::AtConst") ? v_[ix] : 0.0;
}

void AxisVector::FromVector3D(const Vector3D& v)
{
    Clear();
    v_[0] = v.x;
    v_[1] = v.y;
    v_[2] = v.z;
}

AxisVector& AxisVector::operator+=(const AxisVector& o)
{
    for (int i = 0; i < kAxisCount; ++i) {
        v_[i] += o.v_[i];
    }
    return *this;
}

AxisVector& AxisVector::operator-=(const AxisVector& o)
{
    for (int i = 0; i < kAxisCount; ++i) {
        v_[i] -= o.v_[i];
    }
    return *this;
}

AxisVector& AxisVector::operator*=(double s)
{
    for (double& e : v_) {
        e *= s;
    }
    return *this;
}

AxisVector AxisVector::operator+(const AxisVector& o) const
{
    AxisVector r = *this;
    return r += o;
}

AxisVector AxisVector::operator-(const AxisVector& o) const
{
    AxisVector r = *this;
    return r -= o;
}

AxisVector AxisVector::operator*(double s) const
{
    AxisVector r = *this;
    return r *= s;
}

bool AxisVector::operator==(const AxisVector& o) const
{
    for (int i = 0; i < kAxisCount; ++i) {
        if (!(v_[i] == o.v_[i])) {
            return false;
        }
    }
    return true;
}

void AxisVector::FitToLimits(const AxisVector& min, const AxisVector& max)
{
    for (int i = 0; i < kAxisCount; ++i) {
        // Qualified because the member of the same name hides the free function here.
        talvex::FitToLimits(min.v_[i], v_[i], max.v_[i]);
    }
}

// Root of the sum of squares over all nine entries, with millimetres and degrees mixed: 3 in X and
// 4 in A give 5.
double AxisVector::Length() const
{
    double sum = 0.0;
    for (double e : v_) {
        sum += e * e;
    }
    return std::sqrt(sum);
}

std::int32_t& AxisSteps::At(int ix)
{
    return AxisIndexOk(ix, "AxisSteps::At") ? v_[ix] : DiscardedSlot<std::int32_t>();
}

std::int32_t AxisSteps::AtConst(int ix) const
{
    return AxisIndexOk(ix, "AxisSteps::AtConst") ? v_[ix] : 0;
}

// Step counts wrap like the drives' 32-bit counters instead of overflowing.
AxisSteps& AxisSteps::operator+=(const AxisSteps& o)
{
    for (int i = 0; i < kAxisCount; ++i) {
        // Added as unsigned because signed overflow is undefined: 2147483647 + 1 becomes
        // -2147483648.
        v_[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v_[i]) +
                                          static_cast<std::uint32_t>(o.v_[i]));
    }
    return *this;
}

AxisSteps& AxisSteps::operator-=(const AxisSteps& o)
{
    for (int i = 0; i < kAxisCount; ++i) {
        // Wrapping keeps a distance right across the wrap: -2147483648 - 2147483647 gives 1.
        v_[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v_[i]) -
                                          static_cast<std::uint32_t>(o.v_[i]));
    }
    return *this;
}

AxisSteps AxisSteps::operator+(const AxisSteps& o) const
{
    AxisSteps r = *this;
    return r += o;
}

AxisSteps AxisSteps::operator-(const AxisSteps& o) const
{
    AxisSteps r = *this;
    return r -= o;
}

} // namespace talvex
