#pragma once
// Programs as CAM systems write them (exact stop and blended, short and long segments, arcs,
// rapids, a surface map, a rotary axis) with their paths in machine coordinates and the least
// time they can take under the axes' own limits, the two machines they run on and how a run is
// made. Shared by the limits test and the planner benchmark, so both judge the same runs.
//
// The programs run in G54 without an offset: program and machine coordinates agree except
// where the surface map lifts Z.
#include "TrajectoryPrograms.h"

#include "core/AxisVector.h"
#include "machine/AxisParameters.h"
#include "machine/SurfaceMapping.h"
#include "motionrules/CornerVelocity.h"

#include <algorithm>
#include <thread>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace talvex::test {

struct LimitMove {
    enum class Kind { kRapid, kLine, kArc };
    Kind kind = Kind::kLine;
    AxisVector from; // machine coordinates
    AxisVector to;
    double feed = 0; // programmed, units per second
    bool cv = true;  // G64
    // Arcs in X-Y: centre, radius, start angle and signed span in radians.
    double cx = 0, cy = 0, radius = 0, start = 0, span = 0;
    // Its stretch of the program's path: the points from its start to its end.
    std::size_t pathFrom = 0, pathTo = 0;
};

class LimitProgram {
public:
    std::string name;
    std::string text = "%\nG54 G17\n";
    std::vector<AxisVector> path{AxisVector{}}; // the machine starts at the origin
    std::vector<LimitMove> moves;
    // The surface map its path is laid over, put in force before it runs (none: unmapped).
    void (*map)() = nullptr;

