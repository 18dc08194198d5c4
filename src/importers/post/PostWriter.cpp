// The program writer: header, set-up, CLAMEX slots, drilling, contour passes with ramps, end.
// The whole program is built in memory and written in one piece, so that a refused value or a
// failed write leaves no partial program behind.
#include "importers/post/GCodeNumber.h"
#include "importers/post/ImportYield.h"
#include "importers/post/PostProcessor.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "core/ProgramConstants.h"
#include "machine/MachineSettings.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>

namespace talvex {
namespace {

// Builds a complete G-code program from the collected layers and stores it as a file. WriteGCode
// calls MakeProgram, which runs BuildProgram; that appends the header, slots, drilling, contours
// and end to one string. The sections share the modal memory, the line counter and the current
// tool, so their order affects which words are written. A GCodeWordError from a word writer gains
// the layer's name in the layer loops and becomes writeError in MakeProgram. Contours go through
// WritePasses, which cuts all but the last depth along a ramp, before WriteContourSegment cuts the
// final one.
constexpr int kMaxPasses = 10000;
constexpr const char* kCouldNotWrite = "PP:: Could not write NC File";

// Lines written this way carry no N number and leave lineCounter alone, unlike those of
// AppendLine.
void PutLine(std::string& out, std::string_view text)
{
    out += text;
    out += kProgramLineEnd;
}

// A custom text line by line, each line ending as the program's lines do.
void PutText(std::string& out, std::string_view text)
{
    // A text that ends with a line break gives no extra empty line, because nothing is left after
    // the last break; empty lines in the middle are kept. "a\r\nb" gives the two lines a and b.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        PutLine(out, line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

// Three decimals with a point in every locale, as the comments show depths.
std::string Fixed3(double value, const char* what)
{
    return FormatGCodeFixed(value, 3, what);
}

// Puts a layer's name in front of the reason of a refused value.
[[noreturn]] void RethrowForLayer(const GCodeWordError& error, const std::string& layer)
{
    throw GCodeWordError("layer \"" + layer + "\": " + error.what());
}

// The drawing as collected, put back when the write ends: the writer scales a copy and never
// changes what the dialogs and a second write see.
class KeptDrawing {
public:
    explicit KeptDrawing(PostProcessor& pp) : pp_(pp) {}
    KeptDrawing(const KeptDrawing&) = delete;
    KeptDrawing& operator=(const KeptDrawing&) = delete;
    // Runs on a normal end and also when a GCodeWordError leaves BuildProgram, so a refused
    // program restores the drawing too. Without a call to Keep it changes nothing.
    ~KeptDrawing()
    {
        if (!kept_)
            return;
        pp_.layers = std::move(layers_);
        pp_.zeroOffset = offset_;
        // The layers have just been exchanged as a whole, so an index made from the scaled ones
        // must not be used further.
        pp_.InvalidateJoinIndex();
    }
    // Has to run before the layers are scaled. The flag is set last, so a copy that throws is not
    // put back half made.
    void Keep()
    {
        layers_ = pp_.layers;
        offset_ = pp_.zeroOffset;
        kept_ = true;
    }

private:
    PostProcessor& pp_;
    std::vector<tLayer> layers_;
    std::array<double, 3> offset_{};
    bool kept_ = false;
};

} // namespace

// Writes to fileName with ".nc" added. When append is set, the new program goes behind appendTo if
// that is given, otherwise behind the file's present content; a file that does not exist counts as
// empty. Without append, appendTo is ignored and the file is replaced. On false, writeError holds
// the reason.
bool PostProcessor::WriteGCode(const std::string& fileName, bool append, int firstLineNumber,
                               const std::string* appendTo)
{
    std::string program;
    if (!MakeProgram(fileName, append, firstLineNumber, program))
        return false;
    const std::filesystem::path file = fileName + ".nc";
    std::string text;
    if (append && appendTo) {
        text = *appendTo;
    } else if (append) {
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // A file that exists but cannot be opened leaves the stream failed and the text empty.
            // Going on would replace the old program with the new part alone.
            if (!in.good() && !in.eof()) {
                writeError = std::string(kCouldNotWrite) + " " + file.string() +
                             ": cannot read the program to append to";
                LogMessage(kLogAlways | 3, "%s", writeError.c_str());
                return false;
            }
        }
    }
    text += program;
    // Cleared so that a failure which sets no errno is not reported with the reason of an earlier
    // one.
    errno = 0;
    if (!WriteFileAtomically(file, text)) {
        // Copied at once, because building the message may change errno.
        const int error = errno;
        writeError = std::string(kCouldNotWrite) + " " + file.string();
        if (error != 0)
            writeError += std::string(": ") + std::strerror(error);
        LogMessage(kLogAlways | 3, "%s", writeError.c_str());
        return false;
    }
    LogMessage(kLogImportVerbose, "PP:: %s written", file.c_str());
    return true;
}

// Makes the program text without touching a file. A refused value gives false, an empty program
// and the reason in writeError; other exceptions pass through to the caller.
bool PostProcessor::MakeProgram(const std::string& fileName, bool append, int firstLineNumber,
                                std::string& program)
{
    writeError.clear();
    program.clear();
    try {
        BuildProgram(fileName, append, firstLineNumber, program);
    } catch (const GCodeWordError& error) {
        writeError = std::string(kCouldNotWrite) + ": " + error.what();
        LogMessage(kLogAlways | 3, "%s", writeError.c_str());
        program.clear();
        return false;
    }
    return true;
}

void PostProcessor::BuildProgram(const std::string& fileName, bool append, int firstLineNumber,
                                 std::string& program)
{
    ComputeExtents();
    KeptDrawing kept(*this);
    // The two SmartWOP modes are written unscaled. For the others the copy is taken just before
    // ApplyScale changes the layers.
    if (!smartWopMode && !smartWopMultiTool && scale != 1.0) {
        kept.Keep();
        ApplyScale();
    }
    highestTop = std::numeric_limits<double>::min();
    for (const tLayer& l : layers)
        highestTop = std::max(highestTop, l.topOfMaterial);
    // AppendLine adds 10 before it writes, so a first line number of 100 makes N110 the first
    // numbered line.
    lineCounter = firstLineNumber;
    ResetModalMemory();

    WriteHeader(fileName, program);
    // With no used layer the program ends here, without set-up, spindle stop or M30.
    if (std::none_of(layers.begin(), layers.end(), [](const tLayer& l) { return l.used; })) {
        PutLine(program, "(End of data)");
        return;
    }

    arcCentresAbsolute = GetMachineSettings().CenterAbs;
    PutLine(program, arcCentresAbsolute ? "(circle mode JK absolute)" : "(circle mode JK relative)");
    if (!append)
        PutLine(program, "%");
    if (smartWopMode)
        PutLine(program, "M66 T0 (safety tool)");
    AppendLine(program, constantVelocity ? " G64 (constant velocity mode)" : " G61 (exact stop mode)");
    if (!leadInText.empty()) {
        PutLine(program, "(Start custom leadin)");
        PutText(program, leadInText);
        PutLine(program, "(End custom leadin)");
    } else {
        AppendLine(program, GWord("G21") + " (metric)");
        AppendLine(program, GWord("G90 G49"));
    }
    // A custom lead-in is copied as plain text, so moves in it are unknown to the modal memory.
    // Forgetting the old values makes the next words come out in full.
    ResetModalMemory();
    if (laserMode) {
        LogMessage(kLogImportDebug, "Lasermode on.");
        AppendLine(program, " M7 (Abluft an, Kühlung an, Schneidluft an)");
    } else if (tangentialKnife) {
        // The knife starts lifted to the safety height.
        AppendLine(program, M15Block(safetyHeight));
    } else if (!smartWopMode && !smartWopMultiTool) {
        AppendLine(program, " G0" + ZWord(safetyHeight, true) + " (move to secure Z-hight)");
    }

    // The body follows in the same text; a few passes of some 40 bytes a line per element.
    std::size_t elements = 0;
    // The count covers disabled segments and unused layers as well; it sets the reserved capacity
    // and does not limit the program.
    for (const tLayer& l : layers) {
        elements += l.drillPoints.size();
        for (const tSegment& s : l.segments)
            elements += s.elements.size();
    }
    program.reserve(program.size() + 128 * elements + 4096);
    WriteClamexLayers(program);
    WriteDrillLayers(program);
    WriteContourLayers(program);
    WriteProgramEnd(program);
}

// The modes are tested in a fixed order, so if several are set the first match decides the header.
// These lines go through PutLine and stay unnumbered.
void PostProcessor::WriteHeader(const std::string& fileName, std::string& program) const
{
    PutLine(program, "(" + std::string(kProgramName) + " Import Filter)");
    if (smartWopMode) {
        PutLine(program, "(Filter Version: SmartWOP 1.04 (13.03.2025))");
        PutLine(program, "(Kornau)");
        PutLine(program, "(www.kornau.example)");
        program += kProgramLineEnd;
    } else if (smartWopMultiTool) {
        PutLine(program, "(Import-Filter Version: SmartWOP 1.05 (12.06.2025))");
        PutLine(program, "(Multi-Tool support)");
        program += kProgramLineEnd;
    } else if (horseShoeMode) {
        PutLine(program, "(Filter Version: HorseShoe Import 1.00)");
        PutLine(program, "(Drevant GmbH & Co. KG)");
        PutLine(program, "(www.drevant.example)");
        program += kProgramLineEnd;
    } else if (tangentialKnife) {
        PutLine(program, "(Filter Version: Tangentialmesser 1.00)");
    } else {
        PutLine(program, "(Filter Version: 1.00)");
    }
    PutLine(program, "(converted from: " + CommentSafeName(fileName) + ")");
}

// The CLAMEX layers share one tool: the change is written for the first layer with slots, and
// later ones go on with it. Each enabled segment gets a centre mark per element, made with the
// layer's clamexValue.
void PostProcessor::WriteClamexLayers(std::string& body)
{
    LogMessage(kLogImportDebug, "##### Processing CLAMEX DATA ######");
    bool first = true;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const tLayer& l = layers[i];
        if (!l.clamex || !l.used || l.segments.empty())
            continue;
        try {
            if (smartWopMultiTool) {
                // The layer's height is the fallback for a tool number missing from the list; when
                // SelectSmartWopTool finds the tool, it overwrites safetyHeight with the tool's
                // height above the material plus topOfMaterial.
                safetyHeight = l.safetyHeight;
                SelectSmartWopTool(l.tool);
            }
            const std::string name = CommentSafeName(l.name);
            if (first) {
                first = false;
                body += kProgramLineEnd;
                PutLine(body, "(Processing CLAMEX data from layer " + name + ")");
                LogMessage(kLogImportDebug, "##### Processing CLAMEX-Tool M66 ######");
                ToolChange(body, static_cast<int>(i), false, -1);
            }
            body += kProgramLineEnd;
            PutLine(body, "(New layer " + name + ")");
            LogMessage(kLogImportDebug, "Processing Vector Data Clamex");
            for (std::size_t s = 0; s < l.segments.size(); ++s) {
                if (BeginSegment(body, static_cast<int>(i), static_cast<int>(s)))
                    for (const tElement& e : l.segments[s].elements)
                        WriteCentreMark(e, body, l.clamexValue);
            }
        } catch (const GCodeWordError& error) {
            RethrowForLayer(error, l.name);
        }
    }
}

