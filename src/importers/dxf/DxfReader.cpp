/*
 * Reads a DXF file in two passes: ScanFile walks the raw group pairs and keeps a file with an
 * overlong line, a malformed group code or an impossible count from dxflib, then ReadFile lets
 * dxflib parse it and call back. EndObject settles skip_ before dxflib hands an object on, and the
 * add callbacks obey it. Outside a block they feed pp; inside one, Take records shapes, which
 * addInsert later expands once PlacementCost has fitted the budget. ReadFault and Notes turn the
 * gathered report into texts, and PlacedProgramFault checks the placed contours again with their
 * passes.
 */
#include "importers/dxf/DxfReader.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "core/TextDecoding.h"
#include "core/Translate.h"

#include <dl_dxf.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

namespace talvex {
namespace {

// dxflib reads a line into a buffer of this size.
constexpr std::size_t kDxfLineLimit = 1023;
// The fewest bytes an element of a counted list takes in the file ("10\n0\n").
constexpr std::uint64_t kBytesPerCountedItem = 5;
// Blocks inside blocks deeper than this are refused like a cycle.
constexpr std::size_t kMaxBlockNesting = 16;
// POLYLINE flags (group 70) of the meshes.
constexpr int kPolygonMesh = 16;
constexpr int kPolyfaceMesh = 64;
// Segments all INSERTs of a drawing may place (a polyline its vertices): arrays of arrays multiply
// quickly.
constexpr std::int64_t kMaxPlacedSegments = 1'000'000;
// Each contour a placement adds costs the moves over to it, down and back up around it; placed
// lines and arcs that meet are joined into one contour, circles and closed polylines never are.
constexpr std::int64_t kMovesPerContour = 3;

// An angle in degrees within [0, 360).
double Degrees360(double a)
{
    // The remainder of fmod keeps the sign of its first operand: -90 stays -90 and is lifted to
    // 270, while 450 becomes 90.
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

// The contours that lines and arcs of one layer form once the post-processor has joined those
// whose ends meet within the tolerance: one for each pair of loose ends of a connected figure, one
// for a figure without loose ends.
std::int64_t JoinedContours(const std::vector<std::array<double, 4>>& spans, double tolerance)
{
    // Ends within the tolerance are one vertex; the grid's neighbouring cells hold its candidates.
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>> grid;
    // A vertex keeps the coordinates of the first end that made it, and later ends are compared
    // with those, so a chain of near ends does not drift.
    std::vector<std::array<double, 2>> vertices;
    const auto vertexAt = [&](double x, double y) {
        // Written as a negation so that NaN lands here too. Such an end becomes a vertex of its
        // own outside the grid, because casting its quotient to an integer could be undefined.
        if (!(std::fabs(x) <= kImportBound && std::fabs(y) <= kImportBound)) {
            vertices.push_back({x, y});
            return vertices.size() - 1;
        }
        // A cell is as wide as the tolerance, so two ends within it lie at most one cell apart on
        // each axis. With a tolerance of 0.01, x values of 0.019 and 0.021 fall into cells 1 and 2
        // and still find each other.
        const auto cx = static_cast<std::int64_t>(std::floor(x / tolerance));
        const auto cy = static_cast<std::int64_t>(std::floor(y / tolerance));
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto cell = grid.find({cx + dx, cy + dy});
                if (cell == grid.end())
                    continue;
                for (const std::size_t v : cell->second)
                    if (std::fabs(vertices[v][0] - x) <= tolerance &&
                        std::fabs(vertices[v][1] - y) <= tolerance)
                        return v;
            }
        vertices.push_back({x, y});
        grid[{cx, cy}].push_back(vertices.size() - 1);
        return vertices.size() - 1;
    };
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    edges.reserve(spans.size());
    for (const auto& s : spans) {
        // A span whose two ends meet gets the same vertex twice, which raises its degree by two
        // and leaves no loose end.
        const std::size_t a = vertexAt(s[0], s[1]);
        edges.emplace_back(a, vertexAt(s[2], s[3]));
    }
    // Union-find over the vertices: at first each is its own figure, and each edge then merges the
    // figures of its two ends.
    std::vector<std::size_t> parent(vertices.size());
    for (std::size_t v = 0; v < parent.size(); ++v)
        parent[v] = v;
    const auto root = [&parent](std::size_t v) {
        // Each step also links v to its grandparent, which shortens the path for later lookups.
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    std::vector<int> degree(vertices.size(), 0);
    for (const auto& [a, b] : edges) {
        ++degree[a];
        ++degree[b];
        parent[root(a)] = root(b);
    }
    // Per figure (by its root): whether it has a span, and its loose ends.
    std::vector<std::int64_t> looseEnds(vertices.size(), 0);
    // Marked at the root alone, so the final sum counts a connected figure once, however many
    // vertices it has.
    std::vector<bool> figure(vertices.size(), false);
    for (const auto& edge : edges)
        figure[root(edge.first)] = true;
    // An odd number of spans leaves one end at the vertex without a partner. A connected figure
    // has an even number of such vertices, so the halving below is exact: three lines from one
    // point make four loose ends and two contours.
    for (std::size_t v = 0; v < vertices.size(); ++v)
        looseEnds[root(v)] += degree[v] % 2;
    std::int64_t contours = 0;
    // A closed square has no loose end and counts as one contour through the minimum of 1; an open
    // chain has two loose ends and also counts as one.
    for (std::size_t v = 0; v < vertices.size(); ++v)
        if (figure[v])
            contours += std::max<std::int64_t>(1, looseEnds[v] / 2);
    return contours;
}

// Anonymous blocks that only INSERTs place ("*U": dynamic blocks), unlike the dimensions,
// hatches and layouts of the other "*" blocks.
bool IsSkippedAnonymousBlock(std::string_view name)
{
    // So "*D12" and a lone "*" are skipped, while "*U3" is kept.
    return !name.empty() && name[0] == '*' && !(name.size() > 1 && (name[1] == 'U' || name[1] == 'u'));
}

// The carriage return counts as blank because ScanFile splits at the line feed alone. Leading
// blanks must go as well, since from_chars does not skip them.
std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool IsRealCode(long code)
{
    // The group codes whose values are real numbers; those outside, such as layer names in 8 and
    // flags in 70, are not tested for a number's form.
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
           (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059);
}

// The groups by whose value dxflib allocates its lists.
bool IsCountCode(std::string_view object, long code)
{
    // The object decides together with the code, because the same code carries other things
    // elsewhere: 72 is a count in a SPLINE but not in an LWPOLYLINE.
    if (object == "LWPOLYLINE")
        return code == 90;
    if (object == "SPLINE")
        return code == 72 || code == 73 || code == 74;
    if (object == "LEADER")
        return code == 76;
    if (object == "HATCH")
        return code == 91 || code == 93;
    return false;
}

// A finite number in the whole text: sign, digits with one point ("," too, as dxflib reads it)
// and an exponent, nothing else. Checked by its form alone, as this runs for every number of a
// drawing; a value whose magnitude reaches 1e309 is not finite as a double.
bool IsFiniteNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    long long leadingDigits = 0; // integer digits after the leading zeros
    bool digits = false;
    bool inFraction = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            // Counts the digits that set the magnitude: "0012.5" gives 2, and "0.5" gives 0.
            if (!inFraction && (leadingDigits > 0 || c != '0'))
                ++leadingDigits;
        } else if ((c == '.' || c == ',') && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
    }
    // Refuses a lone sign or point, while ".5" and "5." pass.
    if (!digits)
        return false;
    long long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        const std::size_t from = i;
        // The cap keeps a long run of digits from overflowing; a capped positive exponent is far
        // beyond what the final test accepts.
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000);
        // An "e" without digits after it is refused, with or without a sign.
        if (i == from)
            return false;
        if (negative)
            exponent = -exponent;
    }
    // Text left over, as in "12abc", fails the first test. For the second, "1e308" gives 1 + 308 =
    // 309 and passes, and "1e309" gives 310 and fails.
    return i == n && leadingDigits + exponent <= 309;
}

