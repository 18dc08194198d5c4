#pragma once
// The in-memory drawing between a drawing reader and the G-code writer. Readers push entities
// one by one (AddPoint, AddLine, AddArc, AddCircle, the polyline calls); the post-processor sorts
// them into layers found by exact name, turns points into drill points, chains lines, arcs and
// polyline spans into segments within the join tolerance as they arrive, and widens each layer's
// extents. The import dialogs fill in the conversion settings and layer parameters, and the
// writer keeps its working state here.
//
// Only finite input is taken: an entity with a coordinate, radius, angle or bulge that is not a
// number or beyond kImportBound in magnitude is refused whole (a polyline with one such vertex
// too): it adds nothing, widens no extents and is counted with the first reason. Degenerate
// geometry (a line without length, a polyline span between coincident vertices, an arc or circle
// without a positive radius) is dropped, logged and counted. Nothing that could later give a
// division by zero, "nan" or "inf" enters the model.
//
// GUI thread only. Collection calls ImportYield, so event handlers may run in the middle of it;
// they must not touch the post-processor being filled.
#include "core/Vector3D.h"
#include "importers/post/EndpointIndex.h"
#include "importers/post/EndsVector.h"
#include "importers/post/LayerCutValues.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

class ToolTable;
struct ToolRecord;

// Largest magnitude of a coordinate, radius, angle (degrees) or bulge that collection takes.
inline constexpr double kImportBound = 1e9;
// A polyline span whose arc lies closer than this to its chord (mm) is straight.
inline constexpr double kStraightSagitta = 1e-6;
// Smaller bulges are straight spans without any further test.
inline constexpr double kBulgeEpsilon = 2.220446049250313e-16;
// Per-axis tolerance within which chain ends join.
inline constexpr double kJoinTolerance = 0.01;

// Program lines end with carriage return and line feed.
inline constexpr std::string_view kProgramLineEnd = "\r\n";

// Log codes of the import category: 1028 verbose, 1030 debug.
inline constexpr int kLogImportVerbose = 1028;
inline constexpr int kLogImportDebug = 1030;

// A position in mm. w carries the bulge of a polyline vertex and is 0 elsewhere.
struct tPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;

    static tPoint FromVector3D(const Vector3D& v) { return {v.x, v.y, v.z, 0.0}; }
    Vector3D ToVector3D() const { return {x, y, z}; }
    // Exact equality of x, y and z; w does not count.
    bool operator==(const tPoint& o) const { return x == o.x && y == o.y && z == o.z; }
};

enum ElementType : std::int32_t {
    kElementLine = 0,
    kElementArc = 1,
    kElementCircle = 2,
    kElementPolyLine = 3,
    kElementPolyArc = 4,
};
inline constexpr int kElementTypeCount = 5;

// One drawing element. Fields an element type does not use are 0.
struct tElement {
    std::int32_t type = kElementLine;
    double startAngle = 0.0; // arcs, degrees about the centre
    double endAngle = 0.0;
    double sweep = 0.0; // arcs: end - start (+360 when <= 0); polyline arcs: negative clockwise
    double radius = 0.0;
    bool clockwise = false;
    tPoint start;
    tPoint end;
    tPoint centre;

    // Exchanges x, y and z of start and end; nothing else changes.
    void SwapEnds();
};

// One chain of joined elements in cutting order.
struct tSegment {
    EndsVector<tElement> elements;
    std::int32_t layer = 0;
    bool closed = false; // circles and closed polylines: nothing joins them
    double ownPower = 0.0;
    double ownDepth = 0.0;
    double ownXYFeed = 0.0;
    std::int32_t ownTool = 0;
    bool enabled = true;
    bool ownValues = false; // the own values replace the layer's
    bool placed = false;    // holds an element that a block reference placed
};

// The conversion parameters of a layer; its cutting values are copied to and from the import
// dialog's rows.
struct LayerParams : LayerCutValues {
    bool used = true;
    std::int32_t colour = 0;
    std::string name;
    bool drillAtPointZ = false;
    bool keepZ = false; // line ends keep their z and join only when exactly equal
    bool clamex = false;
    double clamexValue = 0.0;
    bool drillOnly = false;
};

struct tDrillPoint {
    tPoint position;
    std::int32_t colour = 0;
};

struct DrawingExtents {
    tPoint min;
    tPoint max;
    tPoint size;
    tPoint scaledMin;
    tPoint scaledMax;
    tPoint scaledSize;

    DrawingExtents() { Reset(); }
    // min at the largest double, max at its negative, sizes 0.
    void Reset();
    // No point has widened the extents since the last Reset.
    bool IsEmpty() const { return min.x > max.x; }
};