// Decides whether a segment is written and, if so, puts its comment line in front. Empty and
// disabled segments give false and leave no trace in the program. Both indices must be valid, as
// they are not checked here.
bool PostProcessor::BeginSegment(std::string& body, int layer, int segmentIndex)
{
    ImportYield();
    const tSegment& segment =
        layers[static_cast<std::size_t>(layer)].segments[static_cast<std::size_t>(segmentIndex)];
    LogMessage(kLogImportDebug, "Layer: %d, Segment: %d", layer, segmentIndex);
    if (segment.elements.empty()) {
        LogMessage(kLogImportDebug, "Segment was empty");
        return false;
    }
    if (!segment.enabled) {
        LogMessage(kLogImportDebug, "skipped");
        return false;
    }
    const int count = static_cast<int>(segment.elements.size());
    LogMessage(kLogImportDebug, "Segment contains: %d elements", count);
    if (segment.ownValues && !layers[static_cast<std::size_t>(layer)].clamex)
        LogMessage(kLogImportDebug, "Segment contains his own values");
    PutLine(body,
            "(Segment: " + std::to_string(segmentIndex) + " with " + std::to_string(count) + " elements)");
    return true;
}

void PostProcessor::WriteDrillLayers(std::string& body)
{
    if (laserMode)
        return;
    // Shared by all drill layers, so the separate rapid to a first point is written at most once
    // in a program.
    bool firstPoint = true;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const tLayer& l = layers[i];
        if (!l.used || l.drillPoints.empty())
            continue;
        try {
            LogMessage(kLogImportDebug, "Processing Drill Data.");
            body += kProgramLineEnd;
            PutLine(body, "(Processing drill data from layer " + CommentSafeName(l.name) + ")");
            // With several SmartWOP tools the layer's general tool drills, and its values must be
            // selected before the change. In the other modes the layer's own drillTool is asked
            // for.
            if (smartWopMultiTool) {
                safetyHeight = l.safetyHeight;
                SelectSmartWopTool(l.tool);
                ToolChange(body, static_cast<int>(i), false, 0);
            } else {
                ToolChange(body, static_cast<int>(i), true, -1);
            }
            ImportYield();
            WriteDrillLayer(l, body, firstPoint);
        } catch (const GCodeWordError& error) {
            RethrowForLayer(error, l.name);
        }
    }
}

