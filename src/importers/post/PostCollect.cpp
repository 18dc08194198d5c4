// Collection of points, lines, arcs and circles, and the joining of lines and arcs into chains.
#include "importers/post/PostProcessor.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "importers/post/ImportYield.h"
#include "motionrules/SoftLimits.h"

#include <climits>
#include <cmath>
#include <initializer_list>

namespace talvex {

// Returns null when every value passes, otherwise the reason for the first that fails. A magnitude
// of exactly the bound passes. NaN compares false with any bound, so only the finite test catches
// it.
const char* PostProcessor::CheckValues(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v))
            return "a value is not a finite number";
        if (std::fabs(v) > kImportBound)
            return "a value is beyond 1e9 in magnitude";
    }
    return nullptr;
}

// The result is always false, so an Add method can report and return in one statement. Every
// refusal is counted, but only the first one's text is kept, such as "LINE: a value is not a
// finite number".
bool PostProcessor::Refuse(const char* entity, const char* reason)
{
    ++counts.refused;
    if (counts.firstRefusal.empty())
        counts.firstRefusal = std::string(entity) + ": " + reason;
    LogMessage(kLogImportVerbose, "PP: %s refused: %s", entity, reason);
    return false;
}

// Unlike a refusal, a drop is no failure: the callers go on to return true, with nothing stored
// for the entity.
void PostProcessor::Drop(const char* entity, const char* reason)
{
    ++counts.dropped;
    LogMessage(kLogImportVerbose, "PP: %s dropped: %s", entity, reason);
}

void PostProcessor::AddBlock(std::string_view name)
{
    PPclose();
    // The length is passed because a string_view need not end in a null character.
    LogMessage(kLogImportVerbose, "PP: Block %.*s added.", static_cast<int>(name.size()), name.data());
}

void PostProcessor::EndBlock()
{
    PPclose();
    LogMessage(kLogImportVerbose, "PP: Block end.");
}

bool PostProcessor::AddPoint(const PointRecord& point, const std::string& layerName, std::int32_t colour)
{
    PPclose();
    ImportYield();
    if (const char* reason = CheckValues({point.x, point.y, point.z}))
        return Refuse("POINT", reason);
    const int layer = FindOrAddLayer(layerName);
    if (layer < 0)
        return true;
    // The point's z is checked above but not kept: the drill position has z 0.
    const tDrillPoint drill{{point.x, point.y, 0.0, 0.0}, colour};
    UpdateExtents(layer, drill.position);
    layers[layer].drillPoints.push_back(drill);
    ++counts.drillPoints;
    LogMessage(kLogImportVerbose, "PP: Point added.");
    LogMessage(kLogImportDebug, "POINT    (%6.3f, %6.3f)\n", point.x, point.y);
    return true;
}

// Returns the segment's index within its layer, whereas segmentCounter goes up for a new segment
// on whichever layer. The elements and the closed flag must be set before IndexSegmentAdded, which
// reads them from the layer's last segment.
int PostProcessor::NewSegment(int layer, EndsVector<tElement> elements, bool closed)
{
    tSegment& s = layers[layer].segments.emplace_back();
    s.elements = std::move(elements);
    s.layer = layer;
    s.closed = closed;
    s.placed = placing;
    IndexSegmentAdded(layer);
    ++segmentCounter;
    return static_cast<int>(layers[layer].segments.size()) - 1;
}

// The element must already run the chain's way: its end touches the chain's start when it goes to
// the beginning, its start touches the chain's end otherwise. Nothing is checked or turned here,
// and the closed flag stays as it is even if the chain now meets itself.
void PostProcessor::AttachElement(int layer, int segment, bool atBegin, const tElement& e)
{
    tSegment& s = layers[layer].segments[segment];
    // Once set, the flag stays set whatever is attached later.
    s.placed = s.placed || placing;
    EndsVector<tElement>& list = s.elements;
    // This must be a copy taken before the push, because the index finds the old entry by the
    // coordinates it was inserted with.
    const tPoint old = atBegin ? list.front().start : list.back().end;
    if (atBegin)
        list.push_front(e);
    else
        list.push_back(e);
    IndexEndMoved(layer, segment, !atBegin, old);
}

