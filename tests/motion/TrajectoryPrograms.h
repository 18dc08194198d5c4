#pragma once
// The programs whose planned motion is held against the time-optimal bound (square, zig-zag,
// circle, rapids), the machine they run on and how a run is measured. Shared by the trajectory
// test and the planner benchmark, so both judge the same runs.
//
// The machine: every axis 100 units/s and 1000 units/s², TrajectTol 0.0125 and CvAcceler 1000, so
// that CornerTime (sqrt(8 x 0.0125 / 1000) = 10 ms) is 8 whole units of the module's filter.
#include "PlannerBench.h"
#include "TrajectoryBound.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

namespace talvex::test {

constexpr double kTrajectorySampleSeconds = 0.005;
constexpr double kTrajectoryCountsPerUnit = 1000;

struct TrajectoryProgram {
    const char* name;
    std::string program;
    std::vector<AxisVector> path; // machine coordinates
    double bound;                 // seconds
};

// The points of a full circle in X-Y about the centre, from and back to `from`, no further than
// 0.0005 from it.
inline std::vector<AxisVector> CirclePoints(const AxisVector& centre, const AxisVector& from)
{
    const double radius = std::hypot(from[0] - centre[0], from[1] - centre[1]);
    const double start = std::atan2(from[1] - centre[1], from[0] - centre[0]);
    const int n = static_cast<int>(std::ceil(2 * std::numbers::pi / (2 * std::acos(1 - 0.0005 / radius))));
    std::vector<AxisVector> points;
    for (int k = 1; k <= n; ++k) {
        AxisVector p = from;
        const double angle = start + 2 * std::numbers::pi * k / n;
        p[0] = centre[0] + radius * std::cos(angle);
        p[1] = centre[1] + radius * std::sin(angle);
        points.push_back(p);
    }
    return points;
}

// The programs with their bounds under the machine model in force (TrajectoryRun's).
inline std::vector<TrajectoryProgram> TrajectoryPrograms()
{
    const AxisVector g54 = PointAt(100, 50, -20);
    const double feed = 50; // F3000
    // The zig-zag of a surface finish: 1 mm steps, 0.3 mm across.
    std::string zigzag = "%\nG54 G64 G1 X0 Y0 F6000\n";
    std::vector<AxisVector> zigzagPoints{PointAt(0), g54};
    for (int i = 1; i <= 30; ++i) {
        const double y = (i % 2) * 0.3;
        zigzag += "X" + std::to_string(i) + " Y" + std::to_string(y) + "\n";
        zigzagPoints.push_back(g54 + PointAt(i, y));
    }
    const std::vector<AxisVector> square{PointAt(0),          g54,
                                         g54 + PointAt(20),   g54 + PointAt(20, 20),
                                         g54 + PointAt(0, 20), g54};
    // Rapids: rest at both ends; then a feed move after them. A rapid asks for three times
    // the largest MaxVelocity: each axis's own limits it.
    const AxisVector rapidEnd = g54 + PointAt(20, 10, 20);
    const double rapid = 300;
    std::vector<AxisVector> circle{PointAt(0), g54 + PointAt(10)};
    for (const AxisVector& p : CirclePoints(g54, g54 + PointAt(10)))
        circle.push_back(p);
    return {
        {"square", "%\nG54 G64 G1 X0 Y0 F3000\nX20\nY20\nX0\nY0\n", square, BoundTime(FeedPath(square, feed))},
        {"zig-zag", zigzag, zigzagPoints, BoundTime(FeedPath(zigzagPoints, 100))},
        {"circle",
         "%\nG54 G64 G0 X10 Y0 Z0\nG1 X10 Y0 F3000\nG3 X10 Y0 I-10 J0\n",
         circle,
         // The rapid, then the circle at the centripetal limit sqrt(1000 x 10) = 100 > 50.
         BoundTime({RapidPiece(PointAt(0), g54 + PointAt(10), rapid)}) +
             BoundTime({{2 * std::numbers::pi * 10, feed, 1000, 0}})},
        {"rapids",
         "%\nG54 G0 X20 Y10 Z20\nG0 X0 Y0 Z0\nG1 X5 F3000\n",
         {PointAt(0), rapidEnd, g54, g54 + PointAt(5)},
         BoundTime({RapidPiece(PointAt(0), rapidEnd, rapid)}) + BoundTime({RapidPiece(rapidEnd, g54, rapid)}) +
             BoundTime(FeedPath({g54, g54 + PointAt(5)}, feed))},
    };
}

// The samples of one run from the first to the last that moved; empty when nothing moved.
struct MovingSpan {
    std::size_t first = 0;
    std::size_t last = 0;
    bool Empty() const { return first >= last; }
    double Seconds() const { return static_cast<double>(last - first) * kTrajectorySampleSeconds; }
};

inline MovingSpan MovingSamples(const std::vector<emu::ProfileSample>& samples)
{
    MovingSpan span{samples.size(), 0};
    for (std::size_t k = 1; k < samples.size(); ++k) {
        if (samples[k].position != samples[k - 1].position) {
            span.first = std::min(span.first, k - 1);
            span.last = k;
        }
    }
    return span;
}

class TrajectoryRun : public PlannerBench {
protected:
    void SetUp() override
    {
        PlannerBench::SetUp();
        MachineSettings& settings = GetMachineSettings();
        settings.TrajectTol = 0.0125;
        settings.CvAcceler = 1000;
        // Virtual time alone: the same run every time.
        clock_.settle = [this] { Settle(); };
    }
    // Runs the program on a fresh module in profile mode; the samples of its whole run.
    std::vector<emu::ProfileSample> Run(const std::string& program)
    {
        Restart();
        Start(true);
        Module(0).RecordProfile(true);
        RunToEnd(program);
        return Module(0).TakeProfile();
    }
    // The times the last run came to rest before its end: the velocity commands of 0 the module
    // received, less the one that ends the run.
    int ExactStops()
    {
        Settle();
        const std::vector<int> words = Words(4);
        if (words.empty())
            return 0;
        return static_cast<int>(std::count(words.begin(), words.end() - 1, 0));
    }
};

} // namespace talvex::test
