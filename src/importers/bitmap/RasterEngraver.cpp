/*
 * Turns an RGB picture into a G-code program that engraves it line by line. Convert checks the
 * job, plans a pixel grid, resamples the picture to it in grey and walks the grid with ScanLines
 * or ScanDiagonal, which hand their pixels to AddPixel. Moves pass through three shared states:
 * nextMove_ is being built, pendingMove_ may still grow, and writtenMove_ is what the program last
 * reached. EmitMove shifts them along and writes a line when a run ends, so a move appears in the
 * program one step after it was made. Errors are collected as text in error_, and the file is
 * written after the whole program has been built.
 */
#include "importers/bitmap/RasterEngraver.h"

#include "core/Logging.h"
#include "core/NumberText.h"
#include "core/Translate.h"
#include "importers/post/GCodeNumber.h"
#include "importers/post/PostProcessor.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <utility>

namespace talvex {
namespace {

namespace fs = std::filesystem;

constexpr double kSqrt2 = 1.4142135623730951;
// FormatFixed writes larger magnitudes as "OVFL".
constexpr double kLargestWord = 4294967295.0;

// A word of the program cannot be written.
class RasterWordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value as a message shows it, "." as the point in every locale.
std::string ValueText(double value)
{
    if (std::isnan(value))
        return "not a number";
    if (std::isinf(value))
        return value > 0 ? "infinite" : "-infinite";
    // The shortest form of a double that to_chars gives takes at most 24 characters, so 64 are
    // enough and the result code needs no check.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// NaN fails the comparison and infinity the second test, so a value that passes can serve as a
// divisor or an exponent.
bool AboveZero(double value)
{
    return value > 0 && std::isfinite(value);
}

// Asks the file system first, which also recognises links to one file. That fails when the program
// does not exist yet, so the normalised absolute paths are compared as text instead.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    const fs::path pa = fs::absolute(a, ec).lexically_normal();
    const fs::path pb = fs::absolute(b, ec).lexically_normal();
    return pa == pb;
}

// Source positions and weights that make each output pixel along one axis.
struct Taps {
    // The entries of output pixel o are those from begin[o] up to, but not including, begin[o +
    // 1]; the extra last element closes the range of the last pixel.
    std::vector<std::size_t> begin; // per output pixel, into index and weight; one more at the end
    std::vector<int> index;
    std::vector<double> weight;
};

// Catmull-Rom cubic.
double Cubic(double x)
{
    // With a = -0.5 the curve is 1 at 0 and 0 at 1 and 2, and it dips below zero between 1 and 2:
    // Cubic(1.5) is -0.0625. Results can therefore overshoot the grey range, and Resample limits
    // them.
    constexpr double a = -0.5;
    x = std::fabs(x);
    if (x <= 1)
        return ((a + 2) * x - (a + 3)) * x * x + 1;
    if (x < 2)
        return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a;
    return 0;
}

// Both sizes must be at least 1. Shrinking averages the covered source span, so no source pixel is
// skipped; enlarging or keeping the size interpolates between four neighbours. The weights of one
// output pixel add up to 1, which keeps an even grey unchanged.
Taps MakeTaps(int from, int to)
{
    Taps t;
    t.begin.reserve(static_cast<std::size_t>(to) + 1);
    const double scale = static_cast<double>(from) / to;
    for (int o = 0; o < to; ++o) {
        t.begin.push_back(t.index.size());
        if (to < from) {
            // Box average: the source span the output pixel covers, partial pixels by their share.
            const double lo = o * scale;
            const double hi = std::min((o + 1) * scale, static_cast<double>(from));
            // From 5 to 2 pixels the scale is 2.5: output 0 covers 0 to 2.5 and takes pixels 0, 1
            // and 2 with the weights 0.4, 0.4 and 0.2; output 1 takes pixels 2, 3 and 4 with 0.2,
            // 0.4 and 0.4.
            for (int i = static_cast<int>(lo); i < from && i < hi; ++i) {
                const double share = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
                if (share > 0) {
                    t.index.push_back(i);
                    t.weight.push_back(share / scale);
                }
            }
        } else {
            // Pixel centres lie at half positions, hence the two halves. From 2 to 4 pixels,
            // output 0 falls at 0.5 * 0.5 - 0.5 = -0.25, a quarter pixel before the first source
            // centre. At equal sizes the position is o itself and the picture passes through
            // unchanged.
            const double pos = (o + 0.5) * scale - 0.5;
            const double base = std::floor(pos);
            const double frac = pos - base;
            for (int k = -1; k <= 2; ++k) {
                // Neighbours beyond the edge repeat the edge pixel, so all four weights still
                // count and the border does not darken.
                const int i = std::clamp(static_cast<int>(base) + k, 0, from - 1);
                t.index.push_back(i);
                t.weight.push_back(Cubic(k - frac));
            }
        }
    }
    t.begin.push_back(t.index.size());
    return t;
}

} // namespace

// Replaces the last extension only: "photo.final.png" gives "photo.final.nc", and a name without
// one gets ".nc" added. A source that already ends in ".nc" keeps its name, which Check refuses if
// it is used as the output.
std::string RasterProgramName(const std::string& source)
{
    fs::path name(source);
    name.replace_extension("nc");
    return name.string();
}

// The counts stay whole numbers held as double, so Check can refuse a huge grid before Convert
// casts them to int. Across the lines the count follows from the line distance alone; along them
// it also depends on the picture's own pixels.
RasterGrid PlanRaster(const RasterJob& job, int width, int height)
{
    const BMP_Settings& s = job.settings;
    // Pixels along a line: the picture's own count, limited to b..2b.
    const auto alongLine = [](double b, int pixels) {
        // For a 100 mm line at a resolution of 0.125 mm, b is 800: a picture 500 pixels wide is
        // scanned in 800, one of 1000 in 1000 and one of 3000 in 1600.
        if (pixels > 2 * b)
            return 2 * b;
        if (pixels > b)
            return static_cast<double>(pixels);
        return b;
    };
    switch (s.BMP_scanDir) {
    case 0:
        return {alongLine(std::trunc(s.BMP_workpieceX / job.effectiveResolution), width),
                std::trunc(s.BMP_workpieceY / s.BMP_lineDist)};
    case 1:
        return {std::trunc(s.BMP_workpieceX / s.BMP_lineDist),
                alongLine(std::trunc(s.BMP_workpieceY / job.effectiveResolution), height)};
    case 2: {
        // A diagonal runs through the corners of square pixels. With sides of lineDist * sqrt(2),
        // neighbouring diagonals lie exactly one line distance apart.
        const double q = s.BMP_lineDist * kSqrt2;
        return {std::trunc(s.BMP_workpieceX / q), std::trunc(s.BMP_workpieceY / q)};
    }
    default:
        return {};
    }
}

namespace {

// Resamples the grey picture whose row r `readRow` writes into a buffer of `width` bytes. Each row
// is read once and kept, resampled across, only while the output rows still need it.
std::vector<std::uint8_t> Resample(const std::function<void(int, std::uint8_t*)>& readRow, int width,
                                   int height, int toWidth, int toHeight)
{
    const Taps across = MakeTaps(width, toWidth);
    const Taps down = MakeTaps(height, toHeight);
    const auto tw = static_cast<std::size_t>(toWidth);

    // Output rows need ever later source rows, at most `window` of them at once.
    std::size_t window = 1;
    // Finds the largest span of source rows that one output row needs: 3 when shrinking by 2.5,
    // and 4 when enlarging a picture of at least four rows.
    for (std::size_t o = 0; o < static_cast<std::size_t>(toHeight); ++o) {
        const auto [lo, hi] =
            std::minmax_element(down.index.begin() + static_cast<std::ptrdiff_t>(down.begin[o]),
                                down.index.begin() + static_cast<std::ptrdiff_t>(down.begin[o + 1]));
        window = std::max(window, static_cast<std::size_t>(*hi - *lo + 1));
    }
    std::vector<float> kept(window * tw);
    std::vector<int> keptRow(window, -1);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width));
    const auto acrossRow = [&](int r) {
        // The rows an output row needs lie within `window` consecutive ones, so the remainder
        // gives them different slots and a new row replaces one that is no longer needed.
        const std::size_t slot = static_cast<std::size_t>(r) % window;
        float* out = kept.data() + slot * tw;
        if (keptRow[slot] != r) {
            readRow(r, line.data());
            for (std::size_t o = 0; o < tw; ++o) {
                double sum = 0;
                for (std::size_t k = across.begin[o]; k < across.begin[o + 1]; ++k)
                    sum += across.weight[k] * line[static_cast<std::size_t>(across.index[k])];
                // Kept as float without rounding or limiting, so the picture is rounded just once,
                // after the pass down the columns.
                out[o] = static_cast<float>(sum);
            }
            keptRow[slot] = r;
        }
        return static_cast<const float*>(out);
    };

