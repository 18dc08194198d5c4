/*
 * Reads a Gerber file into pads and writes a G-code program that dispenses a grid of dots on each
 * of them. The nested Reader walks the text block by block and fills the apertures, the flashes
 * and the boxes of draws and regions; JoinDrawAreas then merges touching boxes into further pads.
 * Load must succeed before ConvertWithDefaults writes anything. The settings hold heights above
 * the board until ApplyPcbHeight raises them, which has to happen once before MakeProgram builds
 * the text. Coordinates and sizes are kept in millimetres from the moment they are read.
 */
#include "importers/gerber/Gerber_RS274X.h"

#include "core/Logging.h"
#include "importers/post/GCodeNumber.h"
#include "importers/post/PostProcessor.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <unordered_map>

namespace talvex {
namespace {

constexpr double kPadJoinTolerance = 0.01; // draws this close become one pad
constexpr double kSizeTolerance = 0.05;    // a pad takes an aperture this close in size
constexpr double kMaxCoordinate = 1e7;     // mm
constexpr double kMaxApertureSize = 1e4;   // mm
constexpr std::int64_t kMaxDotsPerPad = 100000;
constexpr int kMaxDigits = 9;

bool GerberStartsWith(std::string_view text, std::string_view head)
{
    return text.substr(0, head.size()) == head;
}

// The digits at the front of text, taken off it; false when there are none or too many.
bool TakeGerberUnsigned(std::string_view& text, std::int64_t& value, int maxDigits = 18)
{
    // On failure text is left untouched, which lets Number try again with a decimal point, but
    // value may already hold the leading digits. The default limit of 18 digits keeps the result
    // below 10^18, so the multiplication cannot overflow 64 bits.
    std::size_t k = 0;
    value = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
        if (static_cast<int>(k) >= maxDigits)
            return false;
        value = value * 10 + (text[k] - '0');
        ++k;
    }
    text.remove_prefix(k);
    return k > 0;
}

// A decimal number with optional sign and point ("0.35", "-1.5", ".8").
bool TakeGerberDecimal(std::string_view& text, double& value)
{
    std::size_t k = 0;
    if (k < text.size() && (text[k] == '-' || text[k] == '+'))
        ++k;
    bool digits = false;
    bool point = false;
    // A second point ends the number: "1.2.3" yields 1.2 and leaves ".3" in the text for the
    // caller.
    while (k < text.size() && ((text[k] >= '0' && text[k] <= '9') || (text[k] == '.' && !point))) {
        point |= text[k] == '.';
        digits |= text[k] != '.';
        ++k;
    }
    // A lone sign or point is no number. The length limit bounds what is copied for the
    // conversion.
    if (!digits || k > 40)
        return false;
    value = std::strtod(std::string(text.substr(0, k)).c_str(), nullptr);
    text.remove_prefix(k);
    return std::isfinite(value);
}

std::string GerberInt(std::int64_t v)
{
    return std::to_string(v);
}

std::string GerberMm(double v)
{
    // Three decimals, so positions in the program are rounded to a thousandth of a millimetre.
    return FormatGCodeFixed(v, 3);
}

} // namespace

// The reading state of one file.
class Gerber_RS274X::Reader {
public:
    explicit Reader(Gerber_RS274X& g) : g_(g) {}

    // Splits the text into extended blocks between two percent signs and data blocks that end at
    // an asterisk. Both are cleaned of blanks and line ends first, so a block may run over several
    // lines. The first Fail stops the reading and leaves its reason in error; blocks that are
    // merely not understood are counted in skips and passed over.
    bool Read(std::string_view text)
    {
        std::size_t i = 0;
        const std::size_t n = text.size();
        while (true) {
            while (i < n && (text[i] == '\r' || text[i] == '\n' || text[i] == ' ' || text[i] == '\t'))
                ++i;
            if (i >= n)
                break;
            if (text[i] == '%') {
                const std::size_t close = text.find('%', i + 1);
                if (close == std::string_view::npos)
                    return Fail("an extended block (%...%) never closes");
                std::string block = Clean(text.substr(i + 1, close - i - 1));
                i = close + 1;
                const std::size_t star = block.find('*');
                if (star == std::string::npos) {
                    // An empty pair of percent signs is harmless and passed over; one with content
                    // but no asterisk is refused.
                    if (block.empty())
                        continue;
                    return Fail("the extended block %" + block + "% holds no \"*\"");
                }
                // Only the first word of an extended block says what it is.
                if (!Extended(std::string_view(block).substr(0, star)))
                    return false;
            } else {
                const std::size_t star = text.find('*', i);
                if (star == std::string_view::npos) {
                    // Text after the last block without its "*": not a block.
                    ++g_.skips.ignoredBlocks;
                    break;
                }
                const std::string block = Clean(text.substr(i, star - i));
                i = star + 1;
                if (!Data(block))
                    return false;
            }
        }
        return true;
    }