// Drills the points of one layer, either with plain moves or with a canned cycle. The list must
// not be empty, since its front point is read without a check. An unsupported cycle number is
// logged and writes no hole.
void PostProcessor::WriteDrillLayer(const tLayer& l, std::string& body, bool& firstPoint)
{
    const std::vector<tDrillPoint>& points = l.drillPoints;
    if (firstPoint) {
        firstPoint = false;
        if (!smartWopMode)
            AppendLine(body, RapidXY(points.front().position.x, points.front().position.y));
    }
    const char* cycle = nullptr;
    switch (l.drillCycle) {
    case 0:
        PutLine(body, "(Drill without cycle)");
        for (const tDrillPoint& p : points) {
            AppendLine(body, RapidXY(p.position.x, p.position.y));
            // Lifts the tool down to or up to the retract height before the first hole. From the
            // second hole on the tool already stands there, so the modal Z leaves this line out.
            AppendLine(body, RapidZ(l.drillRetract, true));
            AppendLine(body, " G1" + ZWord(l.drillDepth, true) + FeedWord(l.drillFeed));
            AppendLine(body, RapidZ(l.drillRetract, true));
        }
        break;
    case 81:
        PutLine(body, "(Drill cycle G81, normal drill)");
        cycle = " G81";
        break;
    case 82:
        PutLine(body, "(Drill cycle G82, face drill)");
        cycle = " G82";
        break;
    case 83:
        PutLine(body, "(Drill cycle G83, peck drill)");
        if (smartWopMode) {
            // Here every hole gets a complete cycle block and its own lift. The cycle pointer
            // stays null, so the shared block below is skipped.
            for (const tDrillPoint& p : points) {
                AppendLine(body, RapidXY(p.position.x, p.position.y));
                AppendLine(body, " G83" + DrillXYZ(p.position.x, p.position.y, l.drillDepth) +
                                     RWord(l.drillRetract) + QWord(l.drillPeck) + FeedWord(l.drillFeed));
                // Written even if the retract height equals the safety height: RWord has just
                // noted that height, and a modal word would drop out.
                AppendLine(body, RapidZ(safetyHeight, false));
            }
            AppendLine(body, GWord("G80"));
        } else {
            cycle = " G83";
        }
        break;
    default:
        LogMessage(kLogImportVerbose, "PP: drilling cycle %d of layer %s is not supported.", l.drillCycle,
                   l.name.c_str());
        return;
    }
    // The first hole carries depth, retract plane and feed; the cycle keeps them for the later
    // holes, which need just the changed coordinates. Points (0, 0) and (20, 0) give a full block
    // and then a G81 with X alone.
    if (cycle) {
        const tPoint& p0 = points.front().position;
        std::string line = cycle + DrillXYZ(p0.x, p0.y, l.drillDepth) + RWord(l.drillRetract);
        if (l.drillCycle == 82)
            line += PWord(l.drillDwell);
        else if (l.drillCycle == 83)
            line += QWord(l.drillPeck);
        line += FeedWord(l.drillFeed);
        AppendLine(body, line);
        for (std::size_t k = 1; k < points.size(); ++k)
            AppendLine(body, cycle + XWord(points[k].position.x) + YWord(points[k].position.y));
        // The cycle is cancelled before the lift, so that the following moves do not drill.
        AppendLine(body, GWord("G80"));
    }
    AppendLine(body, RapidZ(safetyHeight, true));
}