    std::vector<std::uint8_t> result(static_cast<std::size_t>(toHeight) * tw);
    std::vector<double> sum(tw);
    for (std::size_t o = 0; o < static_cast<std::size_t>(toHeight); ++o) {
        std::fill(sum.begin(), sum.end(), 0.0);
        for (std::size_t k = down.begin[o]; k < down.begin[o + 1]; ++k) {
            const float* in = acrossRow(down.index[k]);
            const double weight = down.weight[k];
            for (std::size_t c = 0; c < tw; ++c)
                sum[c] += weight * in[c];
        }
        std::uint8_t* out = result.data() + o * tw;
        // The cubic can overshoot at sharp edges, so the sum is limited before the cast; otherwise
        // a value such as 260 would wrap round to 4.
        for (std::size_t c = 0; c < tw; ++c)
            out[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
    }
    return result;
}

} // namespace

// `grey` must hold width * height bytes, row by row, and the four sizes must be at least 1; none
// of this is checked here.
std::vector<std::uint8_t> ResampleGrey(const std::vector<std::uint8_t>& grey, int width, int height,
                                       int toWidth, int toHeight)
{
    const auto w = static_cast<std::size_t>(width);
    return Resample(
        [&](int r, std::uint8_t* out) { std::copy_n(grey.data() + static_cast<std::size_t>(r) * w, w, out); },
        width, height, toWidth, toHeight);
}