struct tLayer : LayerParams {
    DrawingExtents extents; // min, max and size only
    std::vector<tSegment> segments;
    std::vector<tDrillPoint> drillPoints;
};

// The polyline being collected: vertices with their bulge in w.
class tPolyLine {
public:
    tPolyLine() { Init(); }
    void Init();
    void Start(bool closedFlag);
    void Stopp();
    // Appends the vertex while started.
    void Add(double x, double y, double z, double bulge);
    bool IsClosed() const { return closed; }
    bool IsStarted() const { return started; }

    std::vector<tPoint> vertices;
    std::int32_t colour = -1;
    std::int32_t layer = -1;
    bool closed = false;
    bool started = false;
    bool refused = false; // a vertex was refused: the whole polyline is
};

// A tool of a SmartWOP multi-tool text.
struct SmartWopTool {
    std::int32_t number = 0;
    double diameter = 0.0;
    double heightAboveMaterial = 0.0;
    double infeedPerPass = 0.0;
    double drillingInfeed = 0.0;
    double rampAngle = 0.0;
    double xyFeed = 0.0;
    double zFeed = 0.0;
    double spindleSpeed = 0.0;

    void Clear() { *this = SmartWopTool{}; }
};

// The entity records a reader hands over.
struct PointRecord {
    double x = 0.0, y = 0.0, z = 0.0;
};
struct LineRecord {
    double x1 = 0.0, y1 = 0.0, z1 = 0.0;
    double x2 = 0.0, y2 = 0.0, z2 = 0.0;
};
struct ArcRecord {
    double cx = 0.0, cy = 0.0, cz = 0.0;
    double radius = 0.0;
    double angle1 = 0.0, angle2 = 0.0; // degrees
};
struct CircleRecord {
    double cx = 0.0, cy = 0.0, cz = 0.0;
    double radius = 0.0;
};
struct VertexRecord {
    double x = 0.0, y = 0.0, z = 0.0;
    double bulge = 0.0;
};

// A layer-table entry and a TEXT entity as a reader reports them.
struct LayerRecord {
    std::string name;
    std::int32_t flags = 0;
};
struct TextRecord {
    std::string text;
};

// What collection took, refused and dropped since the last Clear: for a reader's check.
struct CollectCounts {
    std::array<std::int64_t, kElementTypeCount> elements{}; // by element type
    std::int64_t drillPoints = 0;
    std::int64_t refused = 0; // entities refused as bad input
    std::int64_t dropped = 0; // degenerate entities and polyline spans
    std::string firstRefusal; // the reason of the first refused entity
};

// The elements of a layer and the length drawn by them (circles 2 pi r, arcs radius x sweep).
struct LayerMeasure {
    std::int64_t elements = 0;
    double length = 0.0;
};

double ElementLength(const tElement& e);

class WriterEntities {
public:
    virtual ~WriterEntities() = default;
};

class PostProcessor : public WriterEntities {
public:
    PostProcessor();
    PostProcessor(const PostProcessor&) = delete;
    PostProcessor& operator=(const PostProcessor&) = delete;

    // Back to an empty drawing; keeps the lead-in and lead-out texts, the SmartWOP tools, the
    // drawing extents and the polyline being collected; takes the machine's CenterAbs anew.
    void Clear();
    bool IsEmpty() const { return layers.empty(); }
    void ResetModalMemory();

    void SetSmartWOPMode(bool on) { smartWopMode = on; }
    void SetSmartWOPMultiTool(bool on) { smartWopMultiTool = on; }
    void SetHorseShoeMode(bool on) { horseShoeMode = on; }
    void SetTangentialKnife(bool on) { tangentialKnife = on; }
    bool IsSmartWOPMode() const { return smartWopMode; }
    bool IsSmartWOPMultiTool() const { return smartWopMultiTool; }
    bool IsHorseShoeMode() const { return horseShoeMode; }
    bool IsTangentialKnife() const { return tangentialKnife; }

    // Collection. Each ends a polyline still being collected first. The add operations return
    // false when they refuse the entity.
    void AddBlock(std::string_view name);
    void EndBlock();
    bool AddPoint(const PointRecord& point, const std::string& layerName, std::int32_t colour);
    bool AddLine(const LineRecord& line, const std::string& layerName);
    bool AddArc(const ArcRecord& arc, const std::string& layerName, bool clockwise);
    bool AddCircle(const CircleRecord& circle, const std::string& layerName);