// Cuts the used layers that are neither CLAMEX nor drill-only. The tool's infeed and ramp angle
// are selected before the segments, because the pass planning reads them.
void PostProcessor::WriteContourLayers(std::string& body)
{
    LogMessage(kLogImportDebug, "##### Processing Segment DATA ######");
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const tLayer& l = layers[i];
        if (!l.used || l.segments.empty() || l.clamex || l.drillOnly)
            continue;
        try {
            if (smartWopMultiTool) {
                safetyHeight = l.safetyHeight;
                SelectSmartWopTool(l.tool);
            }
            body += kProgramLineEnd;
            PutLine(body, "(New layer " + CommentSafeName(l.name) + ")");
            LogMessage(kLogImportDebug, "Processing Vector Data");
            if (!laserMode)
                ToolChange(body, static_cast<int>(i), false, -1);
            for (std::size_t s = 0; s < l.segments.size(); ++s) {
                if (BeginSegment(body, static_cast<int>(i), static_cast<int>(s)))
                    WriteContourSegment(l, static_cast<int>(i), static_cast<int>(s), body);
            }
        } catch (const GCodeWordError& error) {
            RethrowForLayer(error, l.name);
        }
    }
    currentSegment = nullptr;
}

// Sets the current feeds, depth and power, from the segment where it has its own values and
// otherwise from the layer, with laserPower as the power. The passes and the element writer read
// these fields, so they must be in place first.
void PostProcessor::WriteContourSegment(const tLayer& l, int layerIndex, int segmentIndex, std::string& body)
{
    const tSegment& segment = l.segments[static_cast<std::size_t>(segmentIndex)];
    currentZFeed = l.zFeed;
    currentTopOfMaterial = l.topOfMaterial;
    if (segment.ownValues) {
        currentXYFeed = segment.ownXYFeed;
        currentFinalDepth = segment.ownDepth;
        currentS = segment.ownPower;
        if (!laserMode)
            ToolChange(body, layerIndex, false, segmentIndex);
    } else {
        currentXYFeed = l.xyFeed;
        currentFinalDepth = l.zValue;
        currentS = laserPower;
    }
    // MakeAnfahrt takes its elements from this pointer, so it is set before WritePasses.
    currentSegment = &segment;
    WritePasses(l, body);

    bool first = true;
    PutLine(body, "(Kontour auf endgültiger Z-Tiefe:)");
    for (const tElement& e : segment.elements)
        WriteElement(e, first, body, l.keepZ, 0.0, false);
    if (laserMode)
        AppendLine(body, " M5");
    else if (tangentialKnife)
        AppendLine(body, M15Block(highestTop + 10.0));
    else
        AppendLine(body, RapidZ(safetyHeight, true));
}