RasterEngraver::RasterEngraver(RasterJob job) : job_(std::move(job)) {}

// Returns the message for the first rule that is broken, or an empty string when the job can run.
// The order matters: the later steps divide by values that the earlier ones have found to be above
// 0.
std::string RasterEngraver::Check(int width, int height) const
{
    const BMP_Settings& s = job_.settings;
    if (width <= 0 || height <= 0)
        return FormatTranslated("The picture has no pixels (%d x %d).", width, height);
    const std::pair<const char*, double> positive[] = {
        {"The work feed must be above 0 mm/min; it is %s.", s.BMP_workFeed},
        {"The line distance must be above 0 mm; it is %s.", s.BMP_lineDist},
        {"The workpiece width must be above 0 mm; it is %s.", s.BMP_workpieceX},
        {"The workpiece height must be above 0 mm; it is %s.", s.BMP_workpieceY},
        {"The effective resolution must be above 0 mm; it is %s.", job_.effectiveResolution},
        {"The gamma must be above 0; it is %s.", s.BMP_gamma},
    };
    for (const auto& [format, value] : positive)
        if (!AboveZero(value))
            return FormatTranslated(format, ValueText(value).c_str());
    // The comparison is negated so that NaN is refused too.
    if (!(job_.overTravel >= 0) || !std::isfinite(job_.overTravel))
        return FormatTranslated("The overtravel must be 0 mm or more; it is %s.",
                                ValueText(job_.overTravel).c_str());
    if (!AboveZero(job_.maxS))
        return FormatTranslated("The machine's MaxS must be above 0; it is %s, and every power would be 0.",
                                ValueText(job_.maxS).c_str());
    const std::pair<const char*, double> finite[] = {
        {"BMP_pwrWhite", s.BMP_pwrWhite},   {"BMP_pwrBlack", s.BMP_pwrBlack},
        {"BMP_pwrSkip", s.BMP_pwrSkip},     {"BMP_noiseReduction", s.BMP_noiseReduction},
        {"BMP_calibOffs", s.BMP_calibOffs},
    };
    for (const auto& [key, value] : finite)
        if (!std::isfinite(value))
            return FormatTranslated("The setting %s must be a number; it is %s.", key,
                                    ValueText(value).c_str());
    // Must come before PlanRaster, whose empty grid for an unknown direction would otherwise be
    // reported as a workpiece that is too small.
    if (s.BMP_scanDir < 0 || s.BMP_scanDir > 2)
        return FormatTranslated(
            "The scan direction %d is none of 0 (horizontally), 1 (vertically) and 2 (diagonally).",
            static_cast<int>(s.BMP_scanDir));
    const RasterGrid grid = PlanRaster(job_, width, height);
    if (!(grid.width >= 1) || !(grid.height >= 1))
        return Translate("Nothing to engrave: the workpiece is smaller than one pixel or one line.");
    // Limits the product while it is still a double, before Convert sizes its buffers and int
    // counts from it.
    if (grid.Pixels() > kMaxRasterPixels)
        return FormatTranslated(
            "The picture would be scanned in %.0f pixels, more than %.0f: choose a larger line "
            "distance or a smaller workpiece.",
            grid.Pixels(), kMaxRasterPixels);
    if (SameFile(job_.outputName, job_.sourceName))
        return FormatTranslated("The program %s would overwrite the picture.", job_.outputName.c_str());
    return {};
}

