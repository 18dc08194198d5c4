#pragma once

#include <array>
#include <cstdint>

namespace talvex {

class Vector3D;

// The nine axes X Y Z A B C U V W, in this index order.
inline constexpr int kAxisCount = 9;

// A nine-axis position or offset: linear axes in millimetres, rotary axes in degrees.
// An index outside 0..8 is reported; reads then give 0 and writes go nowhere.
class AxisVector {
public:
    AxisVector() = default;

    void Clear() { v_.fill(0.0); }
    double& At(int ix);
    double AtConst(int ix) const;
    double& operator[](int ix) { return At(ix); }
    double operator[](int ix) const { return AtConst(ix); }

    // X, Y, Z from the 3-D vector; the six other axes 0.
    void FromVector3D(const Vector3D& v);

    AxisVector& operator+=(const AxisVector& o);
    AxisVector& operator-=(const AxisVector& o);
    AxisVector& operator*=(double s);
    AxisVector operator+(const AxisVector& o) const;
    AxisVector operator-(const AxisVector& o) const;
    AxisVector operator*(double s) const;
    // Equal only when all nine compare equal; a NaN entry makes the vectors unequal.
    bool operator==(const AxisVector& o) const;

    // Each entry clamped with FitToLimits between the entries of min and max.
    void FitToLimits(const AxisVector& min, const AxisVector& max);
    double Length() const;

    const double* Data() const { return v_.data(); }

private:
    std::array<double, kAxisCount> v_{};
};

// Drive positions in steps, one signed 32-bit count per axis; Data() is the contiguous form
// handed to the driver.
class AxisSteps {
public:
    AxisSteps() = default;

    void Clear() { v_.fill(0); }
    std::int32_t& At(int ix);
    std::int32_t AtConst(int ix) const;
    std::int32_t& operator[](int ix) { return At(ix); }
    std::int32_t operator[](int ix) const { return AtConst(ix); }

    AxisSteps& operator+=(const AxisSteps& o);
    AxisSteps& operator-=(const AxisSteps& o);
    AxisSteps operator+(const AxisSteps& o) const;
    AxisSteps operator-(const AxisSteps& o) const;
    bool operator==(const AxisSteps& o) const = default;

    std::int32_t* Data() { return v_.data(); }
    const std::int32_t* Data() const { return v_.data(); }

private:
    std::array<std::int32_t, kAxisCount> v_{};
};

} // namespace talvex