namespace {

// The passes for a depth d at the infeed, before the ramp's own count: one without a sound
// division; above kMaxPasses where the writer refuses the segment.
double PassCount(double d, double infeed, bool oneCut)
{
    if (!(d > 0.0) || oneCut || !(d > infeed) || !(infeed > 0.0))
        return 1.0;
    // A started infeed counts as a whole pass: 10 deep at 3 gives 3 and then 4, since 10 is more
    // than 9, while 9 deep stays at 3. The product is compared so that a quotient rounded just
    // below a whole number still gets its pass.
    double passes = std::trunc(d / infeed);
    if (d > passes * infeed)
        passes += 1.0;
    return passes;
}

} // namespace

// Works out the number of passes for one segment without writing or changing anything. The result
// is 0 for a bad index and for segments that are not cut, and 1 where the depth comes from the
// drawing or the layer is CLAMEX.
std::int64_t PostProcessor::PlannedPasses(int layer, int segment) const
{
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size())
        return 0;
    const tLayer& l = layers[static_cast<std::size_t>(layer)];
    if (segment < 0 || static_cast<std::size_t>(segment) >= l.segments.size())
        return 0;
    const tSegment& s = l.segments[static_cast<std::size_t>(segment)];
    if (!l.used || l.drillOnly || !s.enabled || s.elements.empty())
        return 0;
    if (l.keepZ || l.clamex)
        return 1;
    double infeed = infeedPerPass;
    double ramp = rampAngle;
    // The member values change when a tool is selected during writing, so the planned figures are
    // taken from the tool list. An unknown tool number keeps the member values.
    if (smartWopMultiTool)
        for (const SmartWopTool& t : tools)
            if (t.number == l.tool) {
                infeed = t.infeedPerPass;
                ramp = t.rampAngle;
                break;
            }
    const double d = l.topOfMaterial - (s.ownValues ? s.ownDepth : l.zValue);
    double passes = PassCount(d, infeed, laserMode);
    // A contour shorter than the ramp descends only its length's share of a pass each time round.
    if (passes >= 2.0 && ramp > 0.0 && ramp <= 90.0) {
        const double slope = std::tan(ramp * kDegToRad);
        const double length = RampPathLength(s);
        // Length times slope is what one walk round the contour descends. For a depth of 12 at an
        // infeed of 4, three passes need 4 each; a 2.5 long contour at 45 degrees descends about
        // 2.5, so 12 / 2.5 is rounded up to 5 passes.
        if (length > 0.0 && length * slope < d / passes)
            passes = std::max(passes, std::ceil(d / (length * slope)));
    }
    // A count above the limit is returned as 10001, which marks it as too many and keeps the
    // conversion to an integer in range.
    return static_cast<std::int64_t>(std::min<double>(passes, kMaxPasses + 1));
}

