#pragma once
// A post-processor's layer as one line of text, so that tests compare whole chains at once:
// segments in brackets ("[...]", "closed[...]"), elements as L (line), A (arc, "cw" when
// clockwise), C (circle), PL (polyline line) and PA (polyline arc) with their points.
#include "importers/post/PostProcessor.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace talvex::test {

inline std::string PointText(tPoint p)
{
    // Rounding noise of sines and cosines reads as 0.
    for (double* v : {&p.x, &p.y, &p.z})
        if (std::fabs(*v) < 1e-9)
            *v = 0.0;
    char buf[96];
    if (p.z != 0.0)
        std::snprintf(buf, sizeof buf, "(%.6g,%.6g,%.6g)", p.x, p.y, p.z);
    else
        std::snprintf(buf, sizeof buf, "(%.6g,%.6g)", p.x, p.y);
    return buf;
}

inline std::string ElementText(const tElement& e)
{
    static const char* const kNames[] = {"L", "A", "C", "PL", "PA"};
    std::string s = e.type >= 0 && e.type < kElementTypeCount ? kNames[e.type] : "?";
    if (e.type == kElementCircle)
        return s + PointText(e.centre) + "r" + std::to_string(e.radius).substr(0, 6);
    if ((e.type == kElementArc || e.type == kElementPolyArc) && e.clockwise)
        s += "cw";
    return s + PointText(e.start) + "-" + PointText(e.end);
}

inline std::string LayerText(const PostProcessor& pp, int layer)
{
    std::string out;
    for (const tSegment& s : pp.layers.at(layer).segments) {
        if (!out.empty())
            out += " ";
        out += s.closed ? "closed[" : "[";
        for (std::size_t i = 0; i < s.elements.size(); ++i)
            out += (i ? " " : "") + ElementText(s.elements[i]);
        out += "]";
    }
    return out;
}

} // namespace talvex::test
