// Extents, zero offset and scale, and the optimiser that merges open chains meeting end to end.
#include "importers/post/PostProcessor.h"

#include "core/Logging.h"
#include "importers/post/ImportYield.h"

#include <algorithm>
#include <climits>

namespace talvex {

// Joins the boxes of the used layers without visiting their elements, so those boxes must be up to
// date. The zero offset and the scaled copies are derived from the joined box, which itself stays
// unscaled.
void PostProcessor::ComputeExtents()
{
    hasDepth = false;
    hasDrillPoints = false;
    extents.Reset();
    for (const tLayer& l : layers) {
        if (!l.used)
            continue;
        extents.min.x = std::min(extents.min.x, l.extents.min.x);
        extents.min.y = std::min(extents.min.y, l.extents.min.y);
        extents.min.z = std::min(extents.min.z, l.extents.min.z);
        extents.max.x = std::max(extents.max.x, l.extents.max.x);
        extents.max.y = std::max(extents.max.y, l.extents.max.y);
        extents.max.z = std::max(extents.max.z, l.extents.max.z);
        if (!l.drillPoints.empty())
            hasDrillPoints = true;
    }
    // Nothing to measure: the reset extents would give an offset near the largest double.
    if (extents.IsEmpty()) {
        if (zeroOffsetMode >= 0 && zeroOffsetMode <= 2)
            zeroOffset = {0.0, 0.0, 0.0};
        return;
    }
    extents.size = {extents.max.x - extents.min.x, extents.max.y - extents.min.y, extents.max.z - extents.min.z,
                    0.0};
    hasDepth = extents.size.z > 0.0;
    // With x running from 10 to 110, mode 1 gives an x offset of -10, which puts the lower edge at
    // zero, and mode 2 gives -60, which puts the centre there. Other modes keep the present
    // offset.
    switch (zeroOffsetMode) {
    case 0:
        zeroOffset = {0.0, 0.0, 0.0};
        break;
    case 1:
        zeroOffset = {-extents.min.x, -extents.min.y, -extents.min.z};
        break;
    case 2:
        zeroOffset = {-(extents.max.x + extents.min.x) / 2.0, -(extents.max.y + extents.min.y) / 2.0,
                      -(extents.max.z + extents.min.z) / 2.0};
        break;
    default:
        break;
    }
    auto scaled = [this](const tPoint& p) { return tPoint{p.x * scale, p.y * scale, p.z * scale, 0.0}; };
    extents.scaledSize = scaled(extents.size);
    extents.scaledMin = scaled(extents.min);
    extents.scaledMax = scaled(extents.max);
}

// Multiplies the stored geometry in place, so a second call scales it again. The layers' boxes are
// left as they are; running ComputeExtents afterwards would therefore set the offset of modes 1
// and 2 from unscaled values.
void PostProcessor::ApplyScale()
{
    if (layers.empty())
        return;
    auto scalePoint = [this](tPoint& p) {
        // w is left out: polyline vertices carry their bulge there, a ratio that scaling does not
        // change.
        p.x *= scale;
        p.y *= scale;
        p.z *= scale;
    };
    for (tLayer& l : layers) {
        for (tSegment& s : l.segments) {
            for (tElement& e : s.elements) {
                e.radius *= scale;
                scalePoint(e.start);
                scalePoint(e.end);
                scalePoint(e.centre);
            }
        }
        for (tDrillPoint& d : l.drillPoints)
            scalePoint(d.position);
    }
    for (double& o : zeroOffset)
        o *= scale;
    InvalidateJoinIndex();
}

// Turns a chain A-B-C into C-B-A: the order of the elements and the ends of each are swapped, and
// arcs change direction to keep the same curve. first and last receive the new ends, or stay as
// they were when the list is empty.
void PostProcessor::ReverseSegment(int layer, int segment, tPoint& first, tPoint& last)
{
    EndsVector<tElement>& list = layers.at(layer).segments.at(segment).elements;
    std::reverse(list.begin(), list.end());
    for (tElement& e : list) {
        e.SwapEnds();
        if (e.type == kElementArc || e.type == kElementPolyArc)
            e.clockwise = !e.clockwise;
        if (e.type == kElementArc)
            std::swap(e.startAngle, e.endAngle);
    }
    if (!list.empty()) {
        first = list.front().start;
        last = list.back().end;
    }
}

bool PostProcessor::NextOpenSegment(int layer, int& index, tPoint& first, tPoint& last) const
{
    if (layer < 0 || layer >= static_cast<int>(layers.size()))
        return false;
    const std::vector<tSegment>& segments = layers[layer].segments;
    // Starts at index itself, so a caller wanting the one after it must add 1 first. A segment
    // merged into another is disabled and therefore skipped.
    for (std::size_t i = static_cast<std::size_t>(std::max(index, 0)); i < segments.size(); ++i) {
        const tSegment& s = segments[i];
        if (!s.enabled || s.closed || s.elements.empty())
            continue;
        index = static_cast<int>(i);
        first = s.elements.front().start;
        last = s.elements.back().end;
        return true;
    }
    return false;
}

// For each open segment A in index order, the later open segments are tested against A's ends in
// index order and merged into A, A's ends moving with each merge. The endpoint index gives the
// next later segment meeting A's present ends at once, which is the one the scan of every later
// segment would reach first, so the result is that of the scan.
bool PostProcessor::OptimizeSegment(int layer)
{
    if (layer < 0 || layer >= static_cast<int>(layers.size()) || layers[layer].segments.empty())
        return false;
    LogMessage(kLogImportDebug, "PP: Optimize Segments started.");
    std::vector<tSegment>& segments = layers[layer].segments;
    // Merging disables a segment but does not erase it, so this count, the numbers held in the
    // endpoint index and the references into the vector stay valid.
    const int count = static_cast<int>(segments.size());

    EndpointIndex ends(joinTolerance);
    for (int k = 0; k < count; ++k) {
        const tSegment& s = segments[k];
        if (s.enabled && !s.closed && !s.elements.empty()) {
            ends.Insert(k, false, s.elements.front().start.x, s.elements.front().start.y);
            ends.Insert(k, true, s.elements.back().end.x, s.elements.back().end.y);
        }
    }

    bool changed = false;
    int i = 0;
    while (i < count - 1) {
        tPoint as;
        tPoint ae;
        if (!NextOpenSegment(layer, i, as, ae))
            return changed;
        ImportYield();
        LogMessage(kLogImportDebug, "PP: Try to optimize Segment: %d on Layer: %d", i, layer);
        int j = i + 1;
        for (;;) {
            int next = INT_MAX;
            auto consider = [&](const tPoint& p, int seg, bool atEnd) {
                // Keeps the lowest-numbered match from j on. A segment passed over earlier is left
                // to Optimize's next pass: with 0 from (0,0) to (1,0), 1 from (2,0) to (3,0) and 2
                // from (1,0) to (2,0), this pass joins 2 to 0 and the next one joins 1.
                if (seg < j || seg >= next)
                    return;
                const tSegment& s = segments[seg];
                if (PointsEqual(p, atEnd ? s.elements.back().end : s.elements.front().start))
                    next = seg;
            };
            ends.ForEachNear(as.x, as.y, [&](int seg, bool atEnd) { consider(as, seg, atEnd); });
            ends.ForEachNear(ae.x, ae.y, [&](int seg, bool atEnd) { consider(ae, seg, atEnd); });
            if (next == INT_MAX)
                break;
            j = next;
            tSegment& b = segments[j];
            tPoint bs = b.elements.front().start;
            tPoint be = b.elements.back().end;
            bool before = false;
            bool reverse = false;
            // The order of the tests decides when more than one pair of ends meets, and prefers a
            // join without reversing. The last branch needs no test: the search found one of the
            // four pairs, so there ae meets be.
            if (PointsEqual(as, be)) {
                before = true;
            } else if (PointsEqual(ae, bs)) {
            } else if (PointsEqual(as, bs)) {
                before = true;
                reverse = true;
            } else {
                reverse = true;
            }
            // Entries are taken out with the coordinates they were put in with, so this must come
            // before ReverseSegment and the merge change bs, be, as and ae.
            ends.Remove(j, false, bs.x, bs.y);
            ends.Remove(j, true, be.x, be.y);
            ends.Remove(i, false, as.x, as.y);
            ends.Remove(i, true, ae.x, ae.y);
            if (reverse)
                ReverseSegment(layer, j, bs, be);
            EndsVector<tElement>& a = segments[i].elements;
            if (before) {
                // Pushed from the last element to the first so that the order survives: b1, b2 put
                // in front of a1 gives b1, b2, a1.
                for (std::size_t k = b.elements.size(); k-- > 0;)
                    a.push_front(b.elements[k]);
                as = bs;
                LogMessage(kLogImportDebug, "Optimze: Segment %d added to begin", j);
            } else {
                for (const tElement& e : b.elements)
                    a.push_back(e);
                ae = be;
                LogMessage(kLogImportDebug, "Optimze: Segment %d added at end", j);
            }
            ends.Insert(i, false, as.x, as.y);
            ends.Insert(i, true, ae.x, ae.y);
            segments[i].placed = segments[i].placed || b.placed;
            b.enabled = false;
            changed = true;
            ++j;
        }
        ++i;
    }
    LogMessage(kLogImportDebug, "PP: Optimize Segments finished.");
    return changed;
}

void PostProcessor::Optimize()
{
    // An open polyline is finished first so that its segment can take part in the merging.
    PPclose();
    for (int layer = 0; layer < static_cast<int>(layers.size()); ++layer) {
        if (!layers[layer].segments.empty()) {
            // A pass that returns true has disabled at least one segment, so the loop comes to an
            // end.
            while (OptimizeSegment(layer)) {
            }
        }
        tLayer& l = layers[layer];
        // Empty layers must be marked before ComputeExtents runs, because it skips unused layers.
        if (l.segments.empty() && l.drillPoints.empty())
            l.used = false;
    }
    InvalidateJoinIndex();
    ComputeExtents();
}

} // namespace talvex