// A keep-Z layer preserves the drawn order and direction; on other layers z becomes 0 and the line
// may join any open chain of the layer, turned round if need be. So a line from (5, 5, 0) to (5,
// 5, -3) is kept on the first kind and dropped as a point on the second.
bool PostProcessor::AddLine(const LineRecord& line, const std::string& layerName)
{
    PPclose();
    ImportYield();
    if (const char* reason = CheckValues({line.x1, line.y1, line.z1, line.x2, line.y2, line.z2}))
        return Refuse("LINE", reason);
    const int layer = FindOrAddLayer(layerName);
    tLayer& l = layers[layer];
    tElement e;
    e.type = kElementLine;
    e.start = {line.x1, line.y1, l.keepZ ? line.z1 : 0.0, 0.0};
    e.end = {line.x2, line.y2, l.keepZ ? line.z2 : 0.0, 0.0};
    // A vertical line on a keep-Z layer is a plunge and stays.
    if (e.start == e.end) {
        // Dropping comes before the extents and the element count, so a line without length
        // changes neither.
        Drop("LINE", "start and end are the same point");
        return true;
    }
    UpdateExtents(layer, e.start);
    UpdateExtents(layer, e.end);
    ++counts.elements[kElementLine];

    if (l.keepZ) {
        // Only the chain drawn last continues, and only where it ends exactly.
        const bool continues = !l.segments.empty() && !l.segments.back().closed &&
                               !l.segments.back().elements.empty() &&
                               l.segments.back().elements.back().end == e.start;
        if (continues) {
            const int seg = static_cast<int>(l.segments.size()) - 1;
            AttachElement(layer, seg, false, e);
            LogMessage(kLogImportDebug, "PP: Line added to end of segment: %d", seg);
        } else {
            NewSegment(layer, {e}, false);
            LogMessage(kLogImportDebug, "PP: Line added to new segment: %d", segmentCounter);
        }
    } else {
        bool atBegin = false;
        bool reverse = false;
        int seg = -1;
        // With a chain from (0, 0) to (10, 0), a line from (20, 0) to (10, 0) has its end on the
        // chain's end. It is swapped to run from (10, 0) to (20, 0) and then appended.
        if (FindAttachSegment(layer, e.start, e.end, atBegin, reverse, seg)) {
            if (reverse) {
                e.SwapEnds();
                LogMessage(kLogImportDebug, "PP: Line reversed.");
                LogMessage(kLogImportDebug, "rLINE (%.3f, %.3f) (%.3f, %.3f)", e.start.x, e.start.y, e.end.x,
                           e.end.y);
            }
            AttachElement(layer, seg, atBegin, e);
            if (atBegin)
                LogMessage(kLogImportDebug, "PP: Line added to begin of segment: %d", seg);
            else
                LogMessage(kLogImportDebug, "PP: Line added to end of segment: %d", seg);
        } else {
            NewSegment(layer, {e}, false);
            LogMessage(kLogImportDebug, "PP: Line added to new segment: %d", segmentCounter);
        }
    }
    LogMessage(kLogImportDebug, "LINE (%.3f, %.3f) (%.3f, %.3f)", e.start.x, e.start.y, e.end.x, e.end.y);
    return true;
}