    std::string error;

private:
    // Line ends and blanks inside a block do not count.
    static std::string Clean(std::string_view block)
    {
        std::string s;
        s.reserve(block.size());
        for (char c : block)
            if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
                s += c;
        return s;
    }
    bool Fail(const std::string& reason)
    {
        error = reason;
        return false;
    }

    // Units, coordinate format and aperture definitions change how later blocks are read, so a
    // fault in them stops the import. Other extended blocks, such as macro bodies, are only
    // counted.
    bool Extended(std::string_view word)
    {
        if (GerberStartsWith(word, "FS"))
            return Format(word);
        if (GerberStartsWith(word, "MO")) {
            // The factor is applied as each number is read. A change of unit therefore affects
            // only the numbers after it, and stored values need no conversion.
            if (word == "MOMM")
                unitFactor_ = 1.0;
            else if (word == "MOIN")
                unitFactor_ = 25.4;
            else
                return Fail("unknown unit in " + std::string(word));
            g_.inches = unitFactor_ != 1.0;
            return true;
        }
        if (GerberStartsWith(word, "AD"))
            return Aperture(word);
        ++g_.skips.ignoredBlocks;
        return true;
    }

    // FS, L or T, A or I, then X and Y with their integer and decimal digits.
    bool Format(std::string_view word)
    {
        // For "FSLAX24Y24" the loop collects 2, 4, 2, 4: two integer and four decimal digits on
        // each axis. A missing L or A is accepted and read as if it were there. X has to come
        // before Y, and each count is a single digit.
        const std::string text(word);
        std::string_view w = word.substr(2);
        if (!w.empty() && w[0] == 'T')
            return Fail("coordinates with trailing zeros omitted are not supported: " + text);
        if (!w.empty() && w[0] == 'L')
            w.remove_prefix(1);
        if (!w.empty() && w[0] == 'I')
            return Fail("incremental coordinates are not supported: " + text);
        if (!w.empty() && w[0] == 'A')
            w.remove_prefix(1);
        int digits[4] = {};
        for (int axis = 0; axis < 2; ++axis) {
            const char letter = axis == 0 ? 'X' : 'Y';
            while (!w.empty() && w[0] != letter && w[0] >= 'A' && w[0] <= 'Z' && w[0] != 'X' && w[0] != 'Y') {
                // N, G, D or M fields of old formats: their digits carry nothing for us.
                w.remove_prefix(1);
                while (!w.empty() && w[0] >= '0' && w[0] <= '9')
                    w.remove_prefix(1);
            }
            if (w.size() < 3 || w[0] != letter || w[1] < '0' || w[1] > '9' || w[2] < '0' || w[2] > '9')
                return Fail("a format (FS) this reader cannot follow: " + text);
            digits[2 * axis] = w[1] - '0';
            digits[2 * axis + 1] = w[2] - '0';
            w.remove_prefix(3);
        }
        if (digits[0] + digits[1] > 2 * kMaxDigits || digits[2] + digits[3] > 2 * kMaxDigits)
            return Fail("too many digits in " + text);
        // Stored only once the whole block is accepted, so a refused format leaves the earlier one
        // in place.
        xInt_ = digits[0];
        xDec_ = digits[1];
        yInt_ = digits[2];
        yDec_ = digits[3];
        return true;
    }