    // Exact stop (G61) or blended (G64) from here on.
    LimitProgram& Mode(bool cv)
    {
        cv_ = cv;
        text += cv ? "G64\n" : "G61\n";
        return *this;
    }
    LimitProgram& Rapid(double x, double y, double z, double a = 0)
    {
        const AxisVector to = Target(x, y, z, a);
        text += "G0" + Words(to) + "\n";
        LimitMove m{LimitMove::Kind::kRapid, Machine(at_), Machine(to)};
        m.cv = cv_;
        moves.push_back(m);
        path.push_back(Machine(to));
        EndMove();
        at_ = to;
        return *this;
    }
    // A feed move at the feed per minute (0: the one in force).
    LimitProgram& Line(double x, double y, double z, double a = 0, double feedPerMinute = 0)
    {
        const AxisVector to = Target(x, y, z, a);
        text += "G1" + Words(to) + FeedWord(feedPerMinute) + "\n";
        LimitMove m{LimitMove::Kind::kLine, Machine(at_), Machine(to), feed_};
        m.cv = cv_;
        moves.push_back(m);
        if (mapped_) {
            // The map bends the line: the path follows it in short steps.
            const double length = (to - at_).Length();
            const int steps = std::max(1, static_cast<int>(std::ceil(length / 0.002)));
            for (int k = 1; k <= steps; ++k)
                path.push_back(Machine(at_ + (to - at_) * (static_cast<double>(k) / steps)));
        } else {
            path.push_back(Machine(to));
        }
        EndMove();
        at_ = to;
        return *this;
    }
    // An arc in X-Y about (cx, cy) to (x, y); Z and A stay.
    LimitProgram& Arc(bool clockwise, double x, double y, double cx, double cy, double feedPerMinute = 0)
    {
        AxisVector to = at_;
        to[0] = Round(x);
        to[1] = Round(y);
        cx = Round(cx);
        cy = Round(cy);
        text += std::string(clockwise ? "G2" : "G3") + " X" + Number(to[0]) + " Y" + Number(to[1]) + " I" +
                Number(cx - at_[0]) + " J" + Number(cy - at_[1]) + FeedWord(feedPerMinute) + "\n";
        LimitMove m{LimitMove::Kind::kArc, Machine(at_), Machine(to), feed_};
        m.cv = cv_;
        m.cx = cx;
        m.cy = cy;
        m.radius = std::hypot(to[0] - cx, to[1] - cy);
        m.start = std::atan2(at_[1] - cy, at_[0] - cx);
        double end = std::atan2(to[1] - cy, to[0] - cx);
        double span = end - m.start;
        if (clockwise && span >= 0)
            span -= 2 * std::numbers::pi;
        if (!clockwise && span <= 0)
            span += 2 * std::numbers::pi;
        m.span = span;
        moves.push_back(m);
        for (AxisVector p : ArcPoints(m, 0.0005)) {
            // The map lifts the arc's points as they lie.
            if (mapped_)
                p[2] = at_[2] + GetSurfaceMapping().Interpolate(p[0], p[1]);
            path.push_back(p);
        }
        EndMove();
        at_ = to;
        return *this;
    }
    // The surface map lifts Z of the moves from here on (the map is in force when it runs).
    LimitProgram& MapOn()
    {
        text += "L49 K1\n";
        mapped_ = true;
        return *this;
    }
    // Its switch is the process's: the program leaves it off as it found it.
    LimitProgram& MapOff()
    {
        text += "L49 K0\n";
        mapped_ = false;
        return *this;
    }
    // A line that moves nothing (an M word, an L word).
    LimitProgram& Text(const std::string& line)
    {
        text += line + "\n";
        return *this;
    }
    // The least time from rest to rest at the override (percent): every axis within its velocity
    // and acceleration, each corner at the corner velocity of the mode in force, a stop at every
    // rapid and around it.
    double Bound(double overridePercent) const
    {
        double time = 0;
        std::vector<BoundPiece> chain;
        std::vector<AxisVector> directions;
        // The joints inside an arc are bends of its path, blended in either mode.
        std::vector<bool> bends;
        bool chainCv = true;
        const auto close = [&] {
            for (std::size_t k = 0; k + 1 < chain.size(); ++k)
                chain[k].joint = std::min(MaxCornerVelocity(directions[k], AxisVector{}, directions[k + 1],
                                                            chain[k + 1].top, chainCv || bends[k + 1]),
                                          1e300);
            time += BoundTime(chain);
            chain.clear();
            directions.clear();
            bends.clear();
        };
        const double share = overridePercent / 100;
        for (const LimitMove& m : moves) {
            if (m.kind == LimitMove::Kind::kRapid || m.cv != chainCv)
                close();
            chainCv = m.cv;
            if (m.kind == LimitMove::Kind::kRapid) {
                time += BoundTime({RapidPiece(m.from, m.to, 3 * GetAxisParameters().PathFeedMax)});
                continue;
            }
            if (m.kind == LimitMove::Kind::kLine) {
                AddPiece(chain, directions, m.to - m.from, m.feed * share);
                bends.resize(chain.size(), false);
                continue;
            }
            // The arc's chords at the centripetal limit of the plane's axes.
            const AxisParameters& axes = GetAxisParameters();
            const double centripetal = std::min(axes.Axes[0].WorkAcceler, axes.Axes[1].WorkAcceler);
            const double top = std::min(m.feed * share, std::sqrt(centripetal * m.radius));
            const std::vector<AxisVector> points = ArcPoints(m, 0.0005);
            AxisVector from = m.from;
            for (const AxisVector& p : points) {
                AddPiece(chain, directions, p - from, top);
                bends.resize(chain.size(), !(p == points.front()));
                from = p;
            }
        }
        close();
        return time;
    }