    // Polylines: a header, then vertices; the polyline ends with the next entity of any kind,
    // GCendSequence or PPcloseWrapper (after the last entity of a file).
    void GCaddPolyline(const std::string& layerName, bool closed, std::int32_t colour);
    bool AddVertex(const VertexRecord& vertex);
    void GCendSequence();
    void PPclose();
    void PPcloseWrapper() { PPclose(); }
    // A polyline line whose start w holds a bulge becomes a polyline arc; a span whose arc lies
    // within kStraightSagitta of its chord stays straight.
    static void BulgeToArc(tElement& e);

    // The index of the first layer of that exact name, added when there is none.
    int FindOrAddLayer(const std::string& name);
    void AddLayer(const std::string& name);
    // Equal within the join tolerance on each of x, y and z.
    bool PointsEqual(const tPoint& a, const tPoint& b) const;
    // The open segment of the layer that a new element from start to end joins: the lowest
    // index whose first start or last end matches either point; within it, in this order: end
    // meets first start (at begin), start meets first start (at begin, reversed), start meets
    // last end, end meets last end (reversed).
    bool FindAttachSegment(int layer, const tPoint& start, const tPoint& end, bool& atBegin, bool& reverse,
                           int& segment);
    // With the tangential knife: cut to two decimals toward zero.
    double KnifeTruncate(double v) const;
    // Widens the layer's extents by the point (w ignored).
    void UpdateExtents(int layer, const tPoint& p);

    // Call after changing the end points of segments other than through collection (merging,
    // scaling, reversing): the join index is rebuilt when next needed.
    void InvalidateJoinIndex();

    // Layer parameters from layer names and texts. Every layer a reader reports passes
    // PP_SmartWOP: ordinary layers take the default feeds and speed; in SmartWOP mode the
    // upper-cased layer name, in multi-tool mode the upper-cased text, is read by its grammar.
    void PP_SmartWOP(const LayerRecord& record, std::int32_t colour, const std::string& text);
    // A TEXT entity: read in multi-tool mode unless it lies on the layer "TEXT".
    void ParseLayerText(const TextRecord& text, const std::string& layerName);
    // After reading. SmartWOP mode: CompleteSmartWopLayers. Multi-tool mode: every used layer
    // takes the top of material, drilling values and the data of its tool; false, naming the
    // cause in failure, without a workpiece thickness or when a used layer finds no tool.
    bool ApplySmartWopTools(std::string* failure = nullptr);
    // SmartWOP mode: when the feed, tool and workpiece definitions were all given but came after
    // the layers, completes the layers now (as a layer after the definitions would have); false,
    // naming the definition, when one is missing or invalid. True in the other modes.
    bool CompleteSmartWopLayers(std::string* failure = nullptr);
    // The number after the first occurrence of key: the run of "0123456789-_" behind it, "_" read
    // as the point; 0 for a run that is no number. False when the key does not occur.
    static bool ValueAfterKey(std::string_view text, std::string_view key, double& value);
    // The first record of the tool table with that number.
    bool ToolInTable(int number, ToolRecord& record) const;
    // The tool table ToolInTable walks; null for the process-wide one.
    void SetToolTable(const ToolTable* table) { toolTable = table; }

    // Extents, scale and optimisation.
    // Drawing extents over the used layers, the zero offset of the zero-offset mode and the scaled
    // extents. Without any point the extents stay reset and the offset is 0.
    void ComputeExtents();
    // Multiplies all geometry, the drill points and the zero offset by the scale, in place.
    void ApplyScale();
    // Reverses the order and direction of the segment's elements; gives its new first start and
    // last end.
    void ReverseSegment(int layer, int segment, tPoint& first, tPoint& last);
    // The first segment from index on that is enabled, open and not empty.
    bool NextOpenSegment(int layer, int& index, tPoint& first, tPoint& last) const;
    // One pass merging open segments of the layer that meet end to end into the lower one; true
    // when something was merged.
    bool OptimizeSegment(int layer);
    // Merges every layer until nothing meets, marks layers without entities unused and computes
    // the extents.
    void Optimize();