    // ADD<code><template>[,<parameters>]: C with a diameter, R with X and Y sizes; any other
    // template (a macro, O, P) defines its code without a size.
    bool Aperture(std::string_view word)
    {
        // "ADD10C,0.05" gives code 10, template C and diameter 0.05; in inches that is stored as
        // 1.27 mm for both sizes. Anything behind the sizes, such as a hole, is not looked at.
        const std::string text(word);
        std::string_view w = word.substr(2);
        std::int64_t code = 0;
        if (w.empty() || w[0] != 'D')
            return Fail("bad aperture definition " + text);
        w.remove_prefix(1);
        // Codes below 10 are refused because D01 to D03 are the drawing operations, and Data tells
        // the two apart by this limit.
        if (!TakeGerberUnsigned(w, code, 9) || code < 10)
            return Fail("bad aperture code in " + text);
        GerberAperture a;
        a.code = static_cast<std::int32_t>(code);
        const std::size_t comma = w.find(',');
        const std::string_view name = w.substr(0, comma);
        std::string_view params = comma == std::string_view::npos ? std::string_view() : w.substr(comma + 1);
        if (name == "C" || name == "R") {
            double sx = 0.0;
            double sy = 0.0;
            if (!TakeGerberDecimal(params, sx))
                return Fail("bad aperture size in " + text);
            if (name == "R") {
                if (params.empty() || params[0] != 'X')
                    return Fail("bad aperture size in " + text);
                params.remove_prefix(1);
                if (!TakeGerberDecimal(params, sy))
                    return Fail("bad aperture size in " + text);
            } else {
                sy = sx;
            }
            sx *= unitFactor_;
            sy *= unitFactor_;
            if (!(sx >= 0.0 && sx <= kMaxApertureSize && sy >= 0.0 && sy <= kMaxApertureSize))
                return Fail("aperture size out of range in " + text);
            a.shape = name[0];
            a.sizeX = sx;
            a.sizeY = sy;
        } else {
            // An unsized aperture can still be selected, but Current gives null for it, so its
            // flashes and draws are counted as skipped instead of producing pads of a guessed
            // size.
            a.shape = 'M';
            a.sized = false;
        }
        // Entries are only appended while reading, even when a code is defined twice. Flashes
        // refer to apertures by index, so existing flashes keep the definition they were made
        // with.
        g_.apertures.push_back(a);
        return true;
    }

    // Peels G codes off the front until the real block is left. "G01X100Y200D01" turns arcs off
    // and goes on as "X100Y200D01", and "G54D10" goes on as "D10". The codes that return here drop
    // whatever follows them in the same block.
    bool Data(std::string_view w)
    {
        // G prefixes: modes, and those that only stand in front of the real block.
        while (!w.empty() && w[0] == 'G') {
            std::string_view rest = w.substr(1);
            std::int64_t g = 0;
            if (!TakeGerberUnsigned(rest, g, 3)) {
                ++g_.skips.ignoredBlocks;
                return true;
            }
            switch (g) {
            case 54:
            case 55:
                break;
            case 1:
                circular_ = false;
                break;
            case 2:
            case 3:
                circular_ = true;
                break;
            case 70:
            case 71:
                // The older way to set the unit; it changes the same factor as the MO block, so
                // the last one read counts.
                unitFactor_ = g == 70 ? 25.4 : 1.0;
                g_.inches = g == 70;
                return true;
            case 36:
                region_ = true;
                regionBox_ = {};
                regionPoints_ = 0;
                return true;
            case 37:
                EndRegion();
                return true;
            case 91:
                return Fail("incremental coordinates (G91) are not supported");
            default:
                // Comments (G04), quadrant modes (G74, G75), absolute (G90).
                ++g_.skips.ignoredBlocks;
                return true;
            }
            w = rest;
        }
        if (w.empty())
            return true;
        // M codes are passed over without counting, and reading goes on to the end of the text.
        if (w[0] == 'M')
            return true;
        if (w[0] == 'D') {
            std::string_view rest = w.substr(1);
            std::int64_t d = 0;
            if (!TakeGerberUnsigned(rest, d, 9)) {
                ++g_.skips.ignoredBlocks;
                return true;
            }
            // A D code without coordinates acts at the current position: D01 and D03 both place a
            // pad there, and codes from 10 on select an aperture. It leaves lastD_ alone, so it
            // does not change the operation that later coordinate blocks inherit.
            if (d == 1 || d == 3) {
                Flash();
            } else if (d >= 10) {
                SelectAperture(static_cast<std::int32_t>(d));
            }
            return true;
        }
        if (w[0] == 'X' || w[0] == 'Y' || w[0] == 'I' || w[0] == 'J')
            return Coordinates(w);
        ++g_.skips.ignoredBlocks;
        return true;
    }

    void SelectAperture(std::int32_t code)
    {
        // Searched from the end so that the latest definition of a code wins. An unknown code is
        // counted and leaves the selection as it was.
        for (std::size_t k = g_.apertures.size(); k-- > 0;) {
            if (g_.apertures[k].code == code) {
                aperture_ = static_cast<int>(k);
                return;
            }
        }
        ++g_.skips.unknownApertures;
    }

    // Null when nothing is selected or the aperture has no size; callers count that as a skip. The
    // pointer goes into the apertures vector, so do not keep it beyond the current block: a later
    // definition may move the elements.
    const GerberAperture* Current() const
    {
        if (aperture_ < 0 || !g_.apertures[static_cast<std::size_t>(aperture_)].sized)
            return nullptr;
        return &g_.apertures[static_cast<std::size_t>(aperture_)];
    }