    // The program coordinates in force: where the next move starts.
    const AxisVector& At() const { return at_; }

private:
    // The move pushed last ends at the path's last point and starts where the one before ended.
    void EndMove()
    {
        moves.back().pathFrom = moves.size() > 1 ? moves[moves.size() - 2].pathTo : 0;
        moves.back().pathTo = path.size() - 1;
    }
    static void AddPiece(std::vector<BoundPiece>& chain, std::vector<AxisVector>& directions,
                         const AxisVector& d, double feed)
    {
        BoundPiece piece;
        piece.length = d.Length();
        if (!(piece.length > 0))
            return;
        piece.top = feed;
        LimitFeedByAxisVelocity(d, piece.top);
        piece.accel = MaxAccelAlongMove(d);
        chain.push_back(piece);
        directions.push_back(d);
    }
    // Points along the arc (its start left out) no further than `sag` from it.
    std::vector<AxisVector> ArcPoints(const LimitMove& m, double sag) const
    {
        const double step = 2 * std::acos(std::max(0.0, 1 - sag / std::max(m.radius, sag)));
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(m.span) / step)));
        std::vector<AxisVector> points;
        AxisVector p = m.from;
        for (int k = 1; k <= n; ++k) {
            const double angle = m.start + m.span * k / n;
            p[0] = m.cx + m.radius * std::cos(angle);
            p[1] = m.cy + m.radius * std::sin(angle);
            points.push_back(k == n ? m.to : p);
        }
        return points;
    }
    static double Round(double v) { return std::round(v * 10000) / 10000; }
    static std::string Number(double v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", v);
        return text;
    }
    AxisVector Target(double x, double y, double z, double a) const
    {
        AxisVector p;
        p[0] = Round(x);
        p[1] = Round(y);
        p[2] = Round(z);
        p[3] = Round(a);
        return p;
    }
    static std::string Words(const AxisVector& p)
    {
        std::string words = " X" + Number(p[0]) + " Y" + Number(p[1]) + " Z" + Number(p[2]);
        if (p[3] != 0)
            words += " A" + Number(p[3]);
        return words;
    }
    std::string FeedWord(double feedPerMinute)
    {
        if (feedPerMinute <= 0)
            return "";
        feed_ = feedPerMinute / 60;
        return " F" + Number(feedPerMinute);
    }
    AxisVector Machine(const AxisVector& p) const
    {
        AxisVector q = p;
        if (mapped_)
            q[2] += GetSurfaceMapping().Interpolate(p[0], p[1]);
        return q;
    }

    AxisVector at_;
    double feed_ = 0;
    bool cv_ = true;
    bool mapped_ = false;
};

inline void LimitSurfaceMap();
inline void LimitHillMap();
inline void LimitSteepHillMap();
inline void LimitStepMap();
inline void LimitRidgeMap();
inline void LimitBumpyMap();
inline void LimitFlatMap();
inline void LimitFineBumpyMap();

