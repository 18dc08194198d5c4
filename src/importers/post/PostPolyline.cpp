// Polylines: vertices collected until the polyline ends, then turned into spans that form a
// segment of their own, attach to an open chain, or make a drill point; bulges become arcs.
#include "importers/post/PostProcessor.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "importers/post/ImportYield.h"
#include "motionrules/SoftLimits.h"

#include <cmath>

namespace talvex {

void tPolyLine::Init()
{
    LogMessage(kLogImportDebug, "PP: tPolyLine::Init.");
    vertices.clear();
    closed = false;
    started = false;
    refused = false;
    colour = -1;
    layer = -1;
}

void tPolyLine::Start(bool closedFlag)
{
    LogMessage(kLogImportDebug, "PP: tPolyLine::Start.");
    // Init resets the layer and the colour as well as the flags, so the flags are set after it and
    // a caller must set the other two after Start.
    Init();
    closed = closedFlag;
    started = true;
}

void tPolyLine::Stopp()
{
    LogMessage(kLogImportDebug, "PP: tPolyLine::Stopp.");
    Init();
}

void tPolyLine::Add(double x, double y, double z, double bulge)
{
    LogMessage(kLogImportDebug, "PP: tPolyLine::Add. Started?:%d", started ? 1 : 0);
    // The bulge goes into the fourth coordinate and belongs to the span that leaves this vertex;
    // BulgeToArc reads it from the span's start.
    if (started)
        vertices.push_back({x, y, z, bulge});
}

void PostProcessor::GCaddPolyline(const std::string& layerName, bool closed, std::int32_t colour)
{
    PPclose();
    ImportYield();
    openPolyline.Start(closed);
    // A negative number is not refused here: vertices are still collected, and PPclose throws them
    // away.
    openPolyline.layer = FindOrAddLayer(layerName);
    openPolyline.colour = colour;
    LogMessage(kLogImportDebug, "PP: new POLYLINE started (GCaddPolyline)");
}

bool PostProcessor::AddVertex(const VertexRecord& vertex)
{
    ImportYield();
    if (const char* reason = CheckValues({vertex.x, vertex.y, vertex.z, vertex.bulge})) {
        // One bad vertex refuses its whole polyline, counted once.
        if (!openPolyline.IsStarted())
            return Refuse("VERTEX", reason);
        if (!openPolyline.refused)
            Refuse("POLYLINE", reason);
        openPolyline.refused = true;
        return false;
    }
    // z is checked with the other values but stored as 0, so polylines are flat.
    openPolyline.Add(vertex.x, vertex.y, 0.0, vertex.bulge);
    if (!openPolyline.IsStarted())
        Drop("VERTEX", "no polyline is started");
    // The extents widen when the polyline ends, so that a refused one widens nothing.
    LogMessage(kLogImportDebug, "PP: Vertex added.");
    LogMessage(kLogImportDebug, "VERTEX   (%6.3f, %6.3f) %6.3f", vertex.x, vertex.y, vertex.bulge);
    return true;
}

void PostProcessor::GCendSequence()
{
    LogMessage(kLogImportDebug, "PP: GCendSequence. Open:%d", openPolyline.IsStarted() ? 1 : 0);
    if (openPolyline.IsStarted())
        PPclose();
}

// Does nothing unless a polyline is started, so callers can run it ahead of their own work without
// asking. Every way out past that test runs Stopp, so the same vertices are not placed twice.
void PostProcessor::PPclose()
{
    tPolyLine& poly = openPolyline;
    if (!poly.IsStarted())
        return;
    const int layer = poly.layer;
    LogMessage(kLogImportDebug, "PP: closing PolyLine on Layer %d :", layer);
    if (poly.refused || layer < 0) {
        LogMessage(kLogImportDebug, "PPclose: PolyLine refused.");
        poly.Stopp();
        return;
    }
    std::vector<tPoint>& v = poly.vertices;
    const std::size_t n = v.size();
    if (n == 0) {
        LogMessage(kLogImportDebug, "PPclose: PolyLine contains nothing.");
        poly.Stopp();
        return;
    }
    if (n == 1) {
        const tDrillPoint drill{{v[0].x, v[0].y, 0.0, 0.0}, poly.colour};
        UpdateExtents(layer, drill.position);
        layers[layer].drillPoints.push_back(drill);
        ++counts.drillPoints;
        LogMessage(kLogImportDebug, "PPclose: PolyLine was a point.");
        poly.Stopp();
        return;
    }
    LogMessage(kLogImportDebug, "PPclose: PolyLine cointains %d elements.", static_cast<int>(n));
    // These copies drop the bulge. When first is appended as the closing vertex it starts no span,
    // and the closing span takes its bulge from the last vertex.
    const tPoint first{v[0].x, v[0].y, v[0].z, 0.0};
    const tPoint last{v[n - 1].x, v[n - 1].y, v[n - 1].z, 0.0};
    const bool same = PointsEqual(first, last);
    const bool smartWop = smartWopMode || smartWopMultiTool;
    // A closed figure gets its closing span; SmartWOP drawings close theirs themselves.
    if (!same && poly.IsClosed() && !smartWop)
        v.push_back(first);

    std::vector<tElement> spans;
    spans.reserve(v.size() - 1);
    // Each pair of neighbours gives one span: a closed square of 4 vertices, once its closing
    // vertex is added, has 5 points and 4 spans.
    for (std::size_t k = 0; k + 1 < v.size(); ++k) {
        if (v[k].x == v[k + 1].x && v[k].y == v[k + 1].y) {
            Drop("POLYLINE span", "its vertices coincide");
            continue;
        }
        tElement e;
        e.type = kElementPolyLine;
        e.start = v[k];
        e.end = v[k + 1];
        if (std::fabs(v[k].w) > kBulgeEpsilon)
            BulgeToArc(e);
        spans.push_back(e);
    }
    // Leaving here, ahead of the extents, keeps a polyline without length from widening the
    // layer's box.
    if (spans.empty()) {
        LogMessage(kLogImportDebug, "PPclose: PolyLine has no span left.");
        poly.Stopp();
        return;
    }
    for (const tPoint& p : v)
        UpdateExtents(layer, {p.x, p.y, 0.0, 0.0});
    for (const tElement& e : spans) {
        // Counted after BulgeToArc has run, so a span whose bulge was too slight for an arc counts
        // as a line.
        ++counts.elements[e.type];
        // An arc may bulge beyond its ends: a zero at the lower left must hold it too.
        if (e.type == kElementPolyArc) {
            // Both angles are those of the rays from the centre to the arc's ends. The sweep is
            // handed over as a magnitude, since e.clockwise carries the direction.
            const double startAngle = std::atan2(e.start.y - e.centre.y, e.start.x - e.centre.x) * kRadToDeg;
            const double endAngle = std::atan2(e.end.y - e.centre.y, e.end.x - e.centre.x) * kRadToDeg;
            Vector3D low;
            Vector3D high;
            ArcBoundingBox(nullptr, {e.start.x, e.start.y, 0.0}, {e.centre.x, e.centre.y, 0.0},
                           {e.end.x, e.end.y, 0.0}, e.clockwise, 2, e.radius, startAngle, endAngle,
                           std::fabs(e.sweep), low, high);
            UpdateExtents(layer, {low.x, low.y, 0.0, 0.0});
            UpdateExtents(layer, {high.x, high.y, 0.0, 0.0});
        }
    }

    bool atBegin = false;
    bool reverse = false;
    int seg = -1;
    // Closed polylines and SmartWOP drawings stay segments of their own. For the others atBegin
    // tells which end of the chain is met, and reverse whether the spans must be turned round.
    const bool attach =
        !poly.IsClosed() && !smartWop && FindAttachSegment(layer, first, last, atBegin, reverse, seg);
    if (!attach) {
        EndsVector<tElement> elements;
        for (const tElement& e : spans) {
            if (e.type == kElementPolyArc)
                LogMessage(kLogImportDebug,
                           "PP-PolyArc: Seg %d, Line X1:%f,Y1:%f X2:%f,Y2:%f, CX: %f, CY: %f", segmentCounter,
                           e.start.x, e.start.y, e.end.x, e.end.y, e.centre.x, e.centre.y);
            else
                LogMessage(kLogImportDebug, "PP-PolyLine: Seg %d, Line X1:%f,Y1:%f X2:%f,Y2:%f",
                           segmentCounter, e.start.x, e.start.y, e.end.x, e.end.y);
            elements.push_back(e);
        }
        NewSegment(layer, std::move(elements), poly.IsClosed());
        LogMessage(kLogImportDebug, "PP: PolyLine: new Segment: %d created.", segmentCounter);
    } else {
        LogMessage(kLogImportDebug, "PP: PolyLine can be attached at Segment %d", seg);
        if (reverse)
            LogMessage(kLogImportDebug, "PP: PolyLine must be reversed");
        if (atBegin)
            LogMessage(kLogImportDebug, "PP: PolyLine must added to begin");
        EndsVector<tElement>& list = layers[layer].segments[seg].elements;
        // Noted before the spans go in, because IndexEndMoved needs the place the end has left.
        const tPoint old = atBegin ? list.front().start : list.back().end;
        // Works on a copy. Swapping an arc's ends without flipping its direction would describe
        // the other part of the circle.
        auto reversed = [](tElement e) {
            e.SwapEnds();
            if (e.type == kElementPolyArc)
                e.clockwise = !e.clockwise;
            return e;
        };
        // The spans go in so that the chain stays continuous.
        if (!atBegin && !reverse) {
            for (const tElement& e : spans)
                list.push_back(e);
        } else if (atBegin && !reverse) {
            // With spans s1 and s2, pushing the last one first gives s1, s2, chain. The reversed
            // case below runs forward instead and gives s2, s1, chain with both spans turned.
            for (auto it = spans.rbegin(); it != spans.rend(); ++it)
                list.push_front(*it);
        } else if (atBegin && reverse) {
            for (const tElement& e : spans)
                list.push_front(reversed(e));
        } else {
            for (auto it = spans.rbegin(); it != spans.rend(); ++it)
                list.push_back(reversed(*it));
        }
        IndexEndMoved(layer, seg, !atBegin, old);
    }
    poly.Stopp();
}

// Computes the arc from half the chord and the bulge, the tangent of a quarter of the sweep. From
// (0,0) to (10,0) with a bulge of 0.5, h is 5 and d is 3.75, so the centre is (5,3.75), the radius
// 6.25 and the sweep about 106.3 degrees counterclockwise. On the early return e stays a line.
void PostProcessor::BulgeToArc(tElement& e)
{
    const double b = e.start.w;
    const double hx = (e.end.x - e.start.x) * 0.5;
    const double hy = (e.end.y - e.start.y) * 0.5;
    const double h = std::hypot(hx, hy);
    // Sagitta = half chord x |bulge|: an arc that close to its chord is drawn straight, and
    // coincident ends have no arc at all.
    if (std::fabs(b) < kBulgeEpsilon || h * std::fabs(b) < kStraightSagitta) {
        LogMessage(kLogImportDebug, "##BULGE: Warning: Straight Line, Bulge = %g", b);
        return;
    }
    // Distance of the centre from the chord's midpoint, h / tan(theta / 2) with theta = 4 atan(b),
    // in a form without the tangent's pole at a half circle.
    const double d = h * (1.0 - b * b) / (2.0 * b);
    const double mx = e.start.x + hx;
    const double my = e.start.y + hy;
    e.type = kElementPolyArc;
    e.clockwise = b < 0.0;
    // (-hy, hx) / h is the unit normal to the left of the chord, and dividing by h relies on
    // coincident ends having been turned away above. A negative d puts the centre on the right: a
    // bulge of 2 on that same chord gives d = -3.75, as an arc beyond a half circle needs.
    e.centre = {mx - d * hy / h, my + d * hx / h, 0.0, 0.0};
    e.sweep = 4.0 * std::atan(b) * kRadToDeg;
    e.radius = std::hypot(h, d);
}

} // namespace talvex