    // Places a pad at x_ and y_, so a caller with new coordinates has to store them first.
    // flashCount goes up together with the flash, because MakeProgram checks the dot limit only
    // for apertures that are used.
    void Flash()
    {
        if (!Current()) {
            ++g_.skips.unsizedFlashes;
            return;
        }
        g_.flashes.push_back({x_, y_, aperture_});
        ++g_.apertures[static_cast<std::size_t>(aperture_)].flashCount;
        ++g_.flashedPads;
    }

    // A coordinate in file units: a point inside the digits is taken as written, otherwise the
    // last `dec` digits are decimals (leading zeros omitted).
    bool Number(std::string_view& w, int dec, double& mm, char letter)
    {
        // With four decimals and inches, "12500" is 1.25 inches and becomes 31.75 mm, while "1.25"
        // gives the same through its point. The sign is taken off first, so both ways see bare
        // digits and a second sign is refused.
        bool negative = false;
        if (!w.empty() && (w[0] == '-' || w[0] == '+')) {
            negative = w[0] == '-';
            w.remove_prefix(1);
        }
        double value = 0.0;
        std::string_view probe = w;
        std::int64_t digits = 0;
        const std::size_t before = probe.size();
        // No digits are acceptable only if a point follows, as in ".5".
        if (!TakeGerberUnsigned(probe, digits, 18) && (probe.empty() || probe[0] != '.'))
            return Fail(std::string("a coordinate ") + letter + " without a number");
        if (!probe.empty() && probe[0] == '.') {
            if (!TakeGerberDecimal(w, value))
                return Fail(std::string("a bad coordinate ") + letter);
        } else {
            value = static_cast<double>(digits) / std::pow(10.0, dec);
            w.remove_prefix(before - probe.size());
        }
        mm = (negative ? -value : value) * unitFactor_;
        // The negated comparison also catches NaN. The limit keeps the later sums and grid
        // arithmetic in a sensible range.
        if (!(std::fabs(mm) <= kMaxCoordinate))
            return Fail(std::string("a coordinate ") + letter + " out of range");
        return true;
    }

    bool Coordinates(std::string_view w)
    {
        double x = x_;
        double y = y_;
        std::int64_t d = lastD_;
        while (!w.empty()) {
            const char letter = w[0];
            w.remove_prefix(1);
            double value = 0.0;
            if (letter == 'X' || letter == 'Y' || letter == 'I' || letter == 'J') {
                const int dec = letter == 'X' || letter == 'I' ? xDec_ : yDec_;
                if (!Number(w, dec, value, letter))
                    return false;
                if (letter == 'X')
                    x = value;
                else if (letter == 'Y')
                    y = value;
            } else if (letter == 'D') {
                if (!TakeGerberUnsigned(w, d, 9))
                    return Fail("a D code without a number");
            } else {
                return Fail("an unknown word " + std::string(1, letter) + " in a coordinate block");
            }
        }
        switch (d) {
        case 1:
            // Inside a region the outline counts and the aperture does not, so this test comes
            // before the one for arcs and an arc there contributes its end points.
            if (region_) {
                RegionPoint(x, y, true);
            } else if (circular_) {
                ++g_.skips.arcs;
            } else if (const GerberAperture* a = Current()) {
                // The box of the whole stroke, widened by half the aperture on each side. A stroke
                // from 0,0 to 2,0 with a 0.5 aperture covers X -0.25 to 2.25 and Y -0.25 to 0.25.
                // A slanted stroke takes its full bounding box.
                g_.drawAreas.push_back({std::min(x, x_) - a->sizeX / 2, std::max(x, x_) + a->sizeX / 2,
                                        std::min(y, y_) - a->sizeY / 2, std::max(y, y_) + a->sizeY / 2});
                ++g_.draws;
                g_.drawLength += std::hypot(x - x_, y - y_);
            } else {
                ++g_.skips.drawsWithoutSize;
            }
            break;
        case 2:
            if (region_)
                RegionPoint(x, y, false);
            break;
        case 3:
            // Flash reads x_ and y_, so the new position has to be in place before the call.
            x_ = x;
            y_ = y;
            Flash();
            break;
        default:
            // Also reached by a block without a D code before any operation was given, since
            // lastD_ starts at 0. Position and last operation stay unchanged.
            ++g_.skips.badDCodes;
            return true;
        }
        // Skipped draws and arcs move the position too, so the next stroke starts where the file
        // means it to.
        x_ = x;
        y_ = y;
        lastD_ = d;
        return true;
    }

