/*
 * Keeps the layer list and the state around it: resets the conversion settings, adds and finds
 * layers, widens their extents and measures what they hold. A layer is addressed by its index in
 * the list, which FindOrAddLayer gets from a name and UpdateExtents and MeasureLayer check before
 * use. AddLayer reads the multi-tool mode and the join tolerance, and Clear resets both, so a mode
 * has to be set after Clear and before the first layer is added.
 */
#include "importers/post/PostProcessor.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "machine/MachineSettings.h"

#include <cmath>
#include <limits>
#include <utility>

namespace talvex {

namespace {
constexpr double kLargest = std::numeric_limits<double>::max();
} // namespace

// The range starts inverted so that the first point replaces both bounds on each axis.
void DrawingExtents::Reset()
{
    min = {kLargest, kLargest, kLargest, 0.0};
    max = {-kLargest, -kLargest, -kLargest, 0.0};
    size = {};
    scaledMin = min;
    scaledMax = max;
    scaledSize = {};
}

void tElement::SwapEnds()
{
    std::swap(start.x, end.x);
    std::swap(start.y, end.y);
    std::swap(start.z, end.z);
}

double ElementLength(const tElement& e)
{
    switch (e.type) {
    case kElementLine:
    case kElementPolyLine:
        return Length3D(e.end.x - e.start.x, e.end.y - e.start.y, e.end.z - e.start.z);
    case kElementArc:
    case kElementPolyArc:
        // A clockwise polyline arc has a negative sweep, hence the absolute value: radius 10 and
        // sweep -90 give about 15.708.
        return e.radius * std::fabs(e.sweep) * kDegToRad;
    case kElementCircle:
        return 2.0 * M_PI * e.radius;
    default:
        return 0.0;
    }
}

PostProcessor::PostProcessor()
{
    // Clear leaves the polyline being collected alone, so it is initialised separately here.
    openPolyline.Init();
    Clear();
}

void PostProcessor::Clear()
{
    arcCentresAbsolute = GetMachineSettings().CenterAbs;
    constantVelocity = true;
    laserMode = false;
    topOfMaterial = 0.0;
    safetyHeight = 0.0;
    laserPower = 0;
    lineNumbers = true;
    zeroOffsetMode = 0;
    comments = false;
    peckDepth = 0.0;
    infeedPerPass = 0.0;
    toolDiameter = 0.0;
    maxXYFeed = 0.0;
    maxZFeed = 0.0;
    spindleSpeed = 0.0;
    rampAngle = 0.0;
    joinTolerance = kJoinTolerance;
    scale = 1.0;
    smartWopApplied = false;
    smartWopToolData = false;
    smartWopFeedData = false;
    smartWopThickness = false;
    layers.clear();
    // Goes together with the layers, because entry i belongs to layer i.
    joinIndex.clear();
    smartWopMode = false;
    smartWopMultiTool = false;
    horseShoeMode = false;
    tangentialKnife = false;
    segmentCounter = 0;
    counts = CollectCounts{};
    ResetModalMemory();
    LogMessage(kLogImportDebug, "PPClear executed");
}

void PostProcessor::ResetModalMemory()
{
    lastG.clear();
    // Lies far beyond kImportBound, so no collected coordinate equals it and the next word is not
    // left out as a repeat.
    lastF = lastX = lastY = lastZ = lastI = lastK = kLargest;
    currentSpindleSpeed = lastR = lastQ = lastP = kLargest;
    currentTool = 0;
}

void PostProcessor::UpdateExtents(int layer, const tPoint& p)
{
    if (layer < 0 || layer >= static_cast<int>(layers.size()))
        return;
    DrawingExtents& e = layers[layer].extents;
    const double v[3] = {p.x, p.y, p.z};
    double* lo[3] = {&e.min.x, &e.min.y, &e.min.z};
    double* hi[3] = {&e.max.x, &e.max.y, &e.max.z};
    double* sz[3] = {&e.size.x, &e.size.y, &e.size.z};
    for (int i = 0; i < 3; ++i) {
        if (v[i] < *lo[i])
            *lo[i] = v[i];
        // Not an else branch: the first point after a reset must set both bounds. With x = 5 and
        // then x = 2, min goes 5, 2, max stays 5 and size goes 0, 3.
        if (v[i] > *hi[i])
            *hi[i] = v[i];
        *sz[i] = *hi[i] - *lo[i];
    }
}

// Drill points do not count, and an index out of range gives zeros.
LayerMeasure PostProcessor::MeasureLayer(int layer) const
{
    LayerMeasure m;
    if (layer < 0 || layer >= static_cast<int>(layers.size()))
        return m;
    for (const tSegment& s : layers[layer].segments) {
        m.elements += static_cast<std::int64_t>(s.elements.size());
        for (const tElement& e : s.elements)
            m.length += ElementLength(e);
    }
    return m;
}

int PostProcessor::FindOrAddLayer(const std::string& name)
{
    if (layers.empty())
        AddLayer(name);
    // The first pass looks for the name and adds it when absent; the second pass then finds the
    // new layer and returns its index.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < layers.size(); ++i) {
            if (layers[i].name == name)
                return static_cast<int>(i);
        }
        if (pass == 0)
            AddLayer(name);
    }
    return -1;
}

void PostProcessor::AddLayer(const std::string& name)
{
    // Growing the vector can move the layers, so references to layers taken before this call must
    // not be used after it.
    tLayer& layer = layers.emplace_back();
    layer.name = name;
    // Multi-tool drawings make a layer used by its parameter text, before or after its geometry.
    if (smartWopMultiTool)
        layer.used = false;
    // Starts out invalid, so the index is built when first needed. It gets the tolerance of this
    // moment.
    joinIndex.emplace_back(LayerJoinIndex{EndpointIndex(joinTolerance), 0, false});
    LogMessage(kLogImportVerbose, "PP: Layer added.");
    LogMessage(kLogImportDebug, "add LAYER: %s \n", name.c_str());
}

// A difference of exactly the tolerance still counts as equal. The relation does not carry over:
// at 0.01, x = 0 matches 0.008 and 0.008 matches 0.016, but 0 does not match 0.016.
bool PostProcessor::PointsEqual(const tPoint& a, const tPoint& b) const
{
    if (std::fabs(a.x - b.x) > joinTolerance || std::fabs(a.y - b.y) > joinTolerance ||
        std::fabs(a.z - b.z) > joinTolerance)
        return false;
    LogMessage(kLogImportDebug, "Point Identisch");
    return true;
}

// For example, -1.239 becomes -123.9, then -123, then -1.23.
double PostProcessor::KnifeTruncate(double v) const
{
    if (!tangentialKnife)
        return v;
    // Toward zero like a cast to an integer, without its overflow for large values.
    return std::trunc(v * 100.0) / 100.0;
}

bool PostProcessorAlwaysTrue(int)
{
    return true;
}

} // namespace talvex
