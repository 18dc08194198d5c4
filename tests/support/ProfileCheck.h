#pragma once
// Holds what an emulated module in profile mode did (a sample of the axes every 5 ms of motion)
// against the machine: each axis's velocity and acceleration against its own limits, and the
// distance of the axes from the programmed path, a polyline in machine units.
#include "core/AxisVector.h"
#include "module-emulator/EmulatedModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace talvex::test {

// One checked axis: its index in the path's points, the module channel that drives it and its
// limits in units (degrees for a rotary axis) per second and per second squared.
struct ProfileAxis {
    int axis = 0;
    int channel = 0;
    double countsPerUnit = 1000;
    double maxVelocity = 0;
    double maxAcceleration = 0;
};

// The worst of each axis, as a share of its limit, and the sample where it was.
struct ProfileAxisWorst {
    double velocity = 0;
    std::size_t velocityAt = 0;
    double acceleration = 0;
    std::size_t accelerationAt = 0;
};

struct ProfileFindings {
    std::vector<ProfileAxisWorst> axes;
    double deviation = 0; // units, from the path
    std::size_t deviationAt = 0;
    std::string deviationPoint; // where the axes were then
    double endError = 0;        // units, the most an axis came to rest away from the path's last point
    std::size_t samples = 0;
};

class ProfileCheck {
public:
    ProfileCheck(std::vector<ProfileAxis> axes, double sampleSeconds = 0.005)
        : axes_(std::move(axes)), dt_(sampleSeconds)
    {
    }

    ProfileFindings Measure(const std::vector<emu::ProfileSample>& samples,
                            const std::vector<AxisVector>& path) const
    {
        ProfileFindings f;
        f.samples = samples.size();
        f.axes.resize(axes_.size());
        std::vector<std::vector<double>> at(samples.size(), std::vector<double>(axes_.size()));
        for (std::size_t k = 0; k < samples.size(); ++k)
            for (std::size_t i = 0; i < axes_.size(); ++i)
                at[k][i] =
                    samples[k].position[static_cast<std::size_t>(axes_[i].channel)] / axes_[i].countsPerUnit;
        for (std::size_t k = 1; k < samples.size(); ++k) {
            for (std::size_t i = 0; i < axes_.size(); ++i) {
                ProfileAxisWorst& w = f.axes[i];
                const double v = std::fabs(at[k][i] - at[k - 1][i]) / dt_ / axes_[i].maxVelocity;
                if (v > w.velocity) {
                    w.velocity = v;
                    w.velocityAt = k;
                }
                if (k + 1 < samples.size()) {
                    const double second = at[k + 1][i] - 2 * at[k][i] + at[k - 1][i];
                    const double a = std::fabs(second) / (dt_ * dt_) / axes_[i].maxAcceleration;
                    if (a > w.acceleration) {
                        w.acceleration = a;
                        w.accelerationAt = k;
                    }
                }
            }
        }
        MeasurePath(at, Points(path), f);
        return f;
    }

    // Every axis within its limits (with the margin), the path within the tolerance, the axes
    // at rest on the path's end; the findings say where each worst value was.
    void Expect(const ProfileFindings& f, double tolerance, double margin = 0.05) const
    {
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            const ProfileAxisWorst& w = f.axes[i];
            EXPECT_LE(w.velocity, 1 + margin)
                << "axis " << axes_[i].axis << " velocity at sample " << w.velocityAt;
            EXPECT_LE(w.acceleration, 1 + margin)
                << "axis " << axes_[i].axis << " acceleration at sample " << w.accelerationAt;
        }
        EXPECT_LE(f.deviation, tolerance) << "from the path at sample " << f.deviationAt << " of "
                                          << f.samples << " at" << f.deviationPoint;
        EXPECT_LE(f.endError, HalfCount()) << "the end of the path";
    }

    // Half a count of the coarsest axis: the counts are whole.
    double HalfCount() const
    {
        double half = 0;
        for (const ProfileAxis& a : axes_)
            half = std::max(half, 0.5 / a.countsPerUnit);
        return half;
    }