    // Words and lines. A word begins with a blank; X, Y, Z, I, K and F words equal to the value
    // last written are left out. Numbers take the form of FormatGCodeNumber; a value that is not
    // finite, and a feed not above 0 or below the machine's least feed, throws GCodeWordError.
    static std::string GWord(std::string_view g);
    std::string XWord(double x);
    std::string YWord(double y);
    std::string ZWord(double z, bool modal);
    std::string IWord(double i);
    std::string KWord(double k);
    std::string RWord(double r);
    static std::string PWord(double p);
    static std::string QWord(double q);
    std::string FeedWord(double f);
    // The value cut toward zero.
    static std::string SWord(double s);
    std::string RapidXY(double x, double y);
    std::string RapidZ(double z, bool modal);
    std::string DrillXYZ(double x, double y, double z);
    std::string ArcBlock(double endX, double endY, double centreX, double centreY, bool clockwise,
                         double feed);
    std::string ArcBlockZ(double endX, double endY, double centreX, double centreY, bool clockwise,
                          double feed, double z);
    std::string M15Block(double r);
    std::string M14Block(double p, double q);
    std::string RotationBlock(double x, double y, double r);
    static std::string RotationOffBlock() { return "G69"; }
    // The line as it goes into the program: empty stays empty; with line numbers the counter
    // grows by 10, "N<counter> " goes in front and pairs of blanks become one; then the line end.
    std::string FormatLine(std::string_view line);
    // Appends the lines of one element of a contour; the first element starts the cut.
    void WriteElement(const tElement& e, bool& firstElement, std::string& out, bool useElementZ, double zBase,
                      bool insidePass);

    // The program. WriteGCode writes fileName + ".nc" whole or not at all: the text is built in
    // memory and replaces the file only once complete; appending adds it to appendTo when given
    // (the horseshoe's outline copy), else to the file's present text (a missing file counts as
    // empty), in the same write, and leaves out "%". The drawing itself is not changed:
    // the scale is applied to a copy, so writing twice gives the same program. False, with the
    // reason in GetWriteError, when a value is refused or the file cannot be written; the file
    // then stays as it was.
    bool WriteGCode(const std::string& fileName, bool append = false, int firstLineNumber = 0,
                    const std::string* appendTo = nullptr);
    // The text WriteGCode would write (without the text appended to); false with the reason.
    bool MakeProgram(const std::string& fileName, bool append, int firstLineNumber, std::string& program);
    const std::string& GetWriteError() const { return writeError; }
    // The ramp list of currentSegment: its elements, the first part of the path descending from 0
    // to -depthPerPass over rampLength (measured in the plan), the rest at -depthPerPass; the
    // element in which the ramp ends is split. A full circle is the clockwise turn from its top
    // point that the writer cuts. True when the ramp ended within the segment; descent is the
    // depth reached, walked the length of the elements visited until then.
    bool MakeAnfahrt(double& descent, double& walked);
    // A CLAMEX slot for the element: to its midpoint, the coordinate system turned by its
    // direction, the slot profile, the turn undone.
    void WriteCentreMark(const tElement& e, std::string& out, double clamexValue);
    // The slot profile about centre x (in the turned system), in the plane of X and Z.
    void WriteClamex(std::string& out, double clamexValue, double cx, double feed);

    // Tool changes: appends the lines that put the layer's (drill) tool or the segment's own
    // tool (segment -1 for none) and its spindle speed in place, by the mode.
    void ToolChange(std::string& out, int layer, bool drillTool, int segment);
    // Multi-tool mode: takes the cutting values of the first listed tool with that number; false,
    // changing nothing, when there is none.
    bool SelectSmartWopTool(int number);

    // The passes the writer takes for the segment at its depth: those of the infeed, or the more
    // and shallower ones a contour shorter than its ramp forces (capped just past the most the
    // writer takes); 0 when the segment is not written as a contour.
    std::int64_t PlannedPasses(int layer, int segment) const;
    // The length of the segment's path as the ramp walks it (lines in the plan).
    static double RampPathLength(const tSegment& segment);

    const CollectCounts& Counts() const { return counts; }
    LayerMeasure MeasureLayer(int layer) const;
    int SegmentCounter() const { return segmentCounter; }
    const tPolyLine& OpenPolyline() const { return openPolyline; }
    double JoinTolerance() const { return joinTolerance; }

    // Conversion settings.
    bool arcCentresAbsolute = false;
    bool constantVelocity = true;
    bool laserMode = false;
    double topOfMaterial = 0.0;
    double highestTop = 0.0;
    double safetyHeight = 0.0;
    std::int32_t laserPower = 0;
    bool lineNumbers = true;
    std::int32_t zeroOffsetMode = 0; // 0 like in file, 1 lower left corner, 2 middle of workpiece
    bool comments = false;
    double peckDepth = 0.0;
    double infeedPerPass = 0.0;
    double toolDiameter = 0.0;
    double maxXYFeed = 0.0;
    double maxZFeed = 0.0;
    double spindleSpeed = 0.0;
    double rampAngle = 0.0;
    double scale = 1.0;
    // While set, the segments that collection begins or extends are marked placed.
    bool placing = false;
    std::string leadInText;
    std::string leadOutText;
    bool smartWopApplied = false;
    bool smartWopToolData = false;
    bool smartWopFeedData = false;
    bool smartWopThickness = false;