// Both flags are set only once the whole file has been read, so unsafe says something only when
// readable is true.
struct ScanResult {
    bool readable = false;
    bool unsafe = false; // must not be handed to dxflib
};

// The scan of the group pairs before dxflib reads the file.
class DxfScan {
public:
    DxfScan(DxfReadReport& report, std::uint64_t fileSize) : report_(report), fileSize_(fileSize) {}

    // Lines alternate between a group code and its value, and codeLine_ tells which is due. Each
    // path must flip it exactly once, or all later pairs would be read shifted by one line.
    void Line(std::string_view raw)
    {
        ++line_;
        if (raw.size() > kDxfLineLimit) {
            Fault(true, "line %lld is longer than 1023 characters", static_cast<long long>(line_));
            // The overlong line is not parsed, but it still takes its place in the pair, so the
            // lines after it stay matched.
            codeLine_ = !codeLine_;
            return;
        }
        const std::string_view text = Trim(raw);
        if (codeLine_) {
            codeLine_ = false;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code_);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
                Fault(true, "line %lld: the group code \"%s\" is no number", static_cast<long long>(line_),
                      std::string(text.substr(0, 40)).c_str());
                // No group has this code, so the value line that follows is passed over instead of
                // being taken for the previous group.
                code_ = -1;
            }
            return;
        }
        codeLine_ = true;
        if (code_ == 0) {
            object_.assign(text);
            if (object_ == "SECTION")
                report_.dxfStructure = true;
            else if (object_ == "ENDSEC")
                section_.clear();
            // Holds only between a SECTION and its name; a group 2 anywhere else names something
            // other than a section.
            expectSection_ = object_ == "SECTION";
            return;
        }
        if (code_ == 2 && expectSection_) {
            section_.assign(text);
            expectSection_ = false;
            return;
        }
        // Beyond this point only the sections with geometry are checked; in the others just the
        // line length and the form of the group codes matter.
        if (section_ != "ENTITIES" && section_ != "BLOCKS")
            return;
        if (IsRealCode(code_) && !IsFiniteNumber(text)) {
            // Does not keep the file from dxflib, unlike the faults raised with true; ReadFault
            // still reports it afterwards.
            Fault(false, "line %lld: group %ld of %s: \"%s\" is no finite number", static_cast<long long>(line_),
                  code_, object_.c_str(), std::string(text.substr(0, 40)).c_str());
        } else if (IsCountCode(object_, code_)) {
            long long count = -1;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
            // The sign is tested before the cast to unsigned. In a file of 1000 bytes at most 200
            // elements fit, so an LWPOLYLINE announcing 201 is stopped before dxflib allocates for
            // it.
            if (ec != std::errc() || end != text.data() + text.size() || count < 0 ||
                static_cast<std::uint64_t>(count) > fileSize_ / kBytesPerCountedItem)
                Fault(true, "line %lld: group %ld of %s: the count \"%s\" is more than the file can hold",
                      static_cast<long long>(line_), code_, object_.c_str(),
                      std::string(text.substr(0, 40)).c_str());
        }
    }

    bool Unsafe() const { return unsafe_; }