// Milliseconds times mm/min, divided by the 60000 ms of a minute, gives mm: 2 ms at 3000 mm/min is
// 0.1 mm. The sign of BMP_calibOffs carries over.
double RasterEngraver::DelayOffset() const
{
    return job_.settings.BMP_calibOffs * job_.settings.BMP_workFeed * (1.0 / 60000.0);
}

// Directions count in steps of 45 degrees, counterclockwise from +X: 0 is right, 2 up, 3 up and
// left. A negative distance steps back along the same line. Any other direction, such as the -1
// that Convert sets at the end, leaves the point where it is.
void RasterEngraver::StepPoint(ScanMove& move, double distance)
{
    const double d = distance / kSqrt2;
    switch (move.dir) {
    case 0:
        move.x += distance;
        break;
    case 1:
        move.x += d;
        move.y += d;
        break;
    case 2:
        move.y += distance;
        break;
    case 3:
        move.x -= d;
        move.y += d;
        break;
    case 4:
        move.x -= distance;
        break;
    case 5:
        move.x -= d;
        move.y -= d;
        break;
    case 6:
        move.y -= distance;
        break;
    case 7:
        move.x += d;
        move.y -= d;
        break;
    default:
        break;
    }
}

// Row 0 is the lowest line of the workpiece. The position is not checked, so callers must stay
// within the planned grid.
double RasterEngraver::PixelPower(int x, int y) const
{
    return powerOf_[scanned_[static_cast<std::size_t>(y) * static_cast<std::size_t>(scannedWidth_) +
                             static_cast<std::size_t>(x)]];
}

namespace {

// One program line, put together on the stack and appended at once.
class WordLine {
public:
    explicit WordLine(std::string_view code) : codeSize_(code.size()) { Put(code); }

    // Tells whether anything follows the code, so that EmitMove can drop a line that would consist
    // of the code alone.
    bool HasWords() const { return size_ > codeSize_; }

    // A word's number: trailing zeros dropped down to one decimal, never "-0.0".
    void Word(char letter, double value, int decimals)
    {
        // Negated so that NaN is refused as well. The exception ends the conversion in Convert,
        // before the output file is touched.
        if (!(std::fabs(value) <= kLargestWord))
            throw RasterWordError(FormatTranslated("The program would need %c%s, which cannot be written.",
                                                   letter, ValueText(value).c_str()));
        const std::string text = FormatFixed(value, decimals, true);
        // A tiny negative value such as -0.00004 rounds to a zero with a minus sign; the sign is
        // then cut off.
        const bool negativeZero = text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos;
        buffer_[size_++] = ' ';
        buffer_[size_++] = letter;
        Put(std::string_view(text).substr(negativeZero ? 1 : 0));
    }
    void AppendTo(std::string& out)
    {
        Put(kProgramLineEnd);
        out.append(buffer_, size_);
    }

private:
    // Copies without a bound check. The limit in Word, at most four decimals and six words to a
    // line keep the text within buffer_, so a change to any of these means sizing the buffer anew.
    void Put(std::string_view text)
    {
        std::memcpy(buffer_ + size_, text.data(), text.size());
        size_ += text.size();
    }