    // Collections.
    std::vector<SmartWopTool> tools;
    DrawingExtents extents;
    bool hasDepth = false;
    bool hasDrillPoints = false;
    std::vector<tLayer> layers; // the index is the layer number everywhere

    // Writer state; lastG to currentTool are the modal memory.
    std::string lastG;
    double lastF = 0.0;
    double currentSpindleSpeed = 0.0;
    double lastR = 0.0;
    double lastQ = 0.0;
    double lastP = 0.0;
    double lastX = 0.0;
    double lastY = 0.0;
    double lastZ = 0.0;
    double lastI = 0.0;
    double lastK = 0.0;
    std::int32_t currentTool = 0;
    double currentXYFeed = 0.0;
    double currentZFeed = 0.0;
    double currentTopOfMaterial = 0.0;
    double currentSafetyHeight = 0.0;
    double currentFinalDepth = 0.0;
    double depthPerPass = 0.0;
    std::int32_t numberOfPasses = 0;
    double rampLength = 0.0;
    double passZ = 0.0;
    double currentS = 0.0;
    const tSegment* currentSegment = nullptr;
    std::vector<tElement> rampList;
    std::int32_t lineCounter = 0;
    std::ofstream output;
    std::array<double, 3> zeroOffset{};

private:
    // The reason an entity with these values is refused, or null when all are usable.
    static const char* CheckValues(std::initializer_list<double> values);
    // Counts and logs a refused entity; always false.
    bool Refuse(const char* entity, const char* reason);
    void Drop(const char* entity, const char* reason);
    // The completion values of a SmartWOP layer once the definitions are known.
    void CompleteSmartWopLayer(tLayer& layer) const;
    void ReadSmartWopName(int layer, const std::string& upper);
    void ReadMultiToolText(int layer, const std::string& upper);
    // FormatLine, appended to out.
    void AppendLine(std::string& out, std::string_view line);
    std::string ArcWords(double endX, double endY, double centreX, double centreY, bool clockwise);
    // Appends a new segment holding the element; returns its index.
    int NewSegment(int layer, EndsVector<tElement> elements, bool closed);
    // Puts the element before the segment's first or after its last element.
    void AttachElement(int layer, int segment, bool atBegin, const tElement& e);

    // The join index of a layer, rebuilt when it no longer covers the layer's segments.
    struct LayerJoinIndex {
        EndpointIndex ends;
        std::size_t segments = 0; // segments covered
        bool valid = false;
    };
    EndpointIndex& JoinIndexOf(int layer);
    // Keep the index in step after a segment was appended, or one of its ends moved from old.
    void IndexSegmentAdded(int layer);
    void IndexEndMoved(int layer, int segment, bool atEnd, const tPoint& old);

    // The writer's parts; they throw GCodeWordError for a value that cannot be written.
    void BuildProgram(const std::string& fileName, bool append, int firstLineNumber, std::string& program);
    void WriteHeader(const std::string& fileName, std::string& program) const;
    void WriteClamexLayers(std::string& body);
    // The yield and log lines of a segment; true, with its comment written, when it is cut.
    bool BeginSegment(std::string& body, int layer, int segmentIndex);
    void WriteDrillLayers(std::string& body);
    void WriteDrillLayer(const tLayer& layer, std::string& body, bool& firstPoint);
    void WriteContourLayers(std::string& body);
    void WriteContourSegment(const tLayer& layer, int layerIndex, int segmentIndex, std::string& body);
    void WritePasses(const tLayer& layer, std::string& body);
    void WriteProgramEnd(std::string& program);
    // Number of passes and their depth for D = top - final depth; 1 pass for the cases without
    // a sound division.
    void PlanPasses(const tLayer& layer, double d);
    void SetPassCount(double passes);

    std::string writeError;
    double joinTolerance = kJoinTolerance;
    bool smartWopMode = false;
    bool smartWopMultiTool = false;
    bool horseShoeMode = false;
    bool tangentialKnife = false;
    std::int32_t segmentCounter = 0;
    tPolyLine openPolyline;
    CollectCounts counts;
    std::vector<LayerJoinIndex> joinIndex; // parallel to layers
    const ToolTable* toolTable = nullptr;
};

// The check of the layer dialog: every layer is accepted.
bool PostProcessorAlwaysTrue(int layer);

} // namespace talvex