bool PostProcessor::AddArc(const ArcRecord& arc, const std::string& layerName, bool clockwise)
{
    PPclose();
    ImportYield();
    if (const char* reason = CheckValues({arc.cx, arc.cy, arc.cz, arc.radius, arc.angle1, arc.angle2}))
        return Refuse("ARC", reason);
    const int layer = FindOrAddLayer(layerName);
    tElement e;
    e.type = kElementArc;
    e.centre = {KnifeTruncate(arc.cx), KnifeTruncate(arc.cy), 0.0, 0.0};
    e.startAngle = KnifeTruncate(arc.angle1);
    e.endAngle = KnifeTruncate(arc.angle2);
    e.radius = KnifeTruncate(arc.radius);
    e.clockwise = clockwise;
    // The test is on the stored radius, after KnifeTruncate, not on the record's own.
    if (!(e.radius > 0.0)) {
        Drop("ARC", "the radius is not above 0");
        return true;
    }
    // The ends come from the record's own radius and angles about the stored centre.
    double dx = 0.0;
    double dy = 0.0;
    PolarToCartesian(arc.angle1, arc.radius, dx, dy);
    e.start = {e.centre.x + dx, e.centre.y + dy, 0.0, 0.0};
    PolarToCartesian(arc.angle2, arc.radius, dx, dy);
    e.end = {e.centre.x + dx, e.centre.y + dy, 0.0, 0.0};
    // The sweep is made positive: from 350 to 10 degrees the difference is -340, which becomes 20.
    // Equal angles give a full turn of 360.
    e.sweep = arc.angle2 - arc.angle1;
    if (e.sweep <= 0.0)
        e.sweep += 360.0;

    // The extents need the arc's box, since an arc can reach beyond both its ends: a half circle
    // of radius 10 from 0 to 180 degrees rises 10 above them.
    Vector3D low;
    Vector3D high;
    ArcBoundingBox(nullptr, e.start.ToVector3D(), e.centre.ToVector3D(), e.end.ToVector3D(), e.clockwise, 2,
                   e.radius, e.startAngle, e.endAngle, e.sweep, low, high);
    UpdateExtents(layer, tPoint::FromVector3D(low));
    UpdateExtents(layer, tPoint::FromVector3D(high));
    ++counts.elements[kElementArc];

    bool atBegin = false;
    bool reverse = false;
    int seg = -1;
    if (FindAttachSegment(layer, e.start, e.end, atBegin, reverse, seg)) {
        // Ends, angles and turning sense must change together to describe the same curve. An arc
        // from 0 to 90 degrees counter-clockwise becomes 90 to 0 clockwise, and its sweep stays
        // 90.
        if (reverse) {
            std::swap(e.start, e.end);
            std::swap(e.startAngle, e.endAngle);
            e.clockwise = !e.clockwise;
            LogMessage(kLogImportDebug, "PP: ARC reversed.");
        }
        AttachElement(layer, seg, atBegin, e);
        if (atBegin)
            LogMessage(kLogImportDebug, "PP: ARC added to begin of segment: %d", seg);
        else
            LogMessage(kLogImportDebug, "PP: ARC added to end of segment: %d", seg);
    } else {
        NewSegment(layer, {e}, false);
        LogMessage(kLogImportDebug, "PP: Arc added to new segment: %d", segmentCounter);
    }
    LogMessage(kLogImportDebug, "ARC C(%.3f,%.3f) P1(%.3f,%.3f) P2(%.3f,%.3f) R:%.3f, W1:%.3f, W2:%.3f CW:%d",
               e.centre.x, e.centre.y, e.start.x, e.start.y, e.end.x, e.end.y, e.radius, e.startAngle,
               e.endAngle, e.clockwise ? 1 : 0);
    return true;
}

// A circle becomes a closed segment of its own. Its start and end points are not set here, and the
// closed flag keeps them out of the endpoint index, where they could otherwise attract lines and
// arcs.
bool PostProcessor::AddCircle(const CircleRecord& circle, const std::string& layerName)
{
    PPclose();
    ImportYield();
    if (const char* reason = CheckValues({circle.cx, circle.cy, circle.cz, circle.radius}))
        return Refuse("CIRCLE", reason);
    const int layer = FindOrAddLayer(layerName);
    tElement e;
    e.type = kElementCircle;
    e.centre = {KnifeTruncate(circle.cx), KnifeTruncate(circle.cy), 0.0, 0.0};
    e.radius = KnifeTruncate(circle.radius);
    if (!(e.radius > 0.0)) {
        Drop("CIRCLE", "the radius is not above 0");
        return true;
    }
    // Two opposite corners are enough for the extents: centre (10, 10) with radius 5 gives (15,
    // 15) and (5, 5).
    UpdateExtents(layer, {e.centre.x + e.radius, e.centre.y + e.radius, 0.0, 0.0});
    UpdateExtents(layer, {e.centre.x - e.radius, e.centre.y - e.radius, 0.0, 0.0});
    ++counts.elements[kElementCircle];
    // Nothing ever joins a circle.
    NewSegment(layer, {e}, true);
    LogMessage(kLogImportDebug, "PP: Circle added: %d", segmentCounter);
    LogMessage(kLogImportDebug, "CIRCLE   (%6.3f, %6.3f, %6.3f) %6.3f\n", circle.cx, circle.cy, circle.cz,
               circle.radius);
    return true;
}

// Joining. Every open segment's first start and last end are in the layer's endpoint index;
// the candidates near the new element's two ends give the lowest matching segment, on which the
// four tests then run in their order, so the answer is that of visiting every segment in turn.