    // A code, six words of at most 18 characters and the line end.
    char buffer_[128];
    std::size_t size_ = 0;
    std::size_t codeSize_;
};

} // namespace

// Hands nextMove_ on to pendingMove_, and either lets the pending run grow to the new end point or
// writes it first. Without a noise band, pixels ending at X 0.1, 0.2 and 0.3 with S 500, 500 and
// 300 give one line to X 0.2 and leave the third pending. `force` keeps the corner between
// connecting moves, which would vanish if moves of equal power were joined.
void RasterEngraver::EmitMove(bool force)
{
    const bool merge =
        std::fabs(nextMove_.s - pendingMove_.s) <= noiseBand_ && (nextMove_.s >= 0 || pendingMove_.s == 0);
    // A negative code marks a pending move that stands for nothing yet; it is replaced without
    // being written.
    if (pendingMove_.g < 0) {
        pendingMove_ = nextMove_;
        return;
    }
    if (merge && !force) {
        // The run keeps its first pixel's power, so a slow drift cannot carry it away.
        nextMove_.s = pendingMove_.s;
        pendingMove_ = nextMove_;
        return;
    }
    const ScanMove& m = pendingMove_;
    static constexpr std::string_view kCodes[] = {"G0", "G1", "G2", "G3"};
    WordLine line(kCodes[m.g]);
    // Words are left out when they match what was last written, since the control keeps them. The
    // comparison uses workpiece coordinates; the origin offset is added only in the text.
    if (m.x != writtenMove_.x)
        line.Word('X', m.x + offsetX_, 4);
    if (m.y != writtenMove_.y)
        line.Word('Y', m.y + offsetY_, 4);
    if (m.g == 2 || m.g == 3) {
        line.Word('I', m.i, 4);
        line.Word('J', m.j, 4);
    }
    if (m.s != writtenMove_.s)
        line.Word('S', m.s, 1);
    if (m.f != writtenMove_.f)
        line.Word('F', m.f, 1);
    // A move to where the head already is, at the same power and feed, says nothing.
    if (line.HasWords())
        line.AppendTo(program_);
    writtenMove_ = pendingMove_;
    pendingMove_ = nextMove_;
}

// Takes the pixel in nextMove_, whose position is the pixel's far end in the direction of travel;
// `length` is the way from its near end. The first burnt pixel after a line change first gets a
// connection from the last burn, by an arc when the previous line burnt and the scan is
// bidirectional, otherwise by a rapid move.
void RasterEngraver::AddPixel(double length)
{
    nextMove_.g = 1;
    // The skip power is a percentage like the other powers, so it is scaled to S before the
    // comparison. A power equal to it is skipped too.
    if (job_.settings.BMP_pwrSkip * powerScale_ >= nextMove_.s) {
        nextMove_.s = 0;
        EmitMove(false);
        return;
    }
    if (linesSinceBurn_ != 0) {
        // A blank stretch after the last burn is not travelled: the connection starts there.
        if (pendingMove_.s == 0)
            pendingMove_ = writtenMove_;
        if (linesSinceBurn_ == 1 && job_.settings.BMP_bidirectional)
            EmitTurnAround(length);
        else
            EmitOvertravel(length);
    }
    EmitMove(false);
    linesSinceBurn_ = 0;
}

// Runs past the last burn with the laser at 0, moves rapidly to a point the overtravel before the
// new pixel and approaches its near end at work feed, so that braking and speeding up happen
// outside the burn. The caller's pixel is back in nextMove_ afterwards, and its own EmitMove then
// writes the approach.
void RasterEngraver::EmitOvertravel(double length)
{
    const double o = job_.overTravel;
    const ScanMove pixel = nextMove_;

    nextMove_ = pendingMove_;
    StepPoint(nextMove_, o);
    nextMove_.s = 0;
    EmitMove(true);

    nextMove_ = pixel;
    nextMove_.g = 0;
    nextMove_.s = 0;
    StepPoint(nextMove_, -(o + length));
    EmitMove(true);
    if (pixel.dir < 0)
        return; // the end of the program: the rapid move back is never made

    nextMove_ = pixel;
    nextMove_.s = 0;
    StepPoint(nextMove_, -length);
    EmitMove(true);
    nextMove_ = pixel;
}