// The table's programs. A mapped one's path needs its map in force when it is built.
inline std::vector<LimitProgram> LimitPrograms()
{
    std::vector<LimitProgram> programs;
    // The zig-zag of a finishing pass in exact stop: X steps of `step` down, Y steps up.
    const auto zigzag = [](const char* name, double step, double feed) {
        LimitProgram p;
        p.name = name;
        p.Mode(false).Line(0, 0, 0, 0, feed);
        for (int i = 1; i <= 1000; ++i) {
            p.Line(step * i, 0, 0);
            p.Line(step * i, step, 0);
        }
        return p;
    };
    programs.push_back(zigzag("G61ZigZag005", 0.05, 600));
    programs.push_back(zigzag("G61ZigZag02", 0.2, 3000));
    {
        // 48 rows of 250 lines 0.2 long, 0.5 apart, over z = 2 sin(x / 5) cos(y / 5).
        LimitProgram p;
        p.name = "Surface";
        p.Mode(true).Rapid(0, 0, 2).Line(0, 0, 0, 0, 3000);
        const auto z = [](double x, double y) { return 2 * std::sin(x / 5) * std::cos(y / 5); };
        for (int row = 0; row < 48; ++row) {
            const double y = row * 0.5;
            if (row > 0)
                p.Line(p.At()[0], y, z(p.At()[0], y));
            for (int k = 1; k <= 250; ++k) {
                const double x = (row % 2 == 0 ? k : 250 - k) * 0.2;
                p.Line(x, y, z(x, y));
            }
        }
        p.Rapid(p.At()[0], p.At()[1], 5);
        programs.push_back(p);
    }
    {
        // Four letters: plunge, short lines and small tangent arcs, retract, rapid to the next.
        LimitProgram p;
        p.name = "Engraving";
        p.Mode(true);
        for (int letter = 0; letter < 4; ++letter) {
            const double x0 = letter * 5;
            p.Rapid(x0, 0, 1).Line(x0, 0, -0.2, 0, 300);
            p.Line(x0 + 2, 0, -0.2, 0, 1200);
            p.Arc(false, x0 + 3, 1, x0 + 2, 1);
            p.Line(x0 + 3, 2, -0.2);
            p.Arc(false, x0 + 2, 3, x0 + 2, 2);
            p.Line(x0 + 1, 3, -0.2);
            p.Arc(true, x0 + 0.5, 3.5, x0 + 1, 3.5);
            // A serif of short lines turning 20 degrees in turn.
            double x = x0 + 0.5;
            double y = 3.5;
            for (int k = 0; k < 12; ++k) {
                const double angle = (90 + (k % 2 == 0 ? 10 : -10)) * std::numbers::pi / 180;
                x += 0.1 * std::cos(angle);
                y += 0.1 * std::sin(angle);
                p.Line(x, y, -0.2);
            }
            p.Rapid(p.At()[0], p.At()[1], 1);
        }
        programs.push_back(p);
    }
    {
        // Exact stops on the surface map at F3: the map bends every move into short pieces.
        LimitProgram p;
        p.name = "MappedF3";
        p.map = LimitSurfaceMap;
        p.MapOn().Mode(false).Rapid(5, 5, 1).Line(5, 5, 0, 0, 300);
        p.Line(5.3, 5.1, 0, 0, 3).Line(5.1, 5.3, 0).Line(5, 5, 0);
        p.Rapid(5, 5, 1).MapOff();
        programs.push_back(p);
    }
    // One line at F6000 over a map that bends it, in exact stop and blended: the map's bends
    // inside the move are no corners of the program, but every axis must keep its limits there
    // and the axes the mapped path.
    const std::pair<const char*, void (*)()> bends[] = {
        {"Hill", LimitHillMap}, {"SteepHill", LimitSteepHillMap}, {"Step", LimitStepMap}};
    for (const auto& [name, map] : bends)
        for (const bool cv : {false, true}) {
            LimitProgram p;
            p.name = std::string("Mapped") + name + (cv ? "G64" : "G61");
            p.map = map;
            p.MapOn().Mode(cv).Rapid(1, 10, 8).Line(1, 10, 0, 0, 6000).Line(7, 10, 0);
            p.Rapid(7, 10, 8).MapOff();
            programs.push_back(p);
        }
    // Mapped moves in a row: each one's pieces run into the next one's corner, which is known
    // only when the next line is read. A line cut into lines 1 long across a ridge.
    for (const bool cv : {false, true}) {
        LimitProgram p;
        p.name = std::string("MappedRidgeLines") + (cv ? "G64" : "G61");
        p.map = LimitRidgeMap;
        p.MapOn().Mode(cv).Rapid(0.5, 10, 8).Line(0.5, 10, 0, 0, 6000);
        for (int k = 1; k <= 7; ++k)
            p.Line(0.5 + k, 10, 0);
        p.Rapid(p.At()[0], p.At()[1], 8).MapOff();
        programs.push_back(p);
    }
    // Surfacing: rows of lines 0.2 long over a bumpy map and over the hill, at F6000.
    const std::pair<const char*, void (*)()> surfaces[] = {{"Bumpy", LimitBumpyMap}, {"Hill", LimitHillMap}};
    for (const auto& [name, map] : surfaces)
        for (const bool cv : {false, true}) {
            LimitProgram p;
            p.name = std::string("MappedRows") + name + (cv ? "G64" : "G61");
            p.map = map;
            p.MapOn().Mode(cv).Rapid(1, 2, 8).Line(1, 2, 0, 0, 6000);
            for (int row = 0; row < 3; ++row) {
                const double y = 2 + row * 0.5;
                if (row > 0)
                    p.Line(p.At()[0], y, 0);
                for (int k = 1; k <= 30; ++k)
                    p.Line(row % 2 == 0 ? 1 + 0.2 * k : 7 - 0.2 * k, y, 0);
            }
            p.Rapid(p.At()[0], p.At()[1], 8).MapOff();
            programs.push_back(p);
        }
    // Mapped moves shorter than a step: half circles of radius 0.1 and quarter arcs of 0.15
    // on a flat map at F3000.
    for (const bool cv : {false, true}) {
        LimitProgram p;
        p.name = std::string("MappedSmallArcs") + (cv ? "G64" : "G61");
        p.map = LimitFlatMap;
        p.MapOn().Mode(cv).Rapid(1, 1, 8).Line(1, 1, 0, 0, 3000);
        for (int k = 0; k < 6; ++k) {
            const double x = p.At()[0];
            p.Arc(k % 2 == 0, x + 0.2, 1, x + 0.1, 1);
        }
        for (int k = 0; k < 4; ++k) {
            const double x = p.At()[0];
            const double y = p.At()[1];
            if (k % 2 == 0)
                p.Arc(false, x + 0.15, y + 0.15, x, y + 0.15);
            else
                p.Arc(true, x + 0.15, y + 0.15, x + 0.15, y);
        }
        p.Rapid(p.At()[0], p.At()[1], 8).MapOff();
        programs.push_back(p);
    }
    // Arcs of radius 0.5 at F6000, in either mode: the module cuts into them as into a blended
    // corner, whichever mode they run in.
    for (const bool cv : {false, true}) {
        LimitProgram p;
        p.name = std::string("ArcsR05") + (cv ? "G64" : "G61");
        p.Mode(cv).Line(1, 1, 0, 0, 6000);
        for (int k = 0; k < 6; ++k) {
            const double x = p.At()[0];
            p.Arc(k % 2 == 0, x + 1, 1, x + 0.5, 1);
        }
        programs.push_back(p);
    }
    // A mapped arc over the step, short lines over the steep hill, and an arc of radius 3 from
    // the stop after a plunge: the move's velocity along its bends leaves room for its ramps.
    for (const bool cv : {false, true}) {
        const std::string mode = cv ? "G64" : "G61";
        LimitProgram arc;
        arc.name = "MappedStepArc" + mode;
        arc.map = LimitStepMap;
        arc.MapOn().Mode(cv).Rapid(1, 10, 8).Line(1, 10, 0, 0, 6000).Arc(true, 7, 10, 4, 10);
        arc.Rapid(7, 10, 8).MapOff();
        programs.push_back(arc);
        LimitProgram lines;
        lines.name = "MappedShortSteepHill" + mode;
        lines.map = LimitSteepHillMap;
        lines.MapOn().Mode(cv).Rapid(1, 10, 8).Line(1, 10, 0, 0, 6000);
        for (int k = 1; k <= 30; ++k)
            lines.Line(1 + 0.2 * k, 10, 0);
        lines.Rapid(lines.At()[0], 10, 8).MapOff();
        programs.push_back(lines);
        LimitProgram plunge;
        plunge.name = "PlungeArcR3" + mode;
        plunge.Mode(cv).Rapid(0, 0, 8).Line(0, 0, 0, 0, 6000).Arc(false, 6, 0, 3, 0).Rapid(6, 0, 8);
        programs.push_back(plunge);
    }
    // Lines that wait for the machine between mapped moves, which keep the feed in force.
    for (const bool cv : {false, true}) {
        LimitProgram p;
        p.name = std::string("MappedWaits") + (cv ? "G64" : "G61");
        p.map = LimitHillMap;
        p.MapOn().Mode(cv).Rapid(1, 10, 8).Line(1, 10, 0, 0, 3000).Line(3, 10, 0).Text("M8").Line(5, 10, 0);
        p.Text("L49 K1").Line(7, 10, 0).Text("M9").Rapid(7, 10, 8).MapOff();
        programs.push_back(p);
    }
    // Lines across bumps probed twice as close, at F4000 and F6000: a piece's fit over a crest
    // can swing between too long and too short.
    for (const bool cv : {false, true}) {
        LimitProgram p;
        p.name = std::string("MappedFineBumps") + (cv ? "G64" : "G61");
        p.map = LimitFineBumpyMap;
        p.MapOn().Mode(cv).Rapid(0.5, 1, 8).Line(0.5, 1, 0, 0, 4000).Line(7.5, 1.2, 0).Line(7.5, 3, 0, 0, 6000);
        p.Line(0.5, 7.3, 0).Rapid(0.5, 7.3, 8).MapOff();
        programs.push_back(p);
    }
    {
        LimitProgram p;
        p.name = "XAndA";
        p.Mode(true).Line(10, 0, 0, 90, 3000);
        programs.push_back(p);
    }
    return programs;
}