private:
    // The format string is argument 3 for the attribute because the implicit object pointer counts
    // as the first.
    void Fault(bool unsafe, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        // Set before the early return below, so that an unsafe fault counts even when a milder one
        // came first.
        unsafe_ = unsafe_ || unsafe;
        // Counts each fault but words only the first: the old value of the counter is 0 just once.
        if (report_.badInput++ > 0)
            return;
        char text[256];
        va_list args;
        va_start(args, format);
        // Cuts the text at the buffer's size; the callers also shorten quoted values to 40
        // characters.
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        report_.firstBadInput = text;
    }

    DxfReadReport& report_;
    std::uint64_t fileSize_;
    long long line_ = 0;
    // The file opens with a group code.
    bool codeLine_ = true;
    long code_ = -1;
    bool expectSection_ = false;
    std::string object_;
    std::string section_;
    bool unsafe_ = false;
};

ScanResult ScanFile(const std::string& fileName, DxfReadReport& report)
{
    ScanResult result;
    // The deleter closes the file on each way out of the function.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!file)
        return result;
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(fileName, ec);
    // A size that cannot be read counts as 0, and then each count above zero is a fault.
    DxfScan scan(report, ec ? 0 : size);
    constexpr std::size_t kChunk = 64 * 1024;
    const std::unique_ptr<char[]> chunk(new char[kChunk]);
    // Holds the start of a line that runs over the end of a chunk; a line inside one chunk is
    // passed on without a copy.
    std::string pending;
    for (;;) {
        const std::size_t n = std::fread(chunk.get(), 1, kChunk, file.get());
        if (n == 0)
            break;
        std::string_view data(chunk.get(), n);
        while (!data.empty()) {
            const std::size_t end = data.find('\n');
            if (end == std::string_view::npos) {
                // Only the first part of an overlong line is kept: its length is what counts.
                if (pending.size() <= kDxfLineLimit)
                    pending.append(data.substr(0, kDxfLineLimit + 1));
                break;
            }
            if (pending.empty()) {
                scan.Line(data.substr(0, end));
            } else {
                // At most 1023 bytes are kept before this and 1024 added, so pending stays below
                // 2048 bytes and yet exceeds the limit whenever the line does.
                if (pending.size() <= kDxfLineLimit)
                    pending.append(data.substr(0, std::min(end, kDxfLineLimit + 1)));
                scan.Line(pending);
                pending.clear();
            }
            data.remove_prefix(end + 1);
        }
    }
    // The last line may lack its line feed.
    if (!pending.empty())
        scan.Line(pending);
    // The loop ends alike at the end of the file and on a read error; only here are the two told
    // apart, and readable stays false after an error.
    if (std::ferror(file.get()))
        return result;
    result.readable = true;
    result.unsafe = scan.Unsafe();
    return result;
}

// Lists in the map's order, as in "HATCH 2, TEXT 5".
std::string Kinds(const std::map<std::string, std::int64_t>& kinds)
{
    std::string text;
    for (const auto& [kind, count] : kinds)
        text += (text.empty() ? "" : ", ") + kind + " " + std::to_string(count);
    return text;
}

} // namespace

std::string DxfReadReport::Notes() const
{
    std::string notes;
    // A count of zero adds no line, so a drawing converted without losses yields an empty text.
    // Each format must hold exactly one %lld, which the cast matches on every platform.
    auto add = [&notes](std::int64_t count, const char* format) {
        if (count > 0)
            notes += FormatTranslated(format, static_cast<long long>(count)) + "\n";
    };
    if (!ignored.empty())
        notes += FormatTranslated("Entities not converted: %s", Kinds(ignored).c_str()) + "\n";
    add(paperSpace, "Entities in paper space skipped: %lld");
    add(anonymousBlocks, "Entities of anonymous blocks (dimensions, hatches, layouts) skipped: %lld");
    add(auxiliaryLines, "Auxiliary lines (line type AXES) dropped: %lld");
    add(tilted, "Entities with a tilted extrusion refused: %lld");
    add(ellipses, "Arcs and circles scaled unevenly by a block reference (ellipses) refused: %lld");
    add(blockNesting, "Block references nested too deep or in a cycle refused: %lld");
    return notes;
}