// Joins two neighbouring lines by a half circle instead of a stop. `a` is the run-out past the old
// line and `b` the run-in before the new one; the nearer of the two is moved out level with the
// farther, so the arc starts and ends at right angles to the lines. With ends at X 105 and X 103
// on a scan to the right, both become 105.
void RasterEngraver::EmitTurnAround(double length)
{
    const double o = job_.overTravel;
    const double r = job_.settings.BMP_lineDist / kSqrt2;
    const ScanMove pixel = nextMove_;
    ScanMove a = pendingMove_;
    StepPoint(a, o);
    ScanMove b = nextMove_;
    StepPoint(b, -(o + length));

    int arc = 0;
    switch (a.dir) {
    case 0:
        a.x = b.x = std::max(a.x, b.x);
        arc = 3;
        break;
    case 2:
        a.y = b.y = std::max(a.y, b.y);
        arc = 2;
        break;
    case 4:
        a.x = b.x = std::min(a.x, b.x);
        arc = 2;
        break;
    case 6:
        a.y = b.y = std::min(a.y, b.y);
        arc = 3;
        break;
    case 3:
        // On diagonals the next line lies r to the right and r up, which is one line distance
        // across. If `b` reaches farther out, `a` is placed opposite it, otherwise `b` opposite
        // `a`.
        if (a.y <= b.y - r) {
            a.x = b.x - r;
            a.y = b.y - r;
        } else {
            b.x = a.x + r;
            b.y = a.y + r;
        }
        arc = 2;
        break;
    case 7:
        if (b.y - r <= a.y) {
            a.x = b.x - r;
            a.y = b.y - r;
        } else {
            b.x = a.x + r;
            b.y = a.y + r;
        }
        arc = 3;
        break;
    default:
        // No scan runs along directions 1 and 5: join such ends straight.
        EmitOvertravel(length);
        return;
    }

    nextMove_ = a;
    nextMove_.s = 0;
    EmitMove(true);

    nextMove_ = b;
    nextMove_.s = 0;
    nextMove_.g = arc;
    nextMove_.i = (b.x - a.x) / 2;
    nextMove_.j = (b.y - a.y) / 2;
    EmitMove(true);

    nextMove_ = pixel;
    nextMove_.s = 0;
    StepPoint(nextMove_, -length);
    EmitMove(true);
    nextMove_ = pixel;
}

void RasterEngraver::Progress(int percent)
{
    if (progress_ && *progress_)
        (*progress_)(percent);
}

// Rows (horizontal) or columns (vertical) of the grid, one line each, every second one backwards
// when bidirectional.
void RasterEngraver::ScanLines(bool vertical, int width, int height)
{
    const BMP_Settings& s = job_.settings;
    const int lines = vertical ? width : height;
    const int pixels = vertical ? height : width;
    const double p = (vertical ? s.BMP_workpieceY : s.BMP_workpieceX) / pixels;
    const double across = vertical ? s.BMP_workpieceX : s.BMP_workpieceY;
    const double e = s.BMP_bidirectional ? DelayOffset() : 0.0;
    // These refer into nextMove_, and lineAt is set once per line. That works because AddPixel
    // leaves the position of nextMove_ as it found it, even after a connection.
    double& lineAt = vertical ? nextMove_.x : nextMove_.y;
    double& pixelAt = vertical ? nextMove_.y : nextMove_.x;
    int d = 1;
    for (int line = 0; line < lines; ++line) {
        const double at = s.BMP_lineDist / 2 + line * s.BMP_lineDist;
        lineAt = at;
        nextMove_.dir = (d > 0 ? 0 : 4) + (vertical ? 2 : 0);
        for (int step = 0; step < pixels; ++step) {
            const int c = d > 0 ? step : pixels - 1 - step;
            nextMove_.s = vertical ? PixelPower(line, c) : PixelPower(c, line);
            // The target is the pixel's far end as the head travels: with p = 0.1, pixel 3 ends at
            // 0.4 forwards and at 0.3 backwards. The delay offset moves it further along the
            // travel, so lines in opposite directions shift in opposite ways.
            pixelAt = (d > 0 ? (c + 1) * p : c * p) + d * e;
            AddPixel(p);
        }
        Progress(static_cast<int>(at / across * 100));
        ++linesSinceBurn_;
        if (s.BMP_bidirectional)
            d = -d;
    }
}