    // A point of a region's outline; a draw (D01) also takes in the point it starts from, a
    // move (D02) starts a contour of its own.
    void RegionPoint(double x, double y, bool fromCurrent)
    {
        // The first point sets the box outright; growing it from its starting values could pull in
        // a place the outline never touches.
        if (regionPoints_ == 0)
            regionBox_ = {x, x, y, y};
        regionBox_.xMin = std::min(regionBox_.xMin, x);
        regionBox_.xMax = std::max(regionBox_.xMax, x);
        regionBox_.yMin = std::min(regionBox_.yMin, y);
        regionBox_.yMax = std::max(regionBox_.yMax, y);
        ++regionPoints_;
        // The recursion goes one level deep, since the inner call passes false.
        if (fromCurrent)
            RegionPoint(x_, y_, false);
    }
    // A region becomes one bounding box, even with several contours, and is joined later like a
    // draw. An end without a start or without points adds nothing.
    void EndRegion()
    {
        if (region_ && regionPoints_ > 0)
            g_.drawAreas.push_back(regionBox_);
        region_ = false;
        regionPoints_ = 0;
    }

    Gerber_RS274X& g_;
    // Inches until the file names a unit, in step with the value ParseText gives inches.
    double unitFactor_ = 25.4;
    double x_ = 0.0;
    double y_ = 0.0;
    int xInt_ = 0, xDec_ = 0, yInt_ = 0, yDec_ = 0;
    // An index into g_.apertures, not a D code; -1 until the first successful selection.
    int aperture_ = -1;
    std::int64_t lastD_ = 0;
    bool circular_ = false;
    bool region_ = false;
    GerberArea regionBox_;
    std::int64_t regionPoints_ = 0;
};

Gerber_RS274X::Gerber_RS274X(std::string name) : fileName(std::move(name)) {}

Gerber_RS274X::~Gerber_RS274X() = default;

// Returns 100 for a file with at least one aperture and one pad, otherwise 0. The reader passes
// over much it does not understand, so a foreign text may parse without an error; the test for
// pads is what turns it down. In that case error_ stays empty.
int Gerber_RS274X::Load()
{
    loaded = false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        error_ = "cannot open " + fileName;
        return 0;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error_ = "cannot read " + fileName;
        return 0;
    }
    if (!ParseText(text))
        return 0;
    loaded = !apertures.empty() && !flashes.empty();
    return loaded ? 100 : 0;
}

// Clears the results of an earlier run first, because the Reader appends straight into the
// members. After a failure they hold whatever was read up to the faulty block, with the draw areas
// not yet joined.
bool Gerber_RS274X::ParseText(std::string_view text)
{
    apertures.clear();
    flashes.clear();
    drawAreas.clear();
    flashedPads = draws = joinedPads = 0;
    drawLength = 0.0;
    skips = {};
    inches = true;
    error_.clear();
    Reader reader(*this);
    if (!reader.Read(text)) {
        error_ = "Gerber: " + reader.error;
        LogMessage(kLogImportVerbose, "%s", error_.c_str());
        return false;
    }
    JoinDrawAreas();
    LogMessage(kLogImportDebug, "Gerber: Import finished");
    return true;
}

