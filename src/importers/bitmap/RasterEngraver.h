#pragma once
// Raster engraving: a picture becomes a laser program. The picture is turned into grey levels,
// flipped so that its bottom row is the lowest line of the workpiece, resampled to the engraved
// grid and scanned in horizontal, vertical or diagonal lines; each pixel's grey level gives a
// laser power (S) through the gamma curve, neighbouring pixels of nearly equal power make one
// move, blank stretches are travelled with the laser off, and the line ends run out and back (or
// turn in a half circle) so that every burn is made at the work feed.
//
// No GUI toolkit: the bitmap dialog hands over the picture's pixels and its settings. Every
// conversion starts afresh; any thread, one conversion at a time.
#include "core/ProgramConstants.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace talvex {

// The settings of a raster engraving, fields named by their keys in "GuiSettings.txt".
struct BMP_Settings {
    double BMP_workpieceX = 150.0;    // mm, engraved width
    double BMP_workpieceY = 100.0;    // mm, engraved height
    bool BMP_keepAspect = true;       // width and height keep the image's aspect ratio
    bool BMP_useOriginalSize = false; // size from the image file's resolution
    double BMP_pwrWhite = 0.0;        // % of full power for a white pixel
    double BMP_pwrBlack = 100.0;      // % for a black pixel
    double BMP_pwrSkip = 2.0;         // %, a power at or below this is not burned
    double BMP_noiseReduction = 1.0;  // %, band within which neighbouring powers merge
    double BMP_lineDist = 0.25;       // mm between scan lines
    double BMP_workFeed = 2500.0;     // mm/min
    double BMP_calibOffs = 15.0;      // ms of laser delay
    double BMP_gamma = 2.0;           // exponent of the grey-to-power curve
    std::int32_t BMP_origin = 0;      // 0 bottom left, any other centre
    std::int32_t BMP_scanDir = 0;     // 0 horizontally, 1 vertically, 2 diagonally
    bool BMP_bidirectional = true;    // lines alternate their direction
};

// A picture as 8-bit RGB, rows from the top, three bytes a pixel, no padding.
struct RasterPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Everything a conversion takes besides the picture.
struct RasterJob {
    BMP_Settings settings;
    // Run-out past a line's last burn, mm (the distance to reach the work feed, with the delay
    // offset when bidirectional).
    double overTravel = 0.0;
    // Shortest pixel along a line, mm (the distance travelled in 7.5 ms at the work feed).
    double effectiveResolution = 0.0;
    double maxS = 0.0; // S of full laser power
    std::string appName = std::string(kProgramName);
    std::string sourceName; // the picture's file, as the filter was given it
    std::string outputName; // the program to write
};

// Size of the resampled picture that is scanned. Horizontally a row is a line, vertically a
// column; on the diagonal the lines cross it at 45 degrees. Whole numbers, kept as doubles so that
// absurd settings cannot overflow before they are refused.
struct RasterGrid {
    double width = 0;
    double height = 0;
    double Pixels() const { return width * height; }
};

// Most pixels one conversion scans: the whole program is held in memory until it is written.
inline constexpr double kMaxRasterPixels = 50'000'000.0;

// The program for the picture `source`: its name with the extension replaced by "nc" (added to
// a name without one).
std::string RasterProgramName(const std::string& source);

// Grid of a picture of the given size. Horizontally (vertically) a line holds the picture's
// width (height) in pixels, but at least b and at most 2b, b being the workpiece's width
// (height) in steps of the effective resolution; the lines are the line distance apart. On the
// diagonal the pixels are squares whose diagonal is twice the line distance.
RasterGrid PlanRaster(const RasterJob& job, int width, int height);

// Resamples an 8-bit grey picture (rows of `width` bytes) to toWidth x toHeight: a box average
// along an axis that shrinks, bicubic along one that grows or keeps its size.
std::vector<std::uint8_t> ResampleGrey(const std::vector<std::uint8_t>& grey, int width, int height,
                                       int toWidth, int toHeight);

class RasterEngraver {
public:
    explicit RasterEngraver(RasterJob job);

    // Empty when a picture of this size may be converted with the job's settings; otherwise
    // the reason, naming the value. Writes nothing.
    std::string Check(int width, int height) const;

    // Writes the program to the job's output file, replacing an existing one only once the new
    // one is complete. `progress` is called once per scan line with 0..100. False with
    // GetError() when refused or not written; the output file is then as it was.
    bool Convert(const RasterPicture& picture, const std::function<void(int percent)>& progress = {});
    const std::string& GetError() const { return error_; }

private:
    struct ScanMove {
        std::int32_t g = -1; // 0 rapid, 1 line, 2 clockwise, 3 counter-clockwise, -1 empty
        double x = -9999.99, y = -9999.99;
        double i = 0.0, j = 0.0;
        double s = 0.0;
        double f = -1.0;
        std::int32_t dir = -1; // 0..7 in steps of 45 degrees counter-clockwise from +X
    };

    static void StepPoint(ScanMove& move, double distance);
    double PixelPower(int x, int y) const;
    void AddPixel(double length);
    void EmitMove(bool force);
    void EmitOvertravel(double length);
    void EmitTurnAround(double length);
    void Line(const std::string& text);
    // Scan the resampled picture, its width and height given.
    void ScanLines(bool vertical, int width, int height);
    void ScanDiagonal(int width, int height);
    void Progress(int percent);
    double DelayOffset() const;

    RasterJob job_;
    std::string error_;

    // Working state of one conversion.
    std::string program_;
    const std::function<void(int)>* progress_ = nullptr;
    std::vector<std::uint8_t> scanned_; // the resampled grey picture
    int scannedWidth_ = 0;
    double powerOf_[256] = {}; // S of each grey level
    double powerScale_ = 0.0;
    double noiseBand_ = 0.0;
    double offsetX_ = 0.0, offsetY_ = 0.0;
    std::int32_t linesSinceBurn_ = 2;
    ScanMove nextMove_;
    ScanMove pendingMove_;
    ScanMove writtenMove_;
};

} // namespace talvex