// Scans the diagonals x + y = k from the lower left corner to the upper right, in turn up-left and
// down-right when bidirectional.
void RasterEngraver::ScanDiagonal(int nx, int ny)
{
    const BMP_Settings& s = job_.settings;
    const double q = s.BMP_lineDist * kSqrt2;
    // The offset runs along the diagonal, so each axis gets its share of 1/sqrt(2).
    const double e = s.BMP_bidirectional ? DelayOffset() / kSqrt2 : 0.0;
    // The diagonal of a pixel: its side lineDist * sqrt(2) times sqrt(2).
    const double length = 2 * s.BMP_lineDist;
    bool forward = true;
    for (int k = 0; k <= nx + ny - 2; ++k) {
        // The pixels with x + y = k, from the lower right end of the line to its upper left.
        const int startX = std::min(k, nx - 1);
        const int endY = std::min(k, ny - 1);
        // On a grid of 3 x 2, k = 2 starts at x = 2 and ends at y = 1, which gives the two pixels
        // (2, 0) and (1, 1); k = 3 leaves just (2, 1).
        const int count = endY - (k - startX) + 1;
        nextMove_.dir = forward ? 3 : 7;
        for (int step = 0; step < count; ++step) {
            const int y = forward ? k - startX + step : endY - step;
            const int x = k - y;
            if (forward) {
                // Going up-left, a pixel ends at its upper left corner; going down-right, at its
                // lower right one.
                nextMove_.x = x * q - e;
                nextMove_.y = (y + 1) * q + e;
            } else {
                nextMove_.x = (x + 1) * q + e;
                nextMove_.y = y * q - e;
            }
            nextMove_.s = PixelPower(x, y);
            AddPixel(length);
        }
        Progress(static_cast<int>(k * 100LL / (nx + ny)));
        ++linesSinceBurn_;
        if (s.BMP_bidirectional)
            forward = !forward;
    }
}