bool DxfReader::ReadFile(const std::string& fileName)
{
    // The report, the block definitions and the placement budget start anew with each file, before
    // the scan writes its first fault.
    report_ = DxfReadReport{};
    blocks_.clear();
    block_ = nullptr;
    recordingPolyline_ = false;
    placed_ = 0;
    const ScanResult scan = ScanFile(fileName, report_);
    if (!scan.readable) {
        report_.readError = FormatTranslated("Cannot read %s", fileName.c_str());
        return false;
    }
    // Leaves readError empty; the reason stands in badInput, which ReadFault looks at next.
    if (scan.unsafe)
        return false;
    // dxflib's own file loop, with the file closed here also when it throws.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!file) {
        report_.readError = FormatTranslated("Cannot read %s", fileName.c_str());
        return false;
    }
    // dxflib reports the EOF marker as the last group pair it reads.
    report_.truncated = true;
    try {
        DL_Dxf dxf;
        // The work happens in the callbacks that each call makes on this object, so the body stays
        // empty.
        while (dxf.readDxfGroups(file.get(), this)) {
        }
    } catch (const std::bad_alloc&) {
        // Errors are turned into text here and not passed on, so that pp is still closed below
        // after a reading that broke off.
        report_.readError = Translate("Reading the DXF file ran out of memory");
    } catch (const std::exception& e) {
        report_.readError = FormatTranslated("Reading the DXF file failed: %s", e.what());
    } catch (...) {
        report_.readError = Translate("Reading the DXF file failed");
    }
    pp.PPcloseWrapper();
    LogMessage(kLogImportDebug, "DXF: Import finished");
    // True says only that the reading ran to its end. Faulty values, a missing EOF marker or an
    // empty drawing show up in ReadFault.
    return report_.readError.empty();
}

// Returns the first cause that applies, and an empty text when there is none. The faulty values
// come before the EOF marker because a file held back by the scan has never reached the marker
// check.
std::string DxfReader::ReadFault() const
{
    if (!report_.readError.empty())
        return report_.readError;
    if (report_.badInput > 0)
        return FormatTranslated("The DXF file holds %lld faulty values; the first: %s",
                                static_cast<long long>(report_.badInput), report_.firstBadInput.c_str());
    if (report_.truncated)
        return Translate("The DXF file is truncated: it ends before its EOF marker.");
    const CollectCounts& counts = pp.Counts();
    if (counts.refused > 0)
        return FormatTranslated("The DXF file holds %lld entities with unusable numbers; the first: %s",
                                static_cast<long long>(counts.refused), counts.firstRefusal.c_str());
    if (!HasGeometry())
        return Translate("The DXF file holds no geometry that can be converted.");
    return {};
}

// Looks at what has reached the layers of pp; a block that is defined but never inserted does not
// count.
bool DxfReader::HasGeometry() const
{
    for (const tLayer& l : pp.layers)
        if (!l.segments.empty() || !l.drillPoints.empty())
            return true;
    return false;
}

// Kinds not listed are counted as ignored by EndObject. VERTEX and SEQEND are missing because
// EndObject handles them before it asks here.
bool DxfReader::Converts(std::string_view kind) const
{
    return kind == "LINE" || kind == "ARC" || kind == "CIRCLE" || kind == "POINT" || kind == "LWPOLYLINE" ||
           kind == "POLYLINE" || kind == "INSERT";
}

void DxfReader::processCodeValuePair(unsigned int groupCode, const std::string& groupValue)
{
    // Group 0 ends the object before it; dxflib hands that object on only after this call.
    if (groupCode == 0) {
        // Must run before the fields below are overwritten, as it judges the finished object by
        // its name, paper flag and flags.
        EndObject();
        object_ = groupValue;
        objectName_.clear();
        objectPaper_ = false;
        objectFlags_ = 0;
        if (object_ == "SECTION") {
            expectSectionName_ = true;
        } else if (object_ == "ENDSEC") {
            section_.clear();
            // A block left open by a missing ENDBLK takes nothing of the next section.
            block_ = nullptr;
        } else if (object_ == "EOF") {
            report_.truncated = false;
        }
    } else if (groupCode == 2) {
        // Group 2 carries both section names and block names; only the first one after a SECTION
        // is the section's.
        if (expectSectionName_)
            section_ = groupValue;
        else
            objectName_ = groupValue;
        expectSectionName_ = false;
    } else if (groupCode == 67) {
        // A value without digits reads as 0 and leaves the object in model space.
        objectPaper_ = std::atoi(groupValue.c_str()) != 0;
    } else if (groupCode == 70) {
        // Taken for any object, since its kind is not consulted here; EndObject looks at it for a
        // POLYLINE alone.
        objectFlags_ = std::atoi(groupValue.c_str());
    }
}

// Decides whether the callbacks for the object just finished do anything, and counts a dropped
// entity under a single reason: anonymous block first, then paper space, then its kind.
void DxfReader::EndObject()
{
    if (section_ != "ENTITIES" && section_ != "BLOCKS")
        return;
    const std::string& kind = object_;
    if (kind == "BLOCK") {
        inAnonymousBlock_ = IsSkippedAnonymousBlock(objectName_);
        skip_ = false;
    } else if (kind == "ENDBLK") {
        inAnonymousBlock_ = false;
        skip_ = false;
    } else if (kind == "VERTEX" || kind == "SEQEND") {
        // The vertices are objects of their own, so they follow the decision made for their
        // POLYLINE and are not counted.
        skip_ = polylineSkip_;
    } else if (kind.empty() || kind == "SECTION") {
        skip_ = true;
    } else {
        // Skipping is the rule, and only a kind that Converts accepts lifts it; a reason found
        // earlier in the chain therefore keeps the entity out.
        skip_ = true;
        if (inAnonymousBlock_)
            ++report_.anonymousBlocks;
        else if (objectPaper_)
            ++report_.paperSpace;
        else if (kind == "POLYLINE" && (objectFlags_ & (kPolygonMesh | kPolyfaceMesh)) != 0)
            // 3-D surfaces: their vertices are no outline to cut.
            ++report_.ignored[(objectFlags_ & kPolyfaceMesh) != 0 ? "POLYFACE MESH" : "POLYGON MESH"];
        else if (Converts(kind))
            skip_ = false;
        else
            ++report_.ignored[kind];
        // An INSERT counts where it finds its block.
        if (!skip_ && kind != "INSERT")
            ++report_.entities[kind];
        // Kept apart from skip_, because the VERTEX objects that follow must still find it.
        if (kind == "POLYLINE")
            polylineSkip_ = skip_;
    }
}