void PostProcessor::SetPassCount(double passes)
{
    // Written as a negation so that NaN is refused too. The check comes before the cast, because a
    // double too large for the integer type has no defined result.
    if (!(passes <= kMaxPasses))
        throw GCodeWordError("a segment would need more than 10000 passes");
    numberOfPasses = std::max(1, static_cast<std::int32_t>(passes));
}

// Starts from one pass over the whole depth and leaves it so when there is no depth, no usable
// infeed, a laser, or a depth within one infeed. Otherwise the depth is shared evenly: 10 at an
// infeed of 3 gives 4 passes of 2.5, not three of 3 and one of 1.
void PostProcessor::PlanPasses(const tLayer& l, double d)
{
    numberOfPasses = 1;
    depthPerPass = d;
    if (!(d > 0.0)) {
        LogMessage(kLogImportVerbose, "PP: layer %s: no depth to cut (%f mm): one pass.", l.name.c_str(), d);
    } else if (laserMode || !(d > infeedPerPass)) {
        // One pass reaches the depth.
    } else if (!(infeedPerPass > 0.0)) {
        LogMessage(kLogImportVerbose, "PP: infeed per pass %f is not above 0: one pass.", infeedPerPass);
    } else {
        SetPassCount(PassCount(d, infeedPerPass, false));
        depthPerPass = d / numberOfPasses;
    }
}

