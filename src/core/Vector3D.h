#pragma once

namespace talvex {

class AxisVector;

class Vector3D {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vector3D() = default;
    Vector3D(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    // X, Y and Z of a nine-axis vector.
    void FromAxisVector(const AxisVector& v);

    // Index 0..2; another index is reported, reads give 0 and writes go nowhere.
    double& At(int ix);
    double AtConst(int ix) const;

    void Add(double dx, double dy, double dz);
    void Subtract(double dx, double dy, double dz);
    void Scale(double s);

    Vector3D operator+(const Vector3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3D operator-(const Vector3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3D operator*(double s) const { return {x * s, y * s, z * s}; }

    double Length() const;
    // Each of x, y, z clamped with FitToLimits between the entries of min and max.
    void FitToLimits(const Vector3D& min, const Vector3D& max);
};

} // namespace talvex
