#pragma once
// The machine path trail: a ring of coloured points, the positions the machine has actually
// been at, drawn by the 3-D view as one line strip. Points recorded while a program runs are
// yellow, others cyan. Appending never allocates: the ring is sized once per reset.
//
// A point slot is six floats: the drawing position (x, z, -y) and the colour. The ring keeps one
// slot more than its capacity, a copy of slot 0, so that a wrapped ring is drawn as the slots
// oldest..capacity and 0..next-1, two strips that meet without a gap.
#include "core/Vector3D.h"

#include <array>
#include <cstddef>
#include <vector>

namespace talvex {

class GcgToolPath {
public:
    static constexpr int kMinCapacity = 10000;
    static constexpr int kMaxCapacity = 1000000;
    static constexpr std::array<float, 3> kRunningColour{1, 1, 0};
    static constexpr std::array<float, 3> kIdleColour{0, 1, 1};

    struct Point {
        std::array<float, 3> position;
        std::array<float, 3> colour;
    };
    static_assert(sizeof(Point) == 24);

    // Sized from the ToolPathMaxLines setting.
    GcgToolPath();
    virtual ~GcgToolPath() = default;

    // Empties the ring with n slots, n clamped to 10000..1000000 and written back to the
    // ToolPathMaxLines setting.
    void Resize(int n);
    // Resize from the setting, then the active back end's actual position as the one point.
    void Reset();
    bool HasPoints() const { return oldest_ != next_; }
    // A machine position (x, y, z); the oldest point gives way when the ring is full.
    void AddPoint(const Vector3D& p, bool running);

    int Capacity() const { return capacity_; }
    // Points held, at most Capacity() - 1.
    int Size() const { return next_ >= oldest_ ? next_ - oldest_ : capacity_ - oldest_ + next_; }
    // The i-th point from the oldest.
    const Point& At(int i) const { return points_[static_cast<std::size_t>((oldest_ + i) % capacity_)]; }

    // The strips to draw: (first slot, count) pairs in order; one when the ring has not wrapped.
    struct Span {
        int first = 0, count = 0;
    };
    std::array<Span, 2> Spans() const;
    const Point* Slots() const { return points_.data(); }

private:
    std::vector<Point> points_;
    int oldest_ = 0;
    int next_ = 0;
    int capacity_ = 0;
};

} // namespace talvex