// Decodes a name only when it differs from that of the previous entity. The result refers to the
// cached member, so a later call can change it under a caller that holds on to it.
const std::string& DxfReader::Layer()
{
    const std::string raw = attributes.getLayer();
    if (raw != rawLayer_ || layer_.empty()) {
        rawLayer_ = raw;
        layer_ = DecodeText(raw).text;
    }
    return layer_;
}

// Gives 1 for an extrusion straight up, -1 for straight down and 0 for any other, including one of
// no length. It also counts what it finds, so it must be called once for each entity.
int DxfReader::ExtrusionSign(const char* kind)
{
    const double* d = getExtrusion()->getDirection();
    constexpr double kFlat = 1e-9;
    if (std::fabs(d[0]) < kFlat && std::fabs(d[1]) < kFlat && std::fabs(d[2]) > kFlat) {
        if (d[2] > 0)
            return 1;
        ++report_.mirrored;
        return -1;
    }
    ++report_.tilted;
    LogMessage(kLogImportVerbose, "DXF: %s with the extrusion (%g, %g, %g) refused", kind, d[0], d[1], d[2]);
    return 0;
}

void DxfReader::addLayer(const DL_LayerData& data)
{
    const std::string name = DecodeText(data.name).text;
    pp.PP_SmartWOP({name, data.flags}, attributes.getColor(), std::string());
    LayerAdded(name);
}

void DxfReader::addBlock(const DL_BlockData& data)
{
    pp.AddBlock(DecodeText(data.name).text);
    recordingPolyline_ = false;
    block_ = nullptr;
    if (!inAnonymousBlock_ && !data.name.empty() && !IsSkippedAnonymousBlock(data.name)) {
        BlockDefinition& block = blocks_[data.name];
        // A second block of the same name replaces the first with its entities. The key is the
        // undecoded name, as an INSERT looks it up in that form.
        block = BlockDefinition{data.bpx, data.bpy, data.bpz, {}};
        block_ = &block;
    }
}

void DxfReader::endBlock()
{
    pp.EndBlock();
    block_ = nullptr;
    recordingPolyline_ = false;
}

void DxfReader::Take(BlockShape shape)
{
    // A new shape ends the recording of vertices, so addPolyline may set the flag only after its
    // own call.
    recordingPolyline_ = false;
    if (block_) {
        // Layer and colour are copied now, because the attributes belong to the entity being read
        // and will have changed by the time the block is placed.
        block_->entities.push_back({std::move(shape), Layer(), attributes.getColor()});
        return;
    }
    // Block polylines and block INSERTs have no branch here, as their callbacks come to Take only
    // while a block is open.
    if (const auto* point = std::get_if<PointRecord>(&shape))
        pp.AddPoint(*point, Layer(), attributes.getColor());
    else if (const auto* line = std::get_if<LineRecord>(&shape))
        pp.AddLine(*line, Layer());
    else if (const auto* arc = std::get_if<ArcRecord>(&shape))
        pp.AddArc(*arc, Layer(), false);
    else if (const auto* circle = std::get_if<CircleRecord>(&shape))
        pp.AddCircle(*circle, Layer());
}

void DxfReader::addPoint(const DL_PointData& data)
{
    if (!skip_)
        Take(PointRecord{data.x, data.y, data.z});
}

void DxfReader::addLine(const DL_LineData& data)
{
    if (skip_)
        return;
    if (attributes.getLinetype() == "AXES") {
        ++report_.auxiliaryLines;
        LogMessage(kLogImportDebug, "Hilfslinie (%.3f, %.3f) (%.3f, %.3f) ignoriert", data.x1, data.y1, data.x2,
                   data.y2);
        return;
    }
    Take(LineRecord{data.x1, data.y1, data.z1, data.x2, data.y2, data.z2});
}

void DxfReader::addArc(const DL_ArcData& data)
{
    if (skip_)
        return;
    const int sign = ExtrusionSign("ARC");
    if (sign == 0) {
        pp.PPclose();
        return;
    }
    ArcRecord arc{data.cx, data.cy, data.cz, data.radius, data.angle1, data.angle2};
    if (sign < 0) {
        // Seen from below: x turns round, and the arc runs from the mirror of its end.
        arc.cx = -arc.cx;
        // A mirror at the y axis takes an angle t to 180 - t; the extra 360 keeps the result
        // positive for angles up to 540. An arc from 0 to 90 becomes one from 90 to 180.
        arc.angle1 = std::fmod(540.0 - data.angle2, 360.0);
        arc.angle2 = std::fmod(540.0 - data.angle1, 360.0);
    }
    Take(arc);
}

void DxfReader::addCircle(const DL_CircleData& data)
{
    if (skip_)
        return;
    const int sign = ExtrusionSign("CIRCLE");
    if (sign == 0) {
        pp.PPclose();
        return;
    }
    // A circle has no direction, so mirroring its centre is enough.
    Take(CircleRecord{sign * data.cx, data.cy, data.cz, data.radius});
}

