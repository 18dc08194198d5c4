/*
 * Scores pixel formats by weighted bits and runs the graphics-mode test as a state machine that
 * advances one step per Setup call. Start gathers the display's formats and strings and loads the
 * model; the switch and measure states then alternate for each testable format until Finish picks
 * the winner and restores or changes the window's format. Frame times reach the steps through
 * renderTimeMs_, which StopFrame fills between Setup calls. The scores only fill the table and the
 * report; the winner is decided by measured time.
 */
#include "views/view3d/GraficModeTest.h"

#include "core/GuiParameters.h"
#include "core/Translate.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace talvex {
namespace {

// The attribute makes the compiler check the arguments against the format, so strings must be
// passed as c_str(). It stands on a separate declaration because GCC does not accept it on a
// definition.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Output beyond 511 characters is cut, for instance with a very long path, and the text stays
    // terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The scorer's bits that a stored mode must have: OpenGL in a window, depth, double buffer.
constexpr int kWindowDepthDouble = 0x8000 | 0x4000 | 0x2000;

} // namespace

// Each criterion has its own bit, so a higher one outweighs all lower ones together. With the
// request {-1, -1, 1, 1}, a hardware RGBA window format with double buffer, 32 colour bits, 24
// depth bits and pixmap support scores 0xFCF3; the same format in software loses 0x1000, 0x40 and
// 2 and scores 0xECB1.
int ScorePixelFormat(const PixelFormatInfo& f, const PixelFormatRequest& r)
{
    const bool software = f.generic && !f.genericAccelerated;
    const bool driverAccelerated = f.generic && f.genericAccelerated;
    const bool fullHardware = !f.generic && !f.genericAccelerated;
    int score = 0;
    if (f.openGLWindow)
        score += 0x8000;
    // Any depth buffer satisfies a positive request here; an exact match earns the separate 0x400
    // below.
    if (r.depthBits == -1 || (r.depthBits > 0 && f.depthBits > 0))
        score += 0x4000;
    if (r.doubleBuffer == -1 || (r.doubleBuffer == 0 && !f.doubleBuffer) || (r.doubleBuffer == 1 && f.doubleBuffer))
        score += 0x2000;
    if (r.acceleration == -1 || (r.acceleration == 0 && software) ||
        (r.acceleration == 1 && (driverAccelerated || fullHardware)))
        score += 0x1000;
    if (driverAccelerated || fullHardware)
        score += 0x40;
    if (fullHardware)
        score += 2;
    if (r.colourBits == -1 || r.colourBits == f.colourBits)
        score += 0x800;
    if (f.colourBits > 15)
        score += 0x20;
    if (f.colourBits == 16)
        score += 8;
    if (r.depthBits == -1 || r.depthBits == f.depthBits)
        score += 0x400;
    if (f.depthBits > 15)
        score += 0x10;
    if (f.depthBits == 16)
        score += 4;
    if (!f.colourIndex)
        score += 0x80;
    if (f.bitmap)
        score += 1;
    return score;
}

bool IsSoftwareRenderer(const std::string& renderer)
{
    // Searched as a substring because the renderer string usually carries more text after the
    // name.
    return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
}

bool IsUsableGraficMode(const std::vector<PixelFormatInfo>& formats, int mode)
{
    // Depth 16 and double buffer 1 are given because -1 would grant those bits even to a format
    // that has neither. A 24-bit depth buffer still passes, since only its presence counts for the
    // masked bit.
    const PixelFormatRequest request{-1, 16, 1, -1};
    return std::any_of(formats.begin(), formats.end(), [&](const PixelFormatInfo& f) {
        return f.number == mode && (ScorePixelFormat(f, request) & kWindowDepthDouble) == kWindowDepthDouble;
    });
}

GraficModeTest::GraficModeTest(GraficTestHost& host, GuiParameters& settings, std::string stlDir)
    : host_(host), settings_(settings), stlDir_(std::move(stlDir))
{
}

int GraficModeTest::ChoosePixelFormat(const std::vector<PixelFormatInfo>& formats, PixelFormatRequest& request)
{
    // Returns before anything is changed: the request and the table of an earlier run stay as they
    // were.
    if (formats.empty())
        return 0;
    pixelFormatCount_ = static_cast<int>(formats.size());
    host_.Report(Printed("%i Graficmodes detected", pixelFormatCount_));
    // Sized by the count: a display may offer any number of formats.
    table_.assign(formats.size() + 1, FormatEntry{});
    // Scores are never negative, so starting at -1 makes the first format a candidate and `best`
    // is set after the loop.
    int bestScore = -1;
    const PixelFormatInfo* best = nullptr;
    for (std::size_t n = 0; n < formats.size(); ++n) {
        const int score = ScorePixelFormat(formats[n], request);
        table_[n + 1].score = score;
        if (score > bestScore) {
            bestScore = score;
            best = &formats[n];
        }
    }
    request.colourBits = best->colourBits;
    request.depthBits = best->depthBits;
    request.doubleBuffer = best->doubleBuffer ? 1 : 0;
    request.acceleration = best->generic && !best->genericAccelerated ? 0 : 1;
    bestPixelFormat_ = best->number;
    host_.Report(Printed("Best Mode: %i", bestPixelFormat_));
    host_.Report(Printed("bpp: %i, depth: %i, dbl: %i, acc: %i", request.colourBits, request.depthBits,
                         request.doubleBuffer, request.acceleration));
    return bestPixelFormat_;
}