// The map of the mapped program: 3 x 3 points over 0..20, no plane.
inline void LimitSurfaceMap()
{
    SurfaceMapping& map = GetSurfaceMapping();
    map.SetBoundaries(0, 0, 20, 20, 3, 3);
    const double heights[3][3] = {{0, 0.3, -0.2}, {0.5, -0.4, 0.1}, {-0.3, 0.2, 0.6}};
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 3; ++ix)
            map.SetValue(ix, iy, heights[iy][ix]);
    map.Apply(true);
}

// Heights across X over 0..8 at even columns, the same in each of 3 rows over 0..20.
inline void LimitColumnMap(const std::vector<double>& heights)
{
    SurfaceMapping& map = GetSurfaceMapping();
    const int columns = static_cast<int>(heights.size());
    map.SetBoundaries(0, 0, 8, 20, columns, 3);
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < columns; ++ix)
            map.SetValue(ix, iy, heights[static_cast<std::size_t>(ix)]);
    map.Apply(true);
}

// A hill 3 high across X over 0..8.
inline void LimitHillMap()
{
    LimitColumnMap({0, 3, 0});
}

// The hill 8 high.
inline void LimitSteepHillMap()
{
    LimitColumnMap({0, 8, 0});
}

// A step 2 high over one cell of 1 in the middle.
inline void LimitStepMap()
{
    LimitColumnMap({0, 0, 0, 0, 2, 2, 2, 2, 2});
}

