// CLAMEX connector slots: the centre of each slot element, the coordinate system turned by its
// direction, and the fixed slot profile in the plane of X and Z.
#include "importers/post/PostProcessor.h"

#include "core/Geometry.h"

#include <limits>

namespace talvex {
namespace {

// One line of the slot profile, relative to the slot centre's X and to the reference height.
struct ClamexStep {
    const char* g; // empty: the G3 of the line before goes on
    double x;
    double z;
    double i; // centre relative to the arc's start (arcs only)
    double k;
};

constexpr ClamexStep kClamexProfile[] = {
    {"G0", 52.46, 34.061, 0.0, 0.0},         {"G3", 51.085, 24.469, -47.721, 1.95},
    {"", 48.6, 17.09, -46.858, 11.668},      {"", 44.949, 10.165, -45.104, 19.359},
    {"", 40.217, 3.861, -42.3, 26.819},      {"", 32.96, -2.918, -38.513, 33.957},
    {"", 24.467, -8.238, -32.119, 41.838},   {"", 11.114, -12.866, -24.258, 48.41},
    {"", -16.996, -11.309, -11.114, 53.872}, {"", -26.25, -7.302, 16.746, 51.362},
    {"", -34.52, -1.672, 25.345, 46.12},     {"", -40.217, 3.861, 32.801, 39.478},
    {"", -44.949, 10.165, 37.634, 33.172},   {"", -48.601, 17.09, 41.511, 26.315},
    {"", -51.085, 24.469, 44.426, 19.065},   {"", -52.461, 34.061, 46.371, 11.545},
    {"G1", -52.5, 36.0, 0.0, 0.0},
};
constexpr double kClamexStartHeight = 36.0;
constexpr double kClamexBase = 14.0;

} // namespace

void PostProcessor::WriteCentreMark(const tElement& e, std::string& out, double clamexValue)
{
    out += kProgramLineEnd;
    AppendLine(out, RapidZ(safetyHeight, true));
    // A circle keeps no meaningful end points: its slot sits at its centre.
    double cx = e.centre.x;
    double cy = e.centre.y;
    double angle = 0.0;
    if (e.type != kElementCircle) {
        cx = (e.start.x + e.end.x) / 2.0;
        cy = (e.start.y + e.end.y) / 2.0;
        double length = 0.0;
        CartesianToPolar(e.start.x - e.end.x, e.start.y - e.end.y, angle, length);
    }
    out += "(Mittelpunkt)";
    out += kProgramLineEnd;
    AppendLine(out, RapidXY(cx, cy));
    AppendLine(out, RotationBlock(cx, cy, angle));
    WriteClamex(out, clamexValue, cx, 1000.0);
    AppendLine(out, RotationOffBlock());
}

void PostProcessor::WriteClamex(std::string& out, double clamexValue, double cx, double feed)
{
    const double zRef = highestTop - clamexValue + kClamexBase;
    out += "(Anfang Clamex)";
    out += kProgramLineEnd;
    AppendLine(out, RapidZ(zRef + kClamexStartHeight, true));
    double startX = cx;
    double startZ = zRef + kClamexStartHeight;
    for (const ClamexStep& step : kClamexProfile) {
        std::string line = *step.g ? GWord(step.g) : std::string();
        line += XWord(cx + step.x);
        line += ZWord(zRef + step.z, true);
        const bool arc = step.i != 0.0 || step.k != 0.0;
        if (arc) {
            // Every arc carries both centre words: a missing one would leave the plane to chance.
            lastI = lastK = std::numeric_limits<double>::max();
            if (arcCentresAbsolute) {
                line += IWord(startX + step.i + zeroOffset[0]);
                line += KWord(startZ + step.k + zeroOffset[2]);
            } else {
                line += IWord(step.i);
                line += KWord(step.k);
            }
        }
        if (step.g[0] == 'G' && step.g[1] == '3')
            line += FeedWord(feed);
        AppendLine(out, line);
        startX = cx + step.x;
        startZ = zRef + step.z;
    }
}

} // namespace talvex