// Each untaken area grows by the areas that touch it until nothing more joins; the result is then
// matched to an aperture by size and added as a flash at its centre. It must run after the whole
// file is read, as it needs all draws and all apertures.
void Gerber_RS274X::JoinDrawAreas()
{
    const std::size_t n = drawAreas.size();
    if (n == 0)
        return;
    // A join needs a corner of the other area inside this one (widened by the tolerance); the
    // corners go into a grid so that each search looks at the cells the area covers. Areas only
    // grow, so the areas one of them takes in are the same in any order of looking.
    double xMin = drawAreas[0].xMin, xMax = drawAreas[0].xMax, yMin = drawAreas[0].yMin,
           yMax = drawAreas[0].yMax;
    double meanSize = 0.0;
    for (const GerberArea& a : drawAreas) {
        xMin = std::min(xMin, a.xMin);
        xMax = std::max(xMax, a.xMax);
        yMin = std::min(yMin, a.yMin);
        yMax = std::max(yMax, a.yMax);
        meanSize += (a.xMax - a.xMin) + (a.yMax - a.yMin);
    }
    meanSize /= 2.0 * static_cast<double>(n);
    const double span = std::max(xMax - xMin, yMax - yMin);
    // The cell is about one mean area wide. The second term limits the grid to roughly 2048 cells
    // along the longer side, and the third prevents a division by zero when all areas are points.
    // With a span of 100 and a mean of 0.5, the cell is 0.5 and a side has about 200 cells.
    const double cell = std::max({meanSize, span / 2048.0, 1e-3});
    auto cellOf = [&](double v, double origin) {
        return static_cast<std::int64_t>(std::floor((v - origin) / cell));
    };
    auto key = [](std::int64_t cx, std::int64_t cy) {
        // The Y cell is cut to 32 bits before the merge; sign extension of a negative cell would
        // otherwise overwrite the X half. Cell -1 does occur, when the tolerance reaches below the
        // smallest coordinate.
        return (static_cast<std::uint64_t>(cx) << 32) ^ static_cast<std::uint32_t>(cy);
    };
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> grid;
    grid.reserve(n * 2);
    for (std::size_t k = 0; k < n; ++k) {
        const GerberArea& a = drawAreas[k];
        for (double cx : {a.xMin, a.xMax})
            for (double cy : {a.yMin, a.yMax}) {
                std::vector<std::uint32_t>& list = grid[key(cellOf(cx, xMin), cellOf(cy, yMin))];
                // Areas are entered in ascending order, so if k is in the list already it is the
                // last entry, and small areas with several corners in one cell are listed once.
                if (list.empty() || list.back() != k)
                    list.push_back(static_cast<std::uint32_t>(k));
            }
    }

    // Apertures by size, for the first one within the size tolerance.
    std::unordered_map<std::uint64_t, std::vector<int>> bySize;
    auto sizeKey = [&](std::int64_t sx, std::int64_t sy) { return key(sx, sy); };
    // Cells as wide as the tolerance: two sizes closer than that lie in the same or in
    // neighbouring cells, so looking one cell around is enough.
    auto sizeCell = [](double v) { return static_cast<std::int64_t>(std::floor(v / kSizeTolerance)); };
    for (std::size_t k = 0; k < apertures.size(); ++k)
        if (apertures[k].sized)
            bySize[sizeKey(sizeCell(apertures[k].sizeX), sizeCell(apertures[k].sizeY))].push_back(
                static_cast<int>(k));

    const double t = kPadJoinTolerance;
    std::vector<char> taken(n, 0);
    std::vector<GerberFlash> joined;
    for (std::size_t first = 0; first < n; ++first) {
        if (taken[first])
            continue;
        taken[first] = 1;
        GerberArea r = drawAreas[first];
        // Growing widens the range to search, so the passes repeat until one adds nothing. With
        // boxes 0 to 1, 0.9 to 2 and 1.9 to 3 on one line, the third joins only because the second
        // moved the edge to 2.
        for (bool grew = true; grew;) {
            grew = false;
            const std::int64_t x0 = cellOf(r.xMin - t, xMin), x1 = cellOf(r.xMax + t, xMin);
            const std::int64_t y0 = cellOf(r.yMin - t, yMin), y1 = cellOf(r.yMax + t, yMin);
            for (std::int64_t cx = x0; cx <= x1; ++cx) {
                for (std::int64_t cy = y0; cy <= y1; ++cy) {
                    const auto it = grid.find(key(cx, cy));
                    if (it == grid.end())
                        continue;
                    for (std::uint32_t k : it->second) {
                        if (taken[k])
                            continue;
                        const GerberArea& s = drawAreas[k];
                        // True in both axes means that some corner of s lies in r widened by the
                        // tolerance.
                        const bool inX = (s.xMin >= r.xMin - t && s.xMin <= r.xMax + t) ||
                                         (s.xMax >= r.xMin - t && s.xMax <= r.xMax + t);
                        const bool inY = (s.yMin >= r.yMin - t && s.yMin <= r.yMax + t) ||
                                         (s.yMax >= r.yMin - t && s.yMax <= r.yMax + t);
                        if (!inX || !inY)
                            continue;
                        taken[k] = 1;
                        r.xMin = std::min(r.xMin, s.xMin);
                        r.xMax = std::max(r.xMax, s.xMax);
                        r.yMin = std::min(r.yMin, s.yMin);
                        r.yMax = std::max(r.yMax, s.yMax);
                        grew = true;
                    }
                }
            }
        }
        // The tolerance is added on each side, so a merged area of 1.00 by 0.50 is looked up as
        // 1.02 by 0.52. An aperture of 1.00 by 0.50 still fits, being 0.02 off.
        const double sx = r.xMax - r.xMin + 2 * t;
        const double sy = r.yMax - r.yMin + 2 * t;
        int found = -1;
        const std::int64_t kx = sizeCell(sx), ky = sizeCell(sy);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = bySize.find(sizeKey(kx + dx, ky + dy));
                if (it == bySize.end())
                    continue;
                for (int k : it->second) {
                    const GerberAperture& a = apertures[static_cast<std::size_t>(k)];
                    // Of several fitting apertures the lowest index wins, whatever order the cells
                    // are visited in.
                    if (std::fabs(a.sizeX - sx) < kSizeTolerance &&
                        std::fabs(a.sizeY - sy) < kSizeTolerance && (found < 0 || k < found))
                        found = k;
                }
            }
        if (found < 0) {
            GerberAperture a;
            // No aperture fits, so one is made. With 12 apertures present it gets code 112; the
            // code only serves as a label, because reading is over and flashes use the index.
            a.code = static_cast<std::int32_t>(apertures.size()) + 100;
            a.shape = 'R';
            a.sizeX = sx;
            a.sizeY = sy;
            found = static_cast<int>(apertures.size());
            apertures.push_back(a);
            // Entered in the size table so that later pads of this size share the new aperture.
            bySize[sizeKey(kx, ky)].push_back(found);
        }
        ++apertures[static_cast<std::size_t>(found)].flashCount;
        joined.push_back({(r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2, found});
    }
    joinedPads = static_cast<std::int64_t>(joined.size());
    // Joined pads go behind the flashed ones, and the program visits them in that order.
    flashes.insert(flashes.end(), joined.begin(), joined.end());
    drawAreas.clear();
}