// A ridge across X over 0..8: heights 0 2 4 2 0.
inline void LimitRidgeMap()
{
    LimitColumnMap({0, 2, 4, 2, 0});
}

// A map in force that lifts nothing.
inline void LimitFlatMap()
{
    LimitColumnMap({0, 0, 0});
}

// Bumps of up to 0.5 either way at every point of a grid of `points` a side over 0..8, the same
// every run for a seed.
inline void LimitBumps(int points, unsigned seed)
{
    SurfaceMapping& map = GetSurfaceMapping();
    map.SetBoundaries(0, 0, 8, 8, points, points);
    for (int iy = 0; iy < points; ++iy)
        for (int ix = 0; ix < points; ++ix) {
            seed = seed * 1103515245u + 12345u;
            map.SetValue(ix, iy, static_cast<double>((seed >> 16) & 0x7fff) / 0x7fff - 0.5);
        }
    map.Apply(true);
}

// Probed every 1.
inline void LimitBumpyMap()
{
    LimitBumps(9, 12345);
}

// Probed every 0.5.
inline void LimitFineBumpyMap()
{
    LimitBumps(17, 54321);
}

// X and Y at 100 units/s and 1000 units/s² (unless given) on both; Z and A (degrees) as given,
// CvAcceler that of X and Y.
struct LimitMachine {
    const char* name;
    double zVelocity, zAcceleration;
    double aVelocity, aAcceleration;
    double trajectTol;            // CornerTime a whole number of the filter's 1.25 ms
    double xyAcceleration = 1000; // and CvAcceler
};