bool PostProcessor::FindAttachSegment(int layer, const tPoint& start, const tPoint& end, bool& atBegin,
                                      bool& reverse, int& segment)
{
    // On a false return the three output arguments are left as the caller set them.
    if (layer < 0 || layer >= static_cast<int>(layers.size()) || layers[layer].segments.empty())
        return false;
    const std::vector<tSegment>& segments = layers[layer].segments;
    int best = INT_MAX;
    auto consider = [&](const tPoint& p, int seg, bool atEnd) {
        // Skipping indices not below the best so far makes the lowest segment win, in whatever
        // order the grid yields its entries. An element that touches two chains therefore joins
        // only the lower one, and the two are not merged here.
        if (seg >= best || seg >= static_cast<int>(segments.size()))
            return;
        const tSegment& s = segments[seg];
        if (s.closed || s.elements.empty())
            return;
        // The grid may also offer ends slightly too far away; PointsEqual makes the decision.
        if (PointsEqual(p, atEnd ? s.elements.back().end : s.elements.front().start))
            best = seg;
    };
    const EndpointIndex& ends = JoinIndexOf(layer);
    ends.ForEachNear(start.x, start.y, [&](int seg, bool atEnd) { consider(start, seg, atEnd); });
    ends.ForEachNear(end.x, end.y, [&](int seg, bool atEnd) { consider(end, seg, atEnd); });
    if (best == INT_MAX)
        return false;

    const tSegment& s = segments[best];
    const tPoint& first = s.elements.front().start;
    const tPoint& last = s.elements.back().end;
    // The order matters when both ends touch the chain. For a chain from (0, 0) by way of (10, 0)
    // to (10, 10), a line from (10, 10) to (0, 0) would fit at either end, and this first test
    // puts it at the beginning.
    if (PointsEqual(end, first)) {
        atBegin = true;
        reverse = false;
    } else if (PointsEqual(start, first)) {
        atBegin = true;
        reverse = true;
    } else if (PointsEqual(start, last)) {
        atBegin = false;
        reverse = false;
    } else {
        // No test is needed: the chosen segment matched one of the four pairs, so here the
        // element's end lies on the chain's end.
        atBegin = false;
        reverse = true;
    }
    segment = best;
    return true;
}

// Only marks the indexes; JoinIndexOf rebuilds each one when it is next asked for.
void PostProcessor::InvalidateJoinIndex()
{
    for (LayerJoinIndex& j : joinIndex)
        j.valid = false;
}

EndpointIndex& PostProcessor::JoinIndexOf(int layer)
{
    LayerJoinIndex& j = joinIndex[layer];
    const std::vector<tSegment>& segments = layers[layer].segments;
    // The count reveals segments added or removed elsewhere, but not ends moved within the same
    // number of segments. A change of that kind needs IndexEndMoved or InvalidateJoinIndex.
    if (j.valid && j.segments == segments.size())
        return j.ends;
    // A new index is made, not a cleared one, because the cell width follows from the tolerance.
    j.ends = EndpointIndex(joinTolerance);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const tSegment& s = segments[i];
        if (s.closed || s.elements.empty())
            continue;
        j.ends.Insert(static_cast<int>(i), false, s.elements.front().start.x, s.elements.front().start.y);
        j.ends.Insert(static_cast<int>(i), true, s.elements.back().end.x, s.elements.back().end.y);
    }
    j.segments = segments.size();
    j.valid = true;
    return j.ends;
}

// Must run straight after the segment is appended. An index that was current then lags by exactly
// one segment and is extended; any other difference marks it for a rebuild.
void PostProcessor::IndexSegmentAdded(int layer)
{
    LayerJoinIndex& j = joinIndex[layer];
    const std::vector<tSegment>& segments = layers[layer].segments;
    if (!j.valid || j.segments + 1 != segments.size()) {
        j.valid = false;
        return;
    }
    const tSegment& s = segments.back();
    const int seg = static_cast<int>(segments.size()) - 1;
    if (!s.closed && !s.elements.empty()) {
        j.ends.Insert(seg, false, s.elements.front().start.x, s.elements.front().start.y);
        j.ends.Insert(seg, true, s.elements.back().end.x, s.elements.back().end.y);
    }
    // The count advances for a closed segment too, though it adds no entries; otherwise the next
    // search would rebuild the index for nothing.
    j.segments = segments.size();
}

void PostProcessor::IndexEndMoved(int layer, int segment, bool atEnd, const tPoint& old)
{
    LayerJoinIndex& j = joinIndex[layer];
    const tSegment& s = layers[layer].segments[segment];
    // An index that is not current can be left alone, since its rebuild reads the new ends anyway.
    if (!j.valid || j.segments != layers[layer].segments.size() || s.closed)
        return;
    const tPoint& now = atEnd ? s.elements.back().end : s.elements.front().start;
    // Remove must come first. Insert puts its entry at the head of the cell's list and Remove
    // takes the first with the same segment and end, so in the reverse order, with both points in
    // one cell, the new entry would go and the old one stay.
    j.ends.Remove(segment, atEnd, old.x, old.y);
    j.ends.Insert(segment, atEnd, now.x, now.y);
}

} // namespace talvex