void Gerber_RS274X::SetDefaults()
{
    needleDiameter = 0.3;
    zDispense = 0.7 * needleDiameter;
    zTravel = 2.0;
    dotSize = 20;
    dotRetract = 0;
    approach = 100;
    retract = 0;
    pcbHeight = 1.6;
    dotSpeed = 3000;
}

// Adds in place, so a second call without setting the heights anew raises them again. The defaults
// go from 2.0 to 3.6 for travel and from 0.21 to 1.81 for dispensing.
void Gerber_RS274X::ApplyPcbHeight()
{
    zTravel += pcbHeight;
    zDispense += pcbHeight;
}

bool Gerber_RS274X::ConvertWithDefaults()
{
    // Replaces any settings made before, even if the file was not loaded. Resetting the heights
    // here is what makes repeated conversions add the board thickness only once.
    SetDefaults();
    if (!loaded)
        return false;
    ApplyPcbHeight();
    return WriteProgram();
}

bool Gerber_RS274X::Convert(wxWindow*)
{
    return ConvertWithDefaults();
}

ImporterFactory GerberImporterFactory()
{
    return [](const std::string& name) { return std::make_unique<Gerber_RS274X>(name); };
}

// directionOutput mirrors the last state written for #O3, so a line appears only on a change. A
// caller that writes #O3 itself has to keep the mirror in step.
void Gerber_RS274X::SetDirectionOutput(bool state, std::string& out)
{
    if (state == directionOutput)
        return;
    directionOutput = state;
    out += state ? "#O3=1" : "#O3=0";
    out += kProgramLineEnd;
}

void Gerber_RS274X::DotPattern(int index, std::string& out)
{
    if (index < 0 || index >= static_cast<int>(apertures.size()))
        return;
    const GerberAperture& a = apertures[static_cast<std::size_t>(index)];
    const double d = needleDiameter;
    const double p = 1.5 * d;
    const std::int64_t nx = std::max<std::int64_t>(1, static_cast<std::int64_t>((a.sizeX - d / 2) / p));
    const std::int64_t ny = std::max<std::int64_t>(1, static_cast<std::int64_t>((a.sizeY - d / 2) / p));
    auto line = [&out](const std::string& text) {
        out += text;
        out += kProgramLineEnd;
    };
    // The grid is centred on the pad.
    if (nx > 1 || ny > 1) {
        line("G0 X=X-" + GerberMm(static_cast<double>(nx - 1) / 2 * p) + " Y=Y-" +
             GerberMm(static_cast<double>(ny - 1) / 2 * p));
        // Remembers the X of the first column, to which each further row returns. A pad with a
        // single dot needs neither the shift nor the variable.
        line("#10=X");
    }
    const std::string zDown = "G1 Z" + GerberMm(zDispense) + " F5000";
    const std::string zUp = "G0 Z" + GerberMm(zTravel);
    // Counts down from a positive position and up otherwise, so A swings around zero instead of
    // growing with the number of dots. From 0 with a dot size of 20 and no retract it runs 20, 0,
    // 20. The direction of the dispenser is set through #O3, not by the sign of this step.
    auto step = [this](std::int32_t amount) {
        if (aPosition <= 0)
            aPosition += amount;
        else
            aPosition -= amount;
    };
    for (std::int64_t row = 0; row < ny; ++row) {
        if (row > 0)
            line("G0 X=#10 Y=Y+" + GerberMm(p));
        for (std::int64_t c = 0; c < nx; ++c) {
            if (c > 0)
                line("G0 X=X+" + GerberMm(p));
            line(zDown);
            SetDirectionOutput(true, out);
            step(dotSize);
            line("G1 A" + GerberInt(aPosition) + " F" + GerberInt(dotSpeed));
            // Without a retract #O3 stays at 1, so the following dots need no direction line
            // either.
            if (dotRetract != 0) {
                SetDirectionOutput(false, out);
                step(dotRetract);
                line("G1 A" + GerberInt(aPosition) + " F" + GerberInt(dotSpeed));
            }
            line(zUp);
        }
    }
}