inline constexpr LimitMachine kEqualAxes{"EqualAxes", 100, 1000, 100, 1000, 0.0125};
inline constexpr LimitMachine kSlowZA{"SlowZA", 20, 300, 30, 200, 0.015};
// Axes that take a bend at a velocity whose step's chord would leave the tolerance.
inline constexpr LimitMachine kFastXYZ{"FastXYZ", 100, 16000, 100, 1000, 0.0125, 16000};

// The machine, the module in profile mode and the run of one program on it, in virtual time.
class LimitRun : public PlannerBench {
protected:
    void SetUp() override
    {
        PlannerBench::SetUp();
        // Virtual time alone: the same run every time.
        clock_.settle = [this] { Settle(); };
    }
    void UseMachine(const LimitMachine& machine)
    {
        AxisParameters& axes = GetAxisParameters();
        axes.Axes[0].WorkAcceler = machine.xyAcceleration;
        axes.Axes[1].WorkAcceler = machine.xyAcceleration;
        axes.Axes[2].MaxVelocity = machine.zVelocity;
        axes.Axes[2].WorkAcceler = machine.zAcceleration;
        axes.Axes[3].MaxVelocity = machine.aVelocity;
        axes.Axes[3].WorkAcceler = machine.aAcceleration;
        axes.Validate(kMillingMachine);
        ThousandCountsPerUnit();
        axes.Offsets[0] = PlanAt(0);
        axes.Level(1).Recalculate();
        GetMachineSettings().TrajectTol = machine.trajectTol;
        GetMachineSettings().CvAcceler = machine.xyAcceleration;
    }
    // Runs the program at the override; the module's samples of the whole run.
    std::vector<emu::ProfileSample> RunProfile(const std::string& text, double override)
    {
        Restart();
        PlanMachine& m = Start(true);
        m.SetFeedOverride(override);
        Module(0).RecordProfile(true);
        // As the window runs it: the machine and the program on the real state, which the
        // machine's modal changes reach, so that a line waiting for the machine (M8, an L word)
        // reads back the feed, coordinate system and map switch the program set.
        MachineState& real = RealState();
        m.SetMachineState(&real);
        parser_.NewMainFile(dir_.Write("prog.nc", text).string());
        parser_.SetRunRange(0, 0);
        parser_.Attach(&m, &real);
        parser_.Rewind();
        m.RunProgram();
        const bool ended = AwaitReal([&] { return (m.GetFlags() & kRunExecuting) == 0; });
        EXPECT_TRUE(ended) << "the program ends";
        if (!ended)
            m.Stop(true);
        EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
        EXPECT_EQ(Module(0).Motion().overruns, 0u) << "records the module had no room for";
        return Module(0).TakeProfile();
    }
    // The operator's action (an override turned, a Stop, a jog released) taken once the module's
    // X has passed `at`: from a thread of its own, as from the window, taken by the worker
    // before its next poll.
    void ActWhenXPasses(PlanMachine& m, double at, std::function<void(PlanMachine&)> act)
    {
        acted_ = false;
        m.beforePoll = [this, &m, at, act = std::move(act)] {
            if (acted_ || Module(0).Travel(0) < at * 1000)
                return;
            acted_ = true;
            actor_ = std::thread([&m, act] { act(m); });
            while (!m.IsCommandPending())
                std::this_thread::yield();
        };
    }
    // Waits for the machine to stand and gives its samples.
    std::vector<emu::ProfileSample> AwaitStandstill(PlanMachine& m)
    {
        const bool ended = AwaitReal([&] { return (m.GetFlags() & kRunExecuting) == 0 && acted_; });
        EXPECT_TRUE(ended) << "the action ends the motion";
        m.beforePoll = nullptr;
        if (actor_.joinable())
            actor_.join();
        EXPECT_EQ(Module(0).Motion().overruns, 0u) << "records the module had no room for";
        return Module(0).TakeProfile();
    }
    void TearDown() override
    {
        if (actor_.joinable())
            actor_.join();
        PlannerBench::TearDown();
    }

private:
    std::atomic<bool> acted_{false};
    std::thread actor_;
};

} // namespace talvex::test