private:
    using Point = std::vector<double>;

    std::vector<Point> Points(const std::vector<AxisVector>& path) const
    {
        std::vector<Point> points;
        points.reserve(path.size());
        for (const AxisVector& p : path) {
            Point q(axes_.size());
            for (std::size_t i = 0; i < axes_.size(); ++i)
                q[i] = p[axes_[i].axis];
            points.push_back(std::move(q));
        }
        return points;
    }

    static double Distance(const Point& a, const Point& b)
    {
        double sum = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            sum += (a[i] - b[i]) * (a[i] - b[i]);
        return std::sqrt(sum);
    }

    static double DistanceToSegment(const Point& p, const Point& a, const Point& b)
    {
        double ab2 = 0;
        double dot = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            ab2 += (b[i] - a[i]) * (b[i] - a[i]);
            dot += (p[i] - a[i]) * (b[i] - a[i]);
        }
        const double t = ab2 > 0 ? std::clamp(dot / ab2, 0.0, 1.0) : 0.0;
        double sum = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const double d = p[i] - (a[i] + (b[i] - a[i]) * t);
            sum += d * d;
        }
        return std::sqrt(sum);
    }

    // The nearest piece is looked for near the one the previous sample was nearest to: along
    // the path, a little behind it and as far ahead as the axes moved, so that a long path
    // costs no more per sample than a short one.
    static void MeasurePath(const std::vector<Point>& at, const std::vector<Point>& points,
                            ProfileFindings& f)
    {
        if (points.empty() || at.empty())
            return;
        if (points.size() == 1) {
            for (std::size_t k = 0; k < at.size(); ++k)
                Worse(f, Distance(at[k], points[0]), k);
            f.endError = EndError(at.back(), points[0]);
            return;
        }
        std::vector<double> along(points.size(), 0.0);
        for (std::size_t j = 1; j < points.size(); ++j)
            along[j] = along[j - 1] + Distance(points[j - 1], points[j]);
        const std::size_t pieces = points.size() - 1;
        std::size_t cursor = 0;
        for (std::size_t k = 0; k < at.size(); ++k) {
            const double moved = k > 0 ? Distance(at[k], at[k - 1]) : 0.0;
            const double from = along[cursor] - 0.1 - moved;
            const double to = along[cursor + 1] + 0.1 + 4 * moved;
            std::size_t first = cursor;
            while (first > 0 && along[first] > from)
                --first;
            double best = 1e300;
            std::size_t nearest = cursor;
            // A piece that runs back over the one before (a retract) takes the tie: the path goes on from it.
            const auto look = [&](std::size_t j) {
                const double d = DistanceToSegment(at[k], points[j], points[j + 1]);
                if (d <= best) {
                    best = d;
                    nearest = j;
                }
            };
            for (std::size_t j = first; j < pieces && along[j] <= to; ++j)
                look(j);
            // Far from the pieces near by: the whole path decides.
            if (best > kLost) {
                best = 1e300;
                for (std::size_t j = 0; j < pieces; ++j)
                    look(j);
            }
            cursor = nearest;
            Worse(f, best, k);
        }
        for (double v : at[f.deviationAt])
            f.deviationPoint += " " + std::to_string(v);
        f.endError = EndError(at.back(), points.back());
    }

    static double EndError(const Point& rest, const Point& end)
    {
        double worst = 0;
        for (std::size_t i = 0; i < rest.size(); ++i)
            worst = std::max(worst, std::fabs(rest[i] - end[i]));
        return worst;
    }

    static void Worse(ProfileFindings& f, double d, std::size_t k)
    {
        if (d > f.deviation) {
            f.deviation = d;
            f.deviationAt = k;
        }
    }

    static constexpr double kLost = 0.1;

    std::vector<ProfileAxis> axes_;
    double dt_;
};

} // namespace talvex::test
