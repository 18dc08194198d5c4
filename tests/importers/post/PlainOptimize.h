/*
 * Joins open chains whose ends meet, working directly on a list of layers, and compares two such
 * lists. PlainOptimize repeats PlainOptimizeSegments on each layer until a pass changes nothing. A
 * pass picks its candidates with PlainNextOpen, tests their ends with PlainEqual and turns a chain
 * with PlainReverse where needed. The elements go to the segment with the lower index and the
 * other one is only disabled, so indices stay valid and SameLayers can compare segment by segment.
 */
#pragma once
// The optimiser done the plain way: every open segment against every later one, four point tests
// each, passes repeated until nothing merges. The post-processor's optimiser must give the same
// layers; the tests and the benchmark compare them.
#include "importers/post/PostProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace talvex::test {

// Each axis is tested by itself and the limit counts as equal. With a tolerance of 0.01, points
// 0.009 apart in both x and y match, though their distance is about 0.0127.
inline bool PlainEqual(const tPoint& a, const tPoint& b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

// The search starts at index itself and moves it only on success. Empty segments are skipped
// because the callers read front() and back().
inline bool PlainNextOpen(const std::vector<tSegment>& segments, int& index)
{
    for (int k = std::max(index, 0); k < static_cast<int>(segments.size()); ++k) {
        if (segments[k].enabled && !segments[k].closed && !segments[k].elements.empty()) {
            index = k;
            return true;
        }
    }
    return false;
}

inline void PlainReverse(tSegment& s)
{
    std::reverse(s.elements.begin(), s.elements.end());
    for (tElement& e : s.elements) {
        std::swap(e.start.x, e.end.x);
        std::swap(e.start.y, e.end.y);
        std::swap(e.start.z, e.end.z);
        // Run backwards, an arc turns the other way. Only kElementArc has its angles swapped as
        // well.
        if (e.type == kElementArc || e.type == kElementPolyArc)
            e.clockwise = !e.clockwise;
        if (e.type == kElementArc)
            std::swap(e.startAngle, e.endAngle);
    }
}

inline bool PlainOptimizeSegments(std::vector<tSegment>& segments, double tolerance)
{
    bool changed = false;
    const int count = static_cast<int>(segments.size());
    for (int i = 0; i < count - 1; ++i) {
        if (!PlainNextOpen(segments, i))
            return changed;
        // Copies of the chain's ends, renewed after each merge, so later segments are tested
        // against the grown chain.
        tPoint as = segments[i].elements.front().start;
        tPoint ae = segments[i].elements.back().end;
        for (int j = i + 1; PlainNextOpen(segments, j); ++j) {
            tSegment& b = segments[j];
            const tPoint bs = b.elements.front().start;
            const tPoint be = b.elements.back().end;
            bool before = false;
            bool reverse = false;
            // The order decides when several ends meet: for a chain 0 to 10 and a segment 10 to 0,
            // this first test wins and the segment goes in front unreversed.
            if (PlainEqual(as, be, tolerance))
                before = true;
            else if (PlainEqual(ae, bs, tolerance))
                before = false;
            else if (PlainEqual(as, bs, tolerance))
                before = reverse = true;
            else if (PlainEqual(ae, be, tolerance))
                reverse = true;
            else
                continue;
            changed = true;
            if (reverse)
                PlainReverse(b);
            EndsVector<tElement>& a = segments[i].elements;
            if (before) {
                // Pushed from last to first, so that b's elements keep their order in front of the
                // chain.
                for (std::size_t k = b.elements.size(); k-- > 0;)
                    a.push_front(b.elements[k]);
                as = b.elements.front().start;
            } else {
                for (const tElement& e : b.elements)
                    a.push_back(e);
                ae = b.elements.back().end;
            }
            b.enabled = false;
        }
    }
    return changed;
}

inline void PlainOptimize(std::vector<tLayer>& layers, double tolerance)
{
    for (tLayer& l : layers) {
        // A segment already passed over may meet the chain once it has grown, hence the repeats.
        // They end because each changing pass disables at least one segment.
        if (!l.segments.empty())
            while (PlainOptimizeSegments(l.segments, tolerance)) {
            }
        if (l.segments.empty() && l.drillPoints.empty())
            l.used = false;
    }
}

// Two layer lists are the same: flags, and every element of every segment exactly.
inline bool SameLayers(const std::vector<tLayer>& a, const std::vector<tLayer>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t l = 0; l < a.size(); ++l) {
        if (a[l].used != b[l].used || a[l].segments.size() != b[l].segments.size())
            return false;
        for (std::size_t s = 0; s < a[l].segments.size(); ++s) {
            const tSegment& x = a[l].segments[s];
            const tSegment& y = b[l].segments[s];
            if (x.enabled != y.enabled || x.closed != y.closed || x.elements.size() != y.elements.size())
                return false;
            for (std::size_t e = 0; e < x.elements.size(); ++e) {
                // Compared without tolerance, so even the smallest difference in a coordinate or
                // angle counts.
                const tElement& p = x.elements[e];
                const tElement& q = y.elements[e];
                if (p.type != q.type || p.clockwise != q.clockwise || !(p.start == q.start) || !(p.end == q.end) ||
                    p.startAngle != q.startAngle || p.endAngle != q.endAngle)
                    return false;
            }
        }
    }
    return true;
}

} // namespace talvex::test