// Writes the passes above the final depth and leaves that last one to the caller. It plans the
// passes, derives the ramp length, has MakeAnfahrt build the ramped contour once, and repeats that
// list at falling heights.
void PostProcessor::WritePasses(const tLayer& l, std::string& body)
{
    if (l.keepZ) {
        numberOfPasses = 1;
        return;
    }
    const double d = currentTopOfMaterial - currentFinalDepth;
    PlanPasses(l, d);
    // A length of 0 stands for a straight plunge: MakeAnfahrt then splits the first element at its
    // very start, going down there and following the contour level.
    rampLength = 0.0;
    if (rampAngle > 0.0 && rampAngle <= 90.0) {
        if (depthPerPass > 0.0)
            rampLength = depthPerPass / std::tan(rampAngle * kDegToRad);
    } else if (rampAngle != 0.0) {
        LogMessage(kLogImportVerbose,
                   "PP: ramp angle %f is not above 0 and up to 90 degrees: straight plunges.", rampAngle);
    }
    // Captures by reference, so the text shows the values at the time of the call and not those of
    // this line.
    auto comments = [&] {
        PutLine(body, "(Z-Tiefe gesamt: " + Fixed3(d, "the total depth") +
                          "mm, Zustellung: " + Fixed3(depthPerPass, "the infeed") + "mm)");
        PutLine(body, "(Anfahrtsrampe: " + Fixed3(rampLength, "the ramp length") +
                          "mm, Durchgänge: " + std::to_string(numberOfPasses) + ")");
    };
    // A single pass is the final contour itself, so no ramp is built and just the comments are
    // written.
    if (numberOfPasses < 2) {
        comments();
        return;
    }

    double descent = 0.0;
    double walked = 0.0;
    if (!MakeAnfahrt(descent, walked)) {
        // The contour is shorter than the ramp: more, shallower passes over the whole contour.
        if (descent > 0.0) {
            // After a failed try, descent holds how deep one walk along the contour gets. With a
            // depth of 12 and a descent of 2.5 this gives 4 and then 5 passes.
            double passes = std::trunc(d / descent);
            if (d > passes * descent)
                passes += 1.0;
            SetPassCount(passes);
            depthPerPass = d / numberOfPasses;
            // Keeps the slope of the first try: 5 passes of 2.4, with 2.5 descended over a walked
            // 2.5, give a ramp of 2.4. As a pass is now no deeper than descent, the ramp fits into
            // the contour.
            rampLength = depthPerPass / descent * walked;
        } else {
            LogMessage(kLogImportVerbose, "PP: layer %s: the ramp does not descend: straight plunges.",
                       l.name.c_str());
            rampLength = 0.0;
        }
        // The first list was made for the old depth and ramp length, so it is built anew.
        MakeAnfahrt(descent, walked);
    }
    // The comments tell what is cut, after a contour shorter than the ramp changed the passes.
    comments();
    if (rampList.empty())
        return;

    // Where a pass starts: a circle is cut from its top point.
    const tElement& head = rampList.front();
    const double startX = head.type == kElementCircle ? head.centre.x : head.start.x;
    const double startY = head.type == kElementCircle ? head.centre.y + head.radius : head.start.y;
    // Ramp elements hold heights from 0 down to minus depthPerPass; passZ is the level they are
    // added to, and it starts at the top of the material.
    passZ = currentTopOfMaterial;
    // Stops one short of numberOfPasses: from a top of 0 with 4 passes of 2.5, the loop reaches
    // -2.5, -5 and -7.5, and the caller cuts -10.
    for (int pass = 1; pass < numberOfPasses; ++pass) {
        PutLine(body, "(" + std::to_string(pass) +
                          ". Pass auf: " + Fixed3(passZ - depthPerPass, "the pass depth") + ")");
        bool first = true;
        for (const tElement& e : rampList)
            WriteElement(e, first, body, true, passZ, true);
        passZ -= depthPerPass;
        // Back to the start in the air: an open contour ends away from its start, and a rapid at
        // the pass depth would run through the material.
        const bool atStart = lastX == startX && lastY == startY;
        // A closed contour needs just a hop of 0.5 above the level just cut, such as -2 after a
        // pass at -2.5. An exact match with the start is required, so anything else takes the full
        // lift.
        AppendLine(body, RapidZ(atStart ? passZ + 0.5 : safetyHeight, true));
    }
}

// A custom lead-out replaces the standard end completely, including the spindle stop and the M30,
// so its text has to bring what the machine needs.
void PostProcessor::WriteProgramEnd(std::string& program)
{
    if (!leadOutText.empty()) {
        PutLine(program, "(Start custom leadout)");
        PutText(program, leadOutText);
        PutLine(program, "(End custom leadout)");
        return;
    }
    AppendLine(program, "M5");
    if (smartWopMode) {
        // Z goes first, so the tool is up before it travels in X and Y. The word is forced because
        // 0 here is a machine height, which an equal work height in lastZ must not suppress.
        AppendLine(program, " G53" + RapidZ(0.0, false));
        // Machine zero: a tool at the work zero is not there yet, and a G53 without its move is
        // refused.
        lastX = lastY = std::numeric_limits<double>::max();
        AppendLine(program, " G53" + RapidXY(0.0, 0.0));
    } else {
        AppendLine(program, GWord("G28"));
    }
    AppendLine(program, "M30");
}

} // namespace talvex
