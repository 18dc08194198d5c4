/*
 * Turns a stream of program moves into styled lines and strips for drawing, with a new display
 * object at each change of tool record, and gathers time, bounds and a position per program line
 * on the way. SetTotalLines belongs before StartProgram, which sizes the line table and opens the
 * build; moves and commands follow, and EndProgram closes it with the program box. AddLine and
 * AddArc check their input, update the attached state, convert to machine coordinates, merge short
 * moves and turn points for a rotary view. currentPosition_ holds the last accepted point in
 * machine coordinates, programPosition_ the same point in program coordinates.
 */
#include "views/preview/PreviewStage.h"

#include "core/Geometry.h"
#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/Translate.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motionrules/CornerVelocity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <new>
#include <numbers>
#include <sys/mman.h>

namespace talvex {

namespace {

constexpr double kLargestFloat = 3.4028234663852886e+38;
constexpr int kLogMessageLevel = kLogAlways | 3;
constexpr int kLogCursor = 18;
constexpr double kDrumPieceDegrees = 5.0;

bool AllFinite(const AxisVector& v)
{
    // Checks all nine axes, not just the three that are drawn, since the coordinate conversion and
    // the rotary view take the whole vector.
    const double* p = v.Data();
    for (int i = 0; i < kAxisCount; ++i)
        if (!std::isfinite(p[i]))
            return false;
    return true;
}

// Entry i of v, 0 for an axis the machine lacks (-1).
double Coordinate(const AxisVector& v, int i)
{
    return i >= 0 && i < kAxisCount ? v[i] : 0.0;
}

double Coordinate(const Vector3D& v, int i)
{
    // Any index other than 0 or 1 yields z, so the caller must keep i within 0..2, as
    // AddArcInternal does by clamping its axis.
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// Equal in x, y and z but for the rounding of the arc arithmetic.
bool SamePoint(const AxisVector& a, const AxisVector& b)
{
    // The tolerance is relative, with a floor: near coordinate 1000 points may differ by 1e-6,
    // while at 1 or below the limit stays 1e-9.
    double scale = 1;
    double diff = 0;
    for (int i = 0; i < 3; ++i) {
        scale = std::max({scale, std::fabs(a[i]), std::fabs(b[i])});
        diff = std::max(diff, std::fabs(a[i] - b[i]));
    }
    return diff <= 1e-9 * scale;
}

// Asks for huge pages behind a large table written once from start to end: the first write to
// each small page costs a page fault, which is slow on some virtual machines.
void AdviseHugePages(void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kPage = 4096;
    // Tables under 4 MiB are left alone.
    if (bytes < (4u << 20))
        return;
    // Rounds the start up and the end down to whole pages, so the advice covers no memory outside
    // the table: a start at 5000 becomes 8192. madvise also demands a page-aligned start. Its
    // result is ignored because it is only a hint.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A machine point as a drawing vertex (x, z, -y).
std::array<float, 3> Vertex(const AxisVector& v)
{
    const double* p = v.Data();
    // The second drawing coordinate points up, so (1, 2, 3) becomes (1, 3, -2).
    return {static_cast<float>(p[0]), static_cast<float>(p[2]), static_cast<float>(-p[1])};
}

} // namespace

PreviewStage::PreviewStage()
{
    ResetBounds();
    // Slot 0 is the start position and belongs to no program line. With it the table is never
    // empty, which RecordLineTagPosition needs when it calls back().
    lineTags_.push_back({0, 0, 0, true});
}

// ---------------------------------------------------------------------------------------------
// Program start and end

void PreviewStage::StartProgram(const std::string&)
{
    // Settings are copied into members here, so a change made during a build takes effect only at
    // the next StartProgram.
    const MachineSettings& settings = GetMachineSettings();
    const GuiParameters& gui = GetGuiParameters();
    machineType_ = settings.MachineType;
    const AxisParameters& axes = GetAxisParameters();
    rapidSpeed_ = 3.0 * axes.PathFeedMax;
    // No axis share of a move exceeds 1: a speed up to the slowest axis's needs no limit.
    slowestAxis_ = std::numeric_limits<double>::infinity();
    for (int a = 0; a < kAxisCount; ++a)
        if (GetAxisMap().IsAxisUsed(a))
            slowestAxis_ = std::min(slowestAxis_, axes.Axes[static_cast<std::size_t>(a)].MaxVelocity);
    maxS_ = settings.MaxS;
    wireLength_ = settings.FoamWireLen;
    optFlag_ = gui.optFlag;
    optDist_ = gui.optDist;
    maxLines_ = gui.previewMaxLines;
    cutMode_ = gui.previewCutMode;

    AxisVector actual;
    // The back end's position is preferred; the attached state is the fallback, and with neither
    // the build starts from a default AxisVector.
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->GetActPos(actual);
    else if (attachedState)
        actual = attachedState->GetMachinePosition();

    // T commands in the program move the current tool record, so the record in use before the
    // build is kept for EndProgram to restore.
    savedToolRecord_ = tools_.currentToolRecord;
    // The open object belongs to the current tool, so a T to it starts none.
    tools_.lastToolRecord = tools_.currentToolRecord;
    rotaryView_.Setup(actual);
    trail_.Reset();
    estimatedTime_ = 0;
    currentFeed_ = settings.DefaultFeed;

    // Clearing objects_ would lose the numbers of their display lists, so those are kept until
    // TakeRetiredLists hands them over. A list number of 0 means the object has none.
    for (const DisplayObject& object : objects_)
        if (object.list != 0)
            retiredLists_.push_back(object.list);
    objects_.clear();
    currentObject_ = -1;
    rangeError_ = false;
    ResetBounds();
    badInputLogged_ = false;
    currentNormal_ = {0.0f, 0.0f, 1.0f};
    lastNormalDx_ = lastNormalDy_ = 0;

    const ToolDisplayRecord& record = tools_.Record(tools_.currentToolRecord);
    markedToolActive_ = toolMarked_ && record.toolNumber == markedToolNumber_;
    OpenObject(record);
    // Without this flag AddLineInternal and AddArcInternal return before they add time, bounds or
    // segments.
    building_ = true;
    previewStarted_ = true;

    currentPosition_ = actual;
    // Both positions must describe the same point: lines start from the machine one, while arcs
    // are interpolated from the program one.
    programPosition_ = FromMachine(currentPosition_);
    ResetLineTagTable(currentPosition_);
    machineExtent_.Reset();
}

void PreviewStage::EndProgram()
{
    // Both records are restored together, so choosing the same tool after the build is not taken
    // for a tool change.
    tools_.currentToolRecord = savedToolRecord_;
    tools_.lastToolRecord = savedToolRecord_;

    // The box comes from machineExtent_, which holds end points of non-rapid moves before any
    // rotary turning. It therefore differs from GetBounds, which reports the drawn, turned points.
    // A program without such moves gives a box of zeros.
    ProgramBox& box = programBox_;
    float largestSize = 0;
    float sumOfSquares = 0;
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        box.min[k] = static_cast<float>(machineExtent_.min[i]);
        box.max[k] = static_cast<float>(machineExtent_.max[i]);
        box.size[k] = box.max[k] - box.min[k];
        // A strict comparison, so the lower axis wins a tie. Sizes 30, 40 and 0 give largest = 1
        // and a diagonal of 50.
        if (std::fabs(box.size[k]) > largestSize) {
            largestSize = std::fabs(box.size[k]);
            box.largest = i;
        }
        box.centre[k] = (box.min[k] + box.max[k]) / 2.0f;
        sumOfSquares += box.size[k] * box.size[k];
    }
    box.centreCopy = box.centre;
    box.diagonal = std::sqrt(sumOfSquares);

    programShown_ = true;
    building_ = false;
}

std::vector<unsigned> PreviewStage::TakeRetiredLists()
{
    std::vector<unsigned> lists;
    // The swap empties the member, so each list number is handed out once and cannot be released
    // twice.
    lists.swap(retiredLists_);
    return lists;
}

void PreviewStage::OpenObject(const ToolDisplayRecord& record)
{
    DisplayObject object;
    object.toolNumber = record.toolNumber;
    object.material = record.material;
    object.visible = record.visible;
    objects_.push_back(std::move(object));
    // Set only after push_back has succeeded. If it throws, the index still names the previous
    // object, and SetCurrentTool relies on that to carry on.
    currentObject_ = static_cast<int>(objects_.size()) - 1;
}

// ---------------------------------------------------------------------------------------------
// Tools and settings

void PreviewStage::SetCurrentTool(int toolNumber)
{
    const int record = tools_.FindToolRecord(toolNumber);
    tools_.currentToolRecord = record;
    // Two tool numbers that resolve to the same record share an object, and repeating a T command
    // opens no new one.
    if (record == tools_.lastToolRecord)
        return;
    tools_.lastToolRecord = record;
    if (currentObject_ < 0 || !building_)
        return;
    // Decided at the tool change and held until the next one; AddLine reads it to choose the
    // height axis.
    markedToolActive_ = toolMarked_ && toolNumber == markedToolNumber_;
    try {
        OpenObject(tools_.Record(record));
    } catch (const std::bad_alloc&) {
        // The segments go on into the open object.
        LogMessage(kLogMessageLevel, "Grafic: Error to generate new List by ToolChange");
    }
}

void PreviewStage::SetMarkedTool(int toolNumber, bool marked)
{
    // Does not touch markedToolActive_, so a build in progress keeps its height axis until the
    // next tool change or StartProgram. SetToolPosition reads these two members directly and
    // follows at once.
    markedToolNumber_ = toolNumber;
    toolMarked_ = marked;
}

void PreviewStage::SetToolPosition(const AxisVector& position, bool running)
{
    // An unchanged position is dropped, so repeated calls with the tool at rest add no trail
    // points.
    if (position == lastToolPosition_ || !attachedState)
        return;
    lastToolPosition_ = position;
    AxisVector p = position;
    const int tool = attachedState->GetCurrToolNumber();
    // A marked tool takes its height from axis 3 instead of axis 2, as AddLine does for its moves.
    if (toolMarked_ && tool == markedToolNumber_)
        p[2] = p[3];
    // The rotary view is set up only while the trail is empty, so all points of one trail share
    // the same reference. ResetToolPath empties the trail and sets the view up afresh.
    if (!trail_.HasPoints())
        rotaryView_.Setup(p);
    if (rotaryView_.active) {
        rotaryView_.centre[rotaryView_.axisIndex] = p[rotaryView_.axisIndex];
        const AxisVector turned = rotaryView_.Apply(p);
        trail_.AddPoint(Vector3D(turned[0], turned[1], turned[2]), running);
    } else {
        trail_.AddPoint(Vector3D(p[0], p[1], p[2]), running);
    }
    tools_.currentToolRecord = tools_.FindToolRecord(tool);
    tools_.SetToolShapePosition(p);
}

void PreviewStage::ResetToolPath()
{
    AxisVector actual;
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->GetActPos(actual);
    rotaryView_.Setup(actual);
    trail_.Reset();
}

void PreviewStage::SetTotalLines(int n)
{
    totalLines_ = n;
    // Starts the counter of cut mode 2 at half, which spreads the drawn segments evenly instead of
    // favouring one end.
    cutOffCounter_ = n / 2;
}

void PreviewStage::SetResolutionByFileSize(const std::string& fileName)
{
    GuiParameters& gui = GetGuiParameters();
    // With autoOpt off, the user's own merge distance stays as it is. Otherwise a larger file gets
    // a coarser distance, which StartProgram copies, so this call has to come first to affect that
    // build.
    if (!gui.autoOpt)
        return;
    std::ifstream file(fileName, std::ios::binary | std::ios::ate);
    if (!file) {
        gui.optDist = 0.03;
        return;
    }
    // 64 bits: a file of 4 GiB or more must not wrap to a small size.
    const std::uint64_t size = static_cast<std::uint64_t>(static_cast<std::streamoff>(file.tellg()));
    if (size <= 2'999'999)
        gui.optDist = 0.01;
    else if (size <= 29'999'999)
        gui.optDist = 0.1;
    else if (size <= 49'999'999)
        gui.optDist = 0.2;
    else if (size <= 79'999'999)
        gui.optDist = 0.4;
    else if (size <= 99'999'999)
        gui.optDist = 0.8;
    else if (size <= 199'999'999)
        gui.optDist = 1.0;
    else
        gui.optDist = 2.0;
}

void PreviewStage::SetToolOnCursor(int line)
{
    LogMessage(kLogCursor, "G-Code Grafik: SetToolOnCursor entry ");
    if (line > 0 && static_cast<std::size_t>(line) < lineTags_.size()) {
        const LineTagEntry& e = lineTags_[static_cast<std::size_t>(line)];
        AxisVector position;
        position[0] = e.x;
        position[1] = e.y;
        position[2] = e.z;
        tools_.SetToolShapePosition(position);
    }
    LogMessage(kLogCursor, "G-Code Grafik: SetToolOnCursor exit");
}

// ---------------------------------------------------------------------------------------------
// Helpers

LineKind PreviewStage::KindOfLine(bool rapid) const
{
    if (rapid)
        return LineKind::Rapid;
    if (machineType_ == kLaserEngraver || machineType_ == kVoicecoilEngraver)
        return LineKind::Engrave;
    if (machineType_ == kFoamCutter)
        return LineKind::Wire;
    return LineKind::Cut;
}

LineKind PreviewStage::KindOfArc() const
{
    // Arcs are never rapid or wire: on a machine that is not a laser type they are drawn as cuts.
    return IsLaserMachineType(machineType_) ? LineKind::Engrave : LineKind::Cut;
}

AxisVector PreviewStage::ToMachine(const AxisVector& p) const
{
    return attachedState ? attachedState->GetCurrTransformation().ToMachine(p) : p;
}

AxisVector PreviewStage::FromMachine(const AxisVector& m) const
{
    return attachedState ? attachedState->GetCurrTransformation().FromMachine(m) : m;
}

bool PreviewStage::IsMergeableMove(const AxisVector& from, const AxisVector& to) const
{
    // The limit itself still counts as short: with a distance of 0.1, a move of exactly 0.1 is
    // merged.
    return optFlag_ && (from - to).Length() <= optDist_;
}

bool PreviewStage::IsMergeableLength(double length) const
{
    return optFlag_ && length <= optDist_;
}

// Tells whether the segment at hand is left out of the drawing. In mode 2 each call advances a
// counter, so ask exactly once per segment and keep the answer.
bool PreviewStage::IsCutOff()
{
    const int n = maxLines_;
    switch (cutMode_) {
    case 0:
        return lineTag > n;
    case 1:
        return lineTag > n / 2 && lineTag < totalLines_ - n / 2;
    case 2:
        // Draws about n of every totalLines_ segments. With 10 lines and n = 4 the counter starts
        // at 5 and runs 9 (skip), 13 - 10 = 3 (draw), 7 (skip), 11 - 10 = 1 (draw), 5 (skip), so 4
        // of 10 are drawn.
        if (totalLines_ >= n) {
            cutOffCounter_ += n;
            if (cutOffCounter_ < totalLines_)
                return true;
            cutOffCounter_ -= totalLines_;
        }
        return false;
    default:
        return false;
    }
}

double PreviewStage::LineTime(const AxisVector& a, const AxisVector& b, LineKind kind) const
{
    if (kind == LineKind::Contour)
        return 0;
    const AxisVector delta = b - a;
    double speed = kind == LineKind::Rapid ? rapidSpeed_ : currentFeed_;
    // No feed (F0 without a default feed, or the -1 of a rapid before a reference move): no time.
    if (!(speed > 0))
        return 0;
    // The per-axis limit is worked out only when the speed exceeds the slowest axis. The negated
    // test after it also catches NaN, which speed <= 0 would let through.
    if (speed > slowestAxis_) {
        LimitFeedByAxisVelocity(delta, speed);
        if (!(speed > 0))
            return 0;
    }
    return delta.Length() / speed;
}

double PreviewStage::ArcTime(double length, LineKind kind) const
{
    // Arcs use the programmed feed as it is, with no per-axis limit, and take no time when there
    // is no positive feed.
    if (kind == LineKind::Rapid || kind == LineKind::Contour || !(currentFeed_ > 0))
        return 0;
    return length / currentFeed_;
}

void PreviewStage::ResetBounds()
{
    // The inverted limits make the first point set both corners, and min above max tells GetBounds
    // that nothing was included.
    boundsMin_ = {kLargestFloat, kLargestFloat, kLargestFloat};
    boundsMax_ = {-kLargestFloat, -kLargestFloat, -kLargestFloat};
}

void PreviewStage::IncludeInBounds(const AxisVector& a, const AxisVector& b, LineKind kind)
{
    // Rapids, wire lines and contours do not widen the bounds.
    if (kind != LineKind::Cut && kind != LineKind::Engrave)
        return;
    for (const AxisVector* v : {&a, &b}) {
        const double* p = v->Data();
        const double x = p[0], y = p[1], z = p[2];
        boundsMin_.x = std::min(boundsMin_.x, x);
        boundsMin_.y = std::min(boundsMin_.y, y);
        boundsMin_.z = std::min(boundsMin_.z, z);
        boundsMax_.x = std::max(boundsMax_.x, x);
        boundsMax_.y = std::max(boundsMax_.y, y);
        boundsMax_.z = std::max(boundsMax_.z, z);
    }
}

bool PreviewStage::GetBounds(Vector3D& min, Vector3D& max) const
{
    if (boundsMin_.x > boundsMax_.x) {
        min = {};
        max = {};
        return false;
    }
    min = boundsMin_;
    max = boundsMax_;
    return true;
}

RunStyle PreviewStage::StyleOf(LineKind kind) const
{
    RunStyle style;
    style.kind = kind;
    // After a range error nothing is lit, so cuts too take the plain range colour set at the end.
    // Rapids and contours keep their dashes.
    if ((kind == LineKind::Cut || kind == LineKind::Wire) && !rangeError_) {
        style.lit = true;
        style.normals = kind == LineKind::Cut;
        return style;
    }
    style.lit = false;
    style.normals = false;
    switch (kind) {
    case LineKind::Rapid:
        style.stippleFactor = 4;
        style.stipplePattern = 0xAAAA;
        style.colour = {1.0f, 0.0f, 0.0f};
        break;
    case LineKind::Engrave:
        style.colour = engraveColour_;
        break;
    case LineKind::Contour:
        style.stippleFactor = 2;
        style.stipplePattern = 0xAAAA;
        style.colour = {0.5f, 0.5f, 0.5f};
        break;
    default:
        break;
    }
    if (rangeError_)
        style.colour = kRangeColour;
    return style;
}

std::array<float, 3> PreviewStage::LineNormal(double dx, double dy, double dz)
{
    // The result is not of unit length. A level step (3, 4, 0) has h = 5 and k = 0 and gives (0,
    // 5, 0); a step (3, 4, 5) has k = 1 and gives (3, 5, 4). The horizontal direction is
    // remembered because a vertical segment has none, and dividing by h would fail there.
    const double h = std::sqrt(dx * dx + dy * dy);
    if (h != 0) {
        const double k = dz / h;
        lastNormalDx_ = dx;
        lastNormalDy_ = dy;
        currentNormal_ = {static_cast<float>(dx * k), static_cast<float>(h), static_cast<float>(dy * k)};
    } else {
        // Vertical: lit as the last sloped segment seen from the side.
        currentNormal_ = {static_cast<float>(lastNormalDx_), 0.0f, static_cast<float>(lastNormalDy_)};
    }
    return currentNormal_;
}

bool PreviewStage::Skipped(const AxisVector& target, const Vector3D* centre, double feed)
{
    const bool finite =
        AllFinite(target) && std::isfinite(feed) &&
        (!centre || (std::isfinite(centre->x) && std::isfinite(centre->y) && std::isfinite(centre->z)));
    if (finite)
        return false;
    // Logged once per build, since StartProgram clears the flag; a program full of bad moves would
    // otherwise flood the log.
    if (!badInputLogged_) {
        badInputLogged_ = true;
        LogMessage(kLogAlways | 2, "Grafic: a move with an invalid coordinate or feed is not shown (line %d)",
                   lineTag);
    }
    return true;
}

void PreviewStage::ReportOutOfMemory(const char* where)
{
    LogMessage(kLogMessageLevel, "%s", where);
    Print(Translate("Grafic: out of memory"));
}

// ---------------------------------------------------------------------------------------------
// Lines

void PreviewStage::AddLine(const AxisVector& target, double feed, bool rapid, const Condition*, bool)
{
    if (Skipped(target, nullptr, feed))
        return;
    AxisVector t = target;
    if (markedToolActive_)
        t[2] = target[3];
    // Comes before the merge test, so the state follows the program even when the move is too
    // short to draw.
    if (attachedState)
        attachedState->SetPosition(t);
    currentFeed_ = feed;
    const LineKind kind = KindOfLine(rapid);

    AxisVector m = ToMachine(t);
    if (!AllFinite(m)) {
        // m is already known not to be finite, so this call serves only to log the move.
        Skipped(m, nullptr, std::numeric_limits<double>::quiet_NaN());
        return;
    }
    // currentPosition_ is left alone, so short moves add up until they are worth drawing. With a
    // distance of 0.1 and steps of 0.04, the moves to 0.04 and 0.08 are dropped and one line is
    // drawn to 0.12.
    if (IsMergeableMove(currentPosition_, m))
        return;
    AxisVector p = currentPosition_;
    AxisVector s = p;
    programPosition_ = t;
    currentPosition_ = m;

    if (rotaryView_.active) {
        s = rotaryView_.Apply(p);
        const int a = rotaryView_.axisIndex;
        const double turn = m[a] - rotaryView_.lastAngle;
        // A straight line would cut through the drum, so the turn is split into pieces of at least
        // 5 degrees unless the cap applies: 17 degrees give 3 pieces of 5.67. The cap is taken
        // before the cast to int, so a huge turn cannot overflow it.
        const double pieces =
            std::min(std::floor(std::fabs(turn) / kDrumPieceDegrees), static_cast<double>(kMaxDrumPieces));
        const int n = static_cast<int>(pieces);
        if (n >= 1) {
            const double dA = turn / n;
            const double dx = (m[0] - p[0]) / n, dy = (m[1] - p[1]) / n, dz = (m[2] - p[2]) / n;
            // The last piece ends at M itself, below.
            for (int i = 0; i < n - 1; ++i) {
                p[0] += dx;
                p[1] += dy;
                p[2] += dz;
                p[a] += dA;
                // p advances in machine coordinates and is turned afterwards; stepping between
                // turned points would give the straight chord again.
                const AxisVector q = rotaryView_.Apply(p);
                AddLineInternal(s, q, kind);
                s = q;
            }
        }
        m = rotaryView_.Apply(m);
    }
    RecordLineTagPosition(s);
    AddLineInternal(s, m, kind);
    if (kind != LineKind::Rapid)
        machineExtent_.Include(currentPosition_);
}

void PreviewStage::AddLineInternal(const AxisVector& a, const AxisVector& b, LineKind kind)
{
    if (currentObject_ < 0 || !building_)
        return;
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
        return;
    // Time and bounds are added before the cut-off test, so they also cover segments that are not
    // drawn.
    estimatedTime_ += LineTime(a, b, kind);
    IncludeInBounds(a, b, kind);
    if (IsCutOff())
        return;
    SegmentBuffer& buffer = objects_[static_cast<std::size_t>(currentObject_)].segments;
    // A wire move adds two lines, so running out of memory could leave only the first. Rolling
    // back to the mark removes both.
    const SegmentBuffer::Mark mark = buffer.GetMark();
    try {
        EmitLine(a, b, kind);
    } catch (const std::bad_alloc&) {
        buffer.Rollback(mark);
        ReportOutOfMemory("Grafic: Error in Addline.");
    }
}

void PreviewStage::EmitLine(const AxisVector& a, const AxisVector& b, LineKind kind)
{
    SegmentBuffer& buffer = objects_[static_cast<std::size_t>(currentObject_)].segments;
    const RunStyle style = StyleOf(kind);
    if (kind == LineKind::Wire) {
        // The wire is shown by its two ends: x and y in the plane at height 0, and the U and V
        // axes in the plane at height wireLength_. An axis the machine lacks counts as 0.
        buffer.AddLine(style, {static_cast<float>(a[0]), 0.0f, static_cast<float>(-a[1])},
                       {static_cast<float>(b[0]), 0.0f, static_cast<float>(-b[1])}, nullptr);
        const int u = tools_.WireAxisU();
        const int v = tools_.WireAxisV();
        const auto h = static_cast<float>(wireLength_);
        buffer.AddLine(
            style, {static_cast<float>(Coordinate(a, u)), h, static_cast<float>(-Coordinate(a, v))},
            {static_cast<float>(Coordinate(b, u)), h, static_cast<float>(-Coordinate(b, v))}, nullptr);
        return;
    }
    if (style.normals) {
        // Sloped lines lean their normal by the slope, in the frame with y negated.
        const std::array<float, 3> normal = LineNormal(b[0] - a[0], a[1] - b[1], b[2] - a[2]);
        buffer.AddLine(style, Vertex(a), Vertex(b), &normal);
        return;
    }
    buffer.AddLine(style, Vertex(a), Vertex(b), nullptr);
}

void PreviewStage::ContourLine(const AxisVector& target)
{
    // contourPen_ is in program coordinates and separate from the tool position, so contours do
    // not disturb the moves. A merged step leaves the pen in place, as in AddLine.
    if (Skipped(target, nullptr, 0) || IsMergeableMove(contourPen_, target))
        return;
    AddLineInternal(ToMachine(contourPen_), ToMachine(target), LineKind::Contour);
    contourPen_ = target;
}

void PreviewStage::DrawReferenceMove(int mask)
{
    AxisVector target = currentPosition_;
    const AxisMap& map = GetAxisMap();
    const AxisParameters& axes = GetAxisParameters();
    for (int c = 0; c < kAxisCount; ++c) {
        // Bit c of the mask selects axis c: a mask of 5 moves axes 0 and 2. All selected axes move
        // together in one straight line, and those with HomeSwitchMode 0 stay put.
        if (!map.IsAxisUsed(c) || (mask & (1 << c)) == 0)
            continue;
        const AxisRecord& r = axes.Axes[static_cast<std::size_t>(c)];
        switch (r.HomeSwitchMode) {
        case 0:
            break;
        case 1:
            target[c] = r.MinPosition;
            break;
        case 2:
            target[c] = r.MaxPosition;
            break;
        default:
            target[c] = r.HomePosition;
            break;
        }
    }
    AddLineInternal(currentPosition_, target, LineKind::Cut);
}

// ---------------------------------------------------------------------------------------------
// Arcs

void PreviewStage::AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                          bool clockwise)
{
    if (Skipped(target, &centre, feed))
        return;
    currentFeed_ = feed;
    if (attachedState)
        attachedState->SetPosition(target);
    const AxisVector end = ToMachine(target);
    if (!AllFinite(end)) {
        Skipped(end, nullptr, std::numeric_limits<double>::quiet_NaN());
        return;
    }
    // True means the arc was merged, so the positions stay and the next move starts from the last
    // drawn point. A cut-off arc or one that ran out of memory returns false, and the positions
    // still advance.
    if (AddArcInternal(programPosition_, centre, target, normalAxis, clockwise, KindOfArc()))
        return;
    programPosition_ = target;
    currentPosition_ = end;
    // The drawn machine frame, as lines record it.
    RecordLineTagPosition(rotaryView_.active ? rotaryView_.Apply(end) : end);
    machineExtent_.Include(currentPosition_);
}

void PreviewStage::ContourArc(const AxisVector& target, const Vector3D& centre, int normalAxis,
                              bool clockwise)
{
    if (Skipped(target, &centre, 0))
        return;
    if (!AddArcInternal(contourPen_, centre, target, normalAxis, clockwise, LineKind::Contour))
        contourPen_ = target;
}

bool PreviewStage::AddArcInternal(const AxisVector& start, const Vector3D& centre, const AxisVector& end,
                                  int axis, bool clockwise, LineKind kind)
{
    if (axis < 0 || axis > 2)
        axis = 2;
    // The cyclic order keeps the sense of rotation the same in each plane: axis 2 gives x and y,
    // axis 1 gives z and x, axis 0 gives y and z.
    const int i1 = (axis + 1) % 3;
    const int i2 = (axis + 2) % 3;
    const double c1 = Coordinate(centre, i1);
    const double c2 = Coordinate(centre, i2);
    double a1 = 0, a2 = 0, r = 0;
    CartesianToPolar(start[i1] - c1, start[i2] - c2, a1, r);
    CartesianToPolar(end[i1] - c1, end[i2] - c2, a2, r); // the end point's radius counts
    const double rise = end[axis] - start[axis];
    // Clockwise angles must fall and the others rise, so one end is shifted by a full turn when
    // needed. From 270 to 0 counterclockwise, a1 becomes -90 and the sweep 90. Equal angles give a
    // full circle of 360.
    if (clockwise) {
        if (a2 >= a1)
            a2 -= 360.0;
    } else if (a1 >= a2) {
        a1 -= 360.0;
    }
    const double sweep = std::fabs(a2 - a1);
    // Length of the helix: radius 10 over 180 degrees is 31.42 in the plane, and with a rise of 5
    // it is 31.81.
    const double planar = sweep * r * std::numbers::pi / 180.0;
    const double length = std::sqrt(planar * planar + rise * rise);
    if (IsMergeableLength(length))
        return true;
    if (currentObject_ < 0 || !building_)
        return false;
    estimatedTime_ += ArcTime(length, kind);
    // Asked once and kept for the whole arc, so the strip is either drawn complete or not at all.
    const bool cut = IsCutOff();
    const bool bounded = kind == LineKind::Cut || kind == LineKind::Engrave;
    // A cut-off arc is not drawn, but its pieces still widen the bounds.
    if (cut && !bounded)
        return false;

    // Degrees per piece. Truncation makes pieces slightly larger, never smaller: radius 50 and a
    // sweep of 92 give 18 pieces of 5.11 degrees. A sweep shorter than one piece gives n = 0, and
    // the arc becomes one straight line to its end.
    const double perPiece = r < 0.1 ? 2.5 : (r > 100 ? 1.0 : 5.0);
    const int n = static_cast<int>(sweep / perPiece);
    const double dA = n > 0 ? (a2 - a1) / n : 0;
    const double dH = n > 0 ? rise / n : 0;

    SegmentBuffer& buffer = objects_[static_cast<std::size_t>(currentObject_)].segments;
    const SegmentBuffer::Mark mark = buffer.GetMark();
    try {
        const RunStyle style = StyleOf(kind);
        auto turned = [this](const AxisVector& m) { return rotaryView_.active ? rotaryView_.Apply(m) : m; };
        // The pieces are stepped in program coordinates and converted one by one. q starts as a
        // copy of the start point, so axes outside the arc keep their start values during the
        // pieces.
        AxisVector q = start;
        AxisVector v = turned(ToMachine(start));
        if (!cut) {
            buffer.BeginStrip(style);
            buffer.StripVertex(Vertex(v), &currentNormal_);
        }
        double angle = a1;
        for (int i = 0; i < n; ++i) {
            angle += dA;
            double x = 0, y = 0;
            PolarToCartesian(angle, r, x, y);
            q[i1] = c1 + x;
            q[i2] = c2 + y;
            q[axis] += dH;
            AxisVector w = ToMachine(q);
            const std::array<float, 3> normal = LineNormal(w[0] - v[0], w[1] - v[1], w[2] - v[2]);
            w = turned(w);
            IncludeInBounds(v, w, kind);
            if (!cut)
                buffer.StripVertex(Vertex(w), &normal);
            v = w;
        }
        // Taken from the target itself, not from the summed steps, so rounding in angle and rise
        // does not carry into the end point.
        const AxisVector w = turned(ToMachine(end));
        IncludeInBounds(v, w, kind);
        if (!cut) {
            // The last piece already ends where the arc ends, unless rounding says otherwise.
            if (n == 0 || !SamePoint(v, w))
                buffer.StripVertex(Vertex(w), &currentNormal_);
            buffer.EndStrip();
        }
    } catch (const std::bad_alloc&) {
        // Removes the strip begun above, which would otherwise stay without its end.
        buffer.Rollback(mark);
        ReportOutOfMemory("Grafic: Error in AddArc()");
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Commands and line tags

void PreviewStage::AddCmd(const MachineCommand& command)
{
    switch (command.code) {
    case 'G':
        // The value of G74 is the bit mask of axes for DrawReferenceMove. The finite test matters
        // because casting NaN or infinity to int is undefined.
        if (command.number == 74 && std::isfinite(command.value))
            DrawReferenceMove(static_cast<int>(command.value));
        break;
    case 'S':
        // Without a spindle maximum the engrave colour stays.
        if (maxS_ > 0 && std::isfinite(command.value))
            engraveColour_[1] = static_cast<float>(command.value / maxS_ * 0.9f + 0.1f);
        break;
    case 'T':
        if (std::isfinite(command.value))
            SetCurrentTool(static_cast<int>(command.value));
        break;
    default:
        break;
    }
    // The state receives commands that draw nothing too, since ToMachine and FromMachine use its
    // current transformation for later moves.
    if (attachedState)
        MachineState::ExecuteStateChange(*attachedState, command);
}

void PreviewStage::ResetLineTagTable(const AxisVector& p)
{
    lineTag = 0;
    // One entry per program line. A rebuild of the same program reuses the table; a much
    // smaller program gets a smaller one.
    const std::size_t want = static_cast<std::size_t>(std::max(totalLines_, 0)) + 1;
    // The shrink test leaves slack, so small differences do not reallocate: 1000 lines want 1001
    // entries and keep a table of up to 10195.
    if (lineTags_.capacity() < want || lineTags_.capacity() / 2 > want + 4096) {
        std::vector<LineTagEntry> table;
        table.reserve(want);
        // Has to happen after reserve and before the first write, because the advice is meant for
        // pages not yet touched.
        AdviseHugePages(table.data(), want * sizeof(LineTagEntry));
        lineTags_.swap(table);
    }
    lineTags_.clear();
    lineTags_.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), true});
}

void PreviewStage::RecordLineTagPosition(const AxisVector& p)
{
    if (lineTag <= 0)
        return;
    const LineTagEntry entry{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                             true};
    const auto line = static_cast<std::size_t>(lineTag);
    if (line < lineTags_.size()) {
        // The first position of a line wins.
        if (!lineTags_[line].reached)
            lineTags_[line] = entry;
        return;
    }
    try {
        // Lines without moves show where the nearest earlier line left the tool.
        LineTagEntry last = lineTags_.back();
        // Marks the fillers as not reached, so a real position that arrives later for such a line
        // can still replace it.
        last.reached = false;
        lineTags_.resize(line, last);
        lineTags_.push_back(entry);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory("Grafic: Error in Addline.");
    }
}

} // namespace talvex