// Builds the whole program in memory. Whenever it returns false, out is empty and error_ holds the
// reason.
bool Gerber_RS274X::MakeProgram(std::string& out)
{
    out.clear();
    error_.clear();
    try {
        if (!(needleDiameter > 0.0) || !std::isfinite(needleDiameter)) {
            error_ = "Gerber: the needle diameter must be above 0";
            return false;
        }
        // F0 would make a program the interpreter refuses.
        if (dotSpeed <= 0) {
            error_ = "Gerber: the \"Dot Speed\" must be above 0";
            return false;
        }
        for (const GerberAperture& a : apertures) {
            // Must use the same formula as DotPattern. It is worked out in double so that an
            // absurdly large count is refused here, before DotPattern converts it to an integer.
            // With a 0.3 needle, a pad of 100 by 100 needs 221 by 221 dots and passes; 160 by 160
            // needs 355 by 355, which is 126025, and is refused.
            const double p = 1.5 * needleDiameter;
            const double nx = std::max(1.0, std::trunc((a.sizeX - needleDiameter / 2) / p));
            const double ny = std::max(1.0, std::trunc((a.sizeY - needleDiameter / 2) / p));
            if (a.flashCount > 0 && !(nx * ny <= static_cast<double>(kMaxDotsPerPad))) {
                error_ = "Gerber: a pad of aperture D" + std::to_string(a.code) + " would need more than " +
                         std::to_string(kMaxDotsPerPad) + " dots with this needle";
                return false;
            }
        }
        auto line = [&out](std::string_view text) {
            out += text;
            out += kProgramLineEnd;
        };
        line("(Gerberfile Importfilter for Talvex)");
        line("(Written by the Talvex Gerber import)");
        line("(Pasten-Dispenser)");
        line("%");
        line("G54");
        line("G0Z20");
        line("M6 T01");
        line("G79 (Werkzeuglaenge vermessen)");
        line("G43");
        line("#O3=1 (Dispenser Richtung)");
        // Matches the line just written. Left at the value of an earlier run, it could make
        // SetDirectionOutput write or omit the wrong lines.
        directionOutput = true;
        line("#O8=1 (Druckluft)");
        aPosition = 0;
        // Out and back by the same amount, 50 each way for an approach of 100, so aPosition needs
        // no change for these two moves.
        line("G0 A=A+" + GerberInt(approach / 2));
        line("G0 A=A-" + GerberInt(approach / 2));
        aPosition += dotRetract;
        line("G0 A=A-" + GerberInt(aPosition));
        line("M01 (Warten auf Benutzer, Kanüle putzen)");
        // The needle goes to travel height before the first move in X and Y.
        line("G0 Z" + GerberMm(zTravel));
        for (const GerberFlash& f : flashes) {
            line("G0 X" + GerberMm(f.x) + " Y" + GerberMm(f.y));
            DotPattern(f.aperture, out);
        }
        line("#O8=0 (Druckluft aus)");
        line("G0 Z50");
        line("#O3=0 (Dispenser rückwärts)");
        // Two moves of half the retract, each chosen by the sign of the position at that time.
        // From 20 with a retract of 10 they go to 15 and then 10; from 0 they go to 5 and back to
        // 0.
        for (int k = 0; k < 2; ++k) {
            if (aPosition <= 0)
                aPosition += retract / 2;
            else
                aPosition -= retract / 2;
            line("G0 A" + GerberInt(aPosition));
        }
        line("");
        line("M30");
        line("");
    } catch (const GCodeWordError& e) {
        error_ = std::string("Gerber: ") + e.what();
        out.clear();
        return false;
    }
    return true;
}

bool Gerber_RS274X::WriteProgram()
{
    std::string program;
    if (!MakeProgram(program)) {
        LogMessage(kLogAlways | 3, "%s", error_.c_str());
        return false;
    }
    const std::string output = fileName + ".nc";
    // Cleared first so that a value left by some earlier call is not reported as the cause.
    errno = 0;
    if (!WriteFileAtomically(output, program)) {
        // Saved at once, since building the message may change errno.
        const int e = errno;
        error_ =
            "Gerber: cannot write " + output + (e ? std::string(": ") + std::strerror(e) : std::string());
        LogMessage(kLogAlways | 3, "%s", error_.c_str());
        return false;
    }
    // From here on fileName names the program instead of the Gerber file; after a failure it still
    // names the source.
    fileName = output;
    return true;
}

} // namespace talvex