void DxfReader::addPolyline(const DL_PolylineData& data)
{
    polylineMirrored_ = false;
    recordingPolyline_ = false;
    // The vertices arrive in later callbacks, so the refusal has to outlast this one.
    polylineRefused_ = skip_;
    if (polylineRefused_)
        return;
    const int sign = ExtrusionSign("POLYLINE");
    if (sign == 0) {
        polylineRefused_ = true;
        pp.PPclose();
        return;
    }
    polylineMirrored_ = sign < 0;
    if (block_) {
        Take(BlockPolyline{(data.flags & 1) != 0, {}});
        // Has to follow Take, which clears the flag.
        recordingPolyline_ = true;
        return;
    }
    pp.GCaddPolyline(Layer(), (data.flags & 1) != 0, attributes.getColor());
}

void DxfReader::addVertex(const DL_VertexData& data)
{
    if (polylineRefused_ || skip_)
        return;
    // Mirroring x reverses the sense of an arc between two vertices, so the bulge changes its sign
    // with it.
    const VertexRecord vertex = polylineMirrored_ ? VertexRecord{-data.x, data.y, data.z, -data.bulge}
                                                  : VertexRecord{data.x, data.y, data.z, data.bulge};
    if (block_) {
        // While the flag is set the last entity is the polyline, because Take clears it for any
        // other shape; without that std::get would throw here.
        if (recordingPolyline_)
            std::get<BlockPolyline>(block_->entities.back().shape).vertices.push_back(vertex);
        return;
    }
    pp.AddVertex(vertex);
}

void DxfReader::addInsert(const DL_InsertData& data)
{
    if (skip_)
        return;
    const int sign = ExtrusionSign("INSERT");
    if (sign == 0) {
        pp.PPclose();
        return;
    }
    // Inside a block the INSERT is only recorded. It is expanded when the outer block is placed,
    // once for each of its cells.
    if (block_) {
        Take(BlockInsert{data, sign});
        return;
    }
    recordingPolyline_ = false;
    // After a budget overrun or another error no further INSERT is placed.
    if (!report_.readError.empty())
        return;
    std::vector<std::string> nesting;
    // Counted before any cell is placed: an array of an empty block places nothing, yet each
    // cell costs its loop.
    const std::int64_t cost = PlacementCost(data, nesting);
    // Compared with what is left, not added first. An INSERT that fits exactly is still placed,
    // and placed_ can never pass the limit.
    if (cost > kMaxPlacedSegments - placed_) {
        report_.readError = FormatTranslated("The block references of the DXF file place more than %lld segments",
                                             static_cast<long long>(kMaxPlacedSegments));
        return;
    }
    placed_ += cost;
    // A polyline still open ends here, so that what the INSERT places is told apart from it.
    pp.PPclose();
    // The segments the INSERT begins or extends are marked, for the budget of their passes.
    struct Placing {
        // The destructor takes the mark back even when the expansion throws, so later entities
        // outside an INSERT are not marked.
        explicit Placing(PostProcessor& pp) : pp(pp) { pp.placing = true; }
        ~Placing() { pp.placing = false; }
        PostProcessor& pp;
    } placing(pp);
    Expand(BlockInsert{data, sign}, Layer(), attributes.getColor(), Placement{}, nesting);
}

DxfReader::Placement DxfReader::Placement::Then(const Placement& o) const
{
    // Applies this placement first and o second, where x' = a*x + b*y + e, y' = c*x + d*y + f and
    // z' = zs*z + zt. With e = 5 here, and o scaling x by 2 and shifting it by 1, the combined
    // shift is 2*5 + 1 = 11.
    return {o.a * a + o.b * c,        o.a * b + o.b * d,        o.c * a + o.d * c, o.c * b + o.d * d,
            o.a * e + o.b * f + o.e, o.c * e + o.d * f + o.f, o.zs * zs,         o.zs * zt + o.zt};
}

std::int64_t DxfReader::PlacementCost(const DL_InsertData& d, std::vector<std::string>& nesting) const
{
    // One more than the budget, so a cost at the cap fails the check in addInsert even when
    // nothing has been placed yet.
    constexpr std::int64_t kCap = kMaxPlacedSegments + 1;
    const auto found = blocks_.find(d.name);
    // The same conditions under which Expand places nothing; the two must agree, and the depth
    // test also bounds this recursion.
    if (found == blocks_.end() || nesting.size() >= kMaxBlockNesting ||
        std::find(nesting.begin(), nesting.end(), d.name) != nesting.end())
        return 1;
    // The sum stops at the cap, so that no more is visited than the budget allows.
    const BlockDefinition& block = found->second;
    // The 1 stands for the cell's own loop and keeps the divisor below from being zero for an
    // empty block.
    std::int64_t perCell = 1 + OwnCost(block);
    nesting.push_back(d.name);
    for (const BlockEntity& entity : block.entities) {
        if (perCell >= kCap)
            break;
        if (const auto* insert = std::get_if<BlockInsert>(&entity.shape))
            perCell += PlacementCost(insert->data, nesting);
    }
    nesting.pop_back();
    // Multiplied in 64 bits, which holds the product of any two int values; a row or column count
    // of 0 means one, as in Expand.
    const std::int64_t cells = std::int64_t{std::max(1, d.rows)} * std::max(1, d.cols);
    // Tests by division before multiplying, so the product cannot overflow. At 4 for each cell,
    // 250000 cells cost 1000000 and fit, while 250001 give the cap.
    return cells >= kCap / perCell + 1 ? kCap : std::min(kCap, cells * perCell);
}