void GraficModeTest::Setup()
{
    // The first call begins the test whether or not it was requested, so the caller has to check
    // Requested() itself.
    if (!active_) {
        active_ = true;
        state_ = kStart;
    }
    switch (state_) {
    case kStart:
        Start();
        return;
    case kSwitch:
        // With three formats, index 4 ends the test. An empty list ends it at the first switch,
        // with no winner.
        if (testIndex_ <= testFormats_.size()) {
            currentPixelFormat_ = testFormats_[testIndex_ - 1];
            host_.SetFormat(currentPixelFormat_);
            testFrames_ = 0;
            state_ = kMeasure;
            return;
        }
        state_ = kFinish;
        Finish();
        return;
    case kMeasure:
        if (testFrames_ < kFramesPerFormat) {
            ++testFrames_;
            return;
        }
        {
            const int format = testFormats_[testIndex_ - 1];
            for (std::size_t n = 1; n < table_.size(); ++n)
                if (n - 1 < formatNumbers_.size() && formatNumbers_[n - 1] == format)
                    table_[n].averageMs = renderTimeMs_ / kFramesPerFormat;
            // Totals are compared, and a tie keeps the earlier format: 240, 180 and 180 ms make
            // the second one the winner. The first total has to beat kSlowestTotalMs.
            if (fastestRenderTimeMs_ > renderTimeMs_) {
                fastestPixelFormat_ = format;
                fastestRenderTimeMs_ = renderTimeMs_;
                host_.Report(Printed("Mode: %i, Rendertime: %0.2f ms", format, renderTimeMs_));
            }
        }
        renderTimeMs_ = 0;
        ++testIndex_;
        state_ = kSwitch;
        return;
    case kFinish:
        Finish();
        return;
    default:
        return;
    }
}

void GraficModeTest::Start()
{
    // The strings are read first because the host takes them as input for describing the formats.
    const GlStrings gl = host_.ReadGlStrings();
    const std::vector<PixelFormatInfo> formats = host_.DescribeFormats(gl);
    formatNumbers_.clear();
    for (const PixelFormatInfo& f : formats)
        formatNumbers_.push_back(f.number);
    PixelFormatRequest request{-1, -1, 1, 1};
    ChoosePixelFormat(formats, request);
    // Stored before the model is loaded, so the settings receive the strings even if the test
    // stops there.
    settings_.glVersion = gl.version;
    settings_.glRenderer = gl.renderer;
    settings_.glVendor = gl.vendor;
    host_.Report(Printed("Setup: GL-Version= %s", gl.version.c_str()));
    host_.Report(Printed("Setup: GL-Renderer= %s", gl.renderer.c_str()));
    host_.Report(Printed("Setup: Vendor= %s", gl.vendor.c_str()));
    const std::string path = stlDir_ + "/logo.stl";
    host_.Report(Printed("Benutztes stl-file: %s", path.c_str()));
    if (!host_.LoadTestModel(path)) {
        host_.Report(Translate("Failed to load stl-File."));
        // No format has been switched and no stopwatch exists yet, so Stop is enough. It also
        // clears the request, which keeps the failure from repeating at the next frame.
        Stop();
        return;
    }
    // Must be read before the first SetFormat, as Finish falls back to this format.
    previousFormat_ = host_.CurrentFormat();
    renderTimeMs_ = 0;
    stopwatch_ = std::make_unique<PerfStopwatch>();
    testFormats_ = host_.TestableFormats();
    testIndex_ = 1;
    testFrames_ = 0;
    fastestPixelFormat_ = 0;
    fastestRenderTimeMs_ = kSlowestTotalMs;
    host_.Report(Translate("Start grafic test."));
    state_ = kSwitch;
}

void GraficModeTest::Finish()
{
    currentPixelFormat_ = previousFormat_;
    host_.Report(Printed("Previous grafic mode: %i, fastest grafic mode: %i.", previousFormat_, fastestPixelFormat_));
    // Without a winner the stored mode stays as it was.
    if (fastestPixelFormat_ != 0 && fastestPixelFormat_ != currentPixelFormat_) {
        currentPixelFormat_ = fastestPixelFormat_;
        settings_.graficMode = fastestPixelFormat_;
    }
    // Runs in either case, because the window may still be using the last format tested.
    host_.SetFormat(currentPixelFormat_);
    host_.ReleaseTestModel();
    // From here StartFrame and StopFrame do nothing, so the frame drawn after this step adds no
    // time.
    stopwatch_.reset();
    Stop();
}

void GraficModeTest::Stop()
{
    // Clearing active_ lets a later Setup begin again from kStart; the results stay readable until
    // then.
    active_ = false;
    state_ = kIdle;
    requested_ = false;
}

void GraficModeTest::StartFrame()
{
    if (stopwatch_)
        stopwatch_->Start();
}

void GraficModeTest::StopFrame()
{
    if (!stopwatch_)
        return;
    stopwatch_->Stop();
    renderTimeMs_ += stopwatch_->ElapsedMilliseconds();
}

} // namespace talvex