// Returns false with the reason in error_ when the job is refused, a number cannot be written,
// memory runs out or the file cannot be saved. `progress` may be empty; it is borrowed for the
// length of the call.
bool RasterEngraver::Convert(const RasterPicture& picture, const std::function<void(int)>& progress)
{
    error_ = Check(picture.width, picture.height);
    if (error_.empty() && picture.rgb.size() != static_cast<std::size_t>(picture.width) *
                                                    static_cast<std::size_t>(picture.height) * 3)
        error_ = FormatTranslated("The picture's pixels do not fill its size of %d x %d.", picture.width,
                                  picture.height);
    if (!error_.empty()) {
        LogMessage(kLogImportVerbose, "Bitmap import refused: %s", error_.c_str());
        return false;
    }
    const BMP_Settings& s = job_.settings;
    const RasterGrid grid = PlanRaster(job_, picture.width, picture.height);
    const int gw = static_cast<int>(grid.width);
    const int gh = static_cast<int>(grid.height);
    progress_ = &progress;
    writtenMove_ = pendingMove_ = ScanMove{};
    nextMove_ = ScanMove{};
    powerScale_ = job_.maxS / 100;
    // Noise reduction is a percentage of MaxS: 2 with a MaxS of 1000 lets powers up to 20 apart
    // count as equal.
    noiseBand_ = s.BMP_noiseReduction * powerScale_;
    // The powers for all 256 greys are computed once, so a pixel costs a lookup instead of a
    // pow(). With black 80, white 0, gamma 1 and MaxS 1000, grey 0 gives S 800, grey 51 gives 640
    // and grey 255 gives 0.
    for (int g = 0; g < 256; ++g)
        powerOf_[g] =
            (s.BMP_pwrBlack + std::pow(g / 255.0, s.BMP_gamma) * (s.BMP_pwrWhite - s.BMP_pwrBlack)) *
            powerScale_;
    nextMove_.g = 0;
    nextMove_.f = s.BMP_workFeed;
    nextMove_.s = 0;
    // Any value but 0 and 1 would do: no line has burnt yet, so the first burn must be reached by
    // a rapid move and not by an arc.
    linesSinceBurn_ = 2;
    // Scanning counts from the lower left corner; a centred origin shifts the written coordinates
    // by half the workpiece.
    const bool centre = s.BMP_origin != 0;
    offsetX_ = centre ? -s.BMP_workpieceX / 2 : 0.0;
    offsetY_ = centre ? -s.BMP_workpieceY / 2 : 0.0;

    try {
        // Room for a photo's program at once: growing it copies it, and fresh pages are slow.
        program_.reserve(static_cast<std::size_t>(grid.Pixels()) * 16);
        Line(FormatTranslated("(%s Bitmap Import Filter)", job_.appName.c_str()));
        Line(FormatTranslated("(converted from: %s)", CommentSafeName(job_.sourceName).c_str()));
        Line("%");
        Line("G61 G21 G90 G49");
        Line("M3 S0.0");

        // Grey rows, the bottom one first: row 0 is the lowest line of the workpiece.
        const auto w = static_cast<std::size_t>(picture.width);
        const auto greyRow = [&](int r, std::uint8_t* out) {
            const std::uint8_t* in =
                picture.rgb.data() + (static_cast<std::size_t>(picture.height - 1 - r)) * w * 3;
            // The weights add up to 1 and the 0.5 rounds to nearest, so white gives 255.5, cut to
            // 255, and cannot overflow the byte.
            for (std::size_t c = 0; c < w; ++c, in += 3)
                out[c] = static_cast<std::uint8_t>(0.299 * in[0] + 0.587 * in[1] + 0.114 * in[2] + 0.5);
        };
        scanned_ = Resample(greyRow, picture.width, picture.height, gw, gh);
        scannedWidth_ = gw;
        LogMessage(kLogImportDebug, "Bitmap import: %d x %d pixels scanned", gw, gh);

        switch (s.BMP_scanDir) {
        case 0:
            ScanLines(false, gw, gh);
            break;
        case 1:
            ScanLines(true, gw, gh);
            break;
        default:
            ScanDiagonal(gw, gh);
            break;
        }
        // Direction -1 tells EmitOvertravel that no pixel follows: it writes the last burn and its
        // run-out, then returns. Blank pixels after the last burn are dropped first, as in
        // AddPixel.
        nextMove_.dir = -1;
        if (pendingMove_.s == 0)
            pendingMove_ = writtenMove_;
        EmitOvertravel(0);
        Line("M5");
        Line("G28");
        Line("M30");
    } catch (const RasterWordError& e) {
        error_ = e.what();
    } catch (const std::bad_alloc&) {
        error_ = Translate("There is not enough memory to convert the picture.");
    }
    scanned_ = {};
    progress_ = nullptr;
    // Reached with a complete program only, so a failed conversion leaves an existing output file
    // as it was.
    if (error_.empty()) {
        // Cleared so that a failure that sets no errno is not explained by an older one, and
        // copied right after the call because formatting the message may change it.
        errno = 0;
        if (!WriteFileAtomically(job_.outputName, program_)) {
            const int reason = errno;
            error_ = reason ? FormatTranslated("The program %s cannot be written: %s",
                                               job_.outputName.c_str(), std::strerror(reason))
                            : FormatTranslated("The program %s cannot be written.", job_.outputName.c_str());
        }
    }
    program_ = {};
    if (!error_.empty()) {
        LogMessage(kLogImportVerbose, "Bitmap import: %s", error_.c_str());
        return false;
    }
    LogMessage(kLogImportVerbose, "Bitmap import: %s written", job_.outputName.c_str());
    return true;
}

void RasterEngraver::Line(const std::string& text)
{
    program_ += text;
    program_ += kProgramLineEnd;
}

} // namespace talvex