std::int64_t DxfReader::OwnCost(const BlockDefinition& block) const
{
    // A negative value means not yet computed. The stored cost leaves out nested INSERTs, which
    // PlacementCost adds.
    if (block.ownCost >= 0)
        return block.ownCost;
    std::int64_t cost = 0;
    // The lines and arcs of each layer, by their ends; layer "0" is the INSERT's.
    std::map<std::string, std::vector<std::array<double, 4>>> spans;
    for (const BlockEntity& entity : block.entities) {
        // A polyline places a segment for each vertex after its first (and the closing one).
        if (const auto* polyline = std::get_if<BlockPolyline>(&entity.shape)) {
            // An open polyline of 5 vertices costs 3 + 4 = 7, a closed one 3 + 5 = 8; the minimum
            // of 1 covers one without vertices.
            cost += kMovesPerContour +
                    std::max<std::int64_t>(1, static_cast<std::int64_t>(polyline->vertices.size()) -
                                                  !polyline->closed);
        } else if (std::holds_alternative<PointRecord>(entity.shape)) {
            ++cost;
        } else if (std::holds_alternative<CircleRecord>(entity.shape)) {
            cost += 1 + kMovesPerContour;
        } else if (const auto* l = std::get_if<LineRecord>(&entity.shape)) {
            ++cost;
            // Kept by layer, because only ends on the same layer are joined.
            spans[entity.layer].push_back({l->x1, l->y1, l->x2, l->y2});
        } else if (const auto* arc = std::get_if<ArcRecord>(&entity.shape)) {
            ++cost;
            const double a1 = arc->angle1 * kDegToRad;
            const double a2 = arc->angle2 * kDegToRad;
            // An arc is stored by its angles, so its ends are computed here to be matched with the
            // ends of lines.
            spans[entity.layer].push_back(
                {arc->cx + arc->radius * std::cos(a1), arc->cy + arc->radius * std::sin(a1),
                 arc->cx + arc->radius * std::cos(a2), arc->cy + arc->radius * std::sin(a2)});
        }
    }
    // Four lines forming a square cost 4 + 3 = 7, while four lines that do not touch cost 4 + 12 =
    // 16.
    for (const auto& [layer, ends] : spans)
        cost += kMovesPerContour * JoinedContours(ends, pp.JoinTolerance());
    block.ownCost = cost;
    return cost;
}

void DxfReader::Expand(const BlockInsert& insert, const std::string& layer, int colour, const Placement& outer,
                       std::vector<std::string>& nesting)
{
    const DL_InsertData& d = insert.data;
    const auto found = blocks_.find(d.name);
    if (found == blocks_.end()) {
        ++report_.ignored["INSERT of the undefined block \"" + DecodeText(d.name).text + "\""];
        return;
    }
    if (nesting.size() >= kMaxBlockNesting || std::find(nesting.begin(), nesting.end(), d.name) != nesting.end()) {
        ++report_.blockNesting;
        LogMessage(kLogImportVerbose, "DXF: INSERT of block %s nested too deep or in a cycle refused",
                   DecodeText(d.name).text.c_str());
        return;
    }
    // Counts a reference once whatever the size of its array, but a nested one again each time the
    // block around it is placed.
    ++report_.entities["INSERT"];
    const BlockDefinition& block = found->second;
    const double cosA = std::cos(d.angle * kDegToRad);
    const double sinA = std::sin(d.angle * kDegToRad);
    const int s = insert.sign;
    // The names of the blocks now being expanded, outermost first; finding a name here again is
    // what marks a cycle.
    nesting.push_back(d.name);
    for (int row = 0; row < std::max(1, d.rows); ++row) {
        for (int col = 0; col < std::max(1, d.cols); ++col) {
            // Base point to the origin, scaled, shifted within the array, turned, moved to the
            // insertion point; the array spacing is not scaled.
            const double ox = col * d.colSp - d.sx * block.baseX;
            const double oy = row * d.rowSp - d.sy * block.baseY;
            // The sign touches only the terms that give x, the insertion point's included: the
            // same mirror that addArc and addCircle apply.
            const Placement local{s * cosA * d.sx,
                                  -s * sinA * d.sy,
                                  sinA * d.sx,
                                  cosA * d.sy,
                                  s * (cosA * ox - sinA * oy + d.ipx),
                                  sinA * ox + cosA * oy + d.ipy,
                                  d.sz,
                                  d.ipz - d.sz * block.baseZ};
            // The block's own placement comes first and the enclosing one second; the reverse
            // would turn and scale about the wrong origin.
            const Placement p = local.Then(outer);
            for (const BlockEntity& entity : block.entities)
                if (!Emit(entity, layer, colour, p, nesting)) {
                    // The name must come off on this way out too, so that nesting is balanced for
                    // the callers.
                    nesting.pop_back();
                    return;
                }
        }
    }
    nesting.pop_back();
}

// Returns false only when reading has to stop. An entity refused for its shape is counted and
// returns true, so the rest of the block is still placed.
bool DxfReader::Emit(const BlockEntity& entity, const std::string& insertLayer, int insertColour,
                     const Placement& p, std::vector<std::string>& nesting)
{
    if (!report_.readError.empty())
        return false;
    // Entities on layer 0 and of colour BYBLOCK take the INSERT's.
    const std::string& layer = entity.layer == "0" ? insertLayer : entity.layer;
    const int colour = entity.colour == 0 ? insertColour : entity.colour;
    const auto x = [&p](double px, double py) { return p.a * px + p.b * py + p.e; };
    const auto y = [&p](double px, double py) { return p.c * px + p.d * py + p.f; };
    const auto z = [&p](double pz) { return p.zs * pz + p.zt; };
    // Arcs stay arcs only under a turn, a mirror and one scale for both axes.
    const double colX = p.a * p.a + p.c * p.c;
    // colX and colY are the squared lengths of the placed unit axes. Scales 2 and 2 give 4 and 4
    // under any turn and pass; scales 2 and 1 give 4 and 1 and do not. The second test asks that
    // the axes stay at right angles.
    const double colY = p.b * p.b + p.d * p.d;
    // Relative to the scale itself, so that very small and very large blocks are judged alike.
    const double tolerance = 1e-9 * (colX + colY);
    const bool similar = std::fabs(colX - colY) <= tolerance && std::fabs(p.a * p.b + p.c * p.d) <= tolerance;
    // Negative when the placement mirrors. Its size is the factor for areas, so the root gives the
    // factor for a radius: scales of 3 give 9 and then 3.
    const double det = p.a * p.d - p.b * p.c;
    const double scale = std::sqrt(std::fabs(det));
    // The direction in which the block's x axis ends up.
    const double turn = std::atan2(p.c, p.a) * kRadToDeg;

    if (const auto* point = std::get_if<PointRecord>(&entity.shape)) {
        pp.AddPoint({x(point->x, point->y), y(point->x, point->y), z(point->z)}, layer, colour);
    } else if (const auto* l = std::get_if<LineRecord>(&entity.shape)) {
        // A line stays a line under any placement, so it needs no test for even scaling.
        pp.AddLine({x(l->x1, l->y1), y(l->x1, l->y1), z(l->z1), x(l->x2, l->y2), y(l->x2, l->y2), z(l->z2)}, layer);
    } else if (const auto* arc = std::get_if<ArcRecord>(&entity.shape)) {
        if (!similar) {
            ++report_.ellipses;
            pp.PPclose();
            return true;
        }
        // A mirror turns the arc's direction round: it runs from the image of its end.
        const double a1 = det < 0 ? turn - arc->angle2 : turn + arc->angle1;
        const double a2 = det < 0 ? turn - arc->angle1 : turn + arc->angle2;
        pp.AddArc({x(arc->cx, arc->cy), y(arc->cx, arc->cy), z(arc->cz), arc->radius * scale, Degrees360(a1),
                   Degrees360(a2)},
                  layer, false);
    } else if (const auto* circle = std::get_if<CircleRecord>(&entity.shape)) {
        if (!similar) {
            ++report_.ellipses;
            pp.PPclose();
            return true;
        }
        pp.AddCircle({x(circle->cx, circle->cy), y(circle->cx, circle->cy), z(circle->cz), circle->radius * scale},
                     layer);
    } else if (const auto* polyline = std::get_if<BlockPolyline>(&entity.shape)) {
        // Straight polylines survive uneven scaling; only one with a real bulge would turn into
        // elliptic arcs and is refused.
        const bool bulges = std::any_of(polyline->vertices.begin(), polyline->vertices.end(),
                                        [](const VertexRecord& v) { return std::fabs(v.bulge) > kBulgeEpsilon; });
        if (!similar && bulges) {
            ++report_.ellipses;
            pp.PPclose();
            return true;
        }
        pp.GCaddPolyline(layer, polyline->closed, colour);
        for (const VertexRecord& v : polyline->vertices)
            pp.AddVertex({x(v.x, v.y), y(v.x, v.y), z(v.z), det < 0 ? -v.bulge : v.bulge});
        // Ends the polyline, so that the next entity or the next cell of the array does not
        // continue it.
        pp.PPclose();
    } else if (const auto* insert = std::get_if<BlockInsert>(&entity.shape)) {
        // Passes the resolved layer and colour on, so an entity on layer 0 several blocks deep
        // still gets those of the outermost INSERT that sets them.
        Expand(*insert, layer, colour, p, nesting);
    }
    // Expand returns nothing, so an error within a nested block travels up through readError and
    // stops the loops of each level.
    return report_.readError.empty();
}

// Complements the check in addInsert, which counts segments once: here a contour of 4 segments cut
// in 5 passes counts (4 + 3) * 5 = 35.
std::string DxfReader::PlacedProgramFault() const
{
    // Each placed contour's segments and moves, times the passes its depth and its ramp take; the
    // sum stops past the budget.
    std::int64_t lines = 0;
    for (std::size_t i = 0; i < pp.layers.size() && lines <= kMaxPlacedSegments; ++i) {
        const std::vector<tSegment>& segments = pp.layers[i].segments;
        // Contours without the placed mark are left out, so geometry drawn directly never uses up
        // this budget.
        for (std::size_t k = 0; k < segments.size() && lines <= kMaxPlacedSegments; ++k)
            if (segments[k].placed)
                lines += (static_cast<std::int64_t>(segments[k].elements.size()) + kMovesPerContour) *
                         pp.PlannedPasses(static_cast<int>(i), static_cast<int>(k));
    }
    if (lines <= kMaxPlacedSegments)
        return {};
    return FormatTranslated("The block references of the DXF file place more than %lld segments, their depth "
                            "passes counted",
                            static_cast<long long>(kMaxPlacedSegments));
}

} // namespace talvex
