#pragma once
// The pixel formats of the 3-D view and the graphics-mode test: every format the display offers
// is scored against a request, then the formats the window can take are drawn with in turn for a
// fixed number of frames, and the fastest is kept as the GUI setting `graficMode`. The test also
// reads the OpenGL vendor, version and renderer strings into the settings.
//
// The test is driven by the canvas's frames: `Setup` runs before every test frame, the frame then
// draws the test model and adds its time. Everything the window and OpenGL answer comes through
// GraficTestHost, so the steps run without a display in the tests.
#include "views/view3d/PerfStopwatch.h"

#include <memory>
#include <string>
#include <vector>

namespace talvex {

class GuiParameters;

// One pixel format as the display describes it.
struct PixelFormatInfo {
    int number = 0;                  // the format's own number (X11: the frame-buffer configuration id)
    bool openGLWindow = false;       // OpenGL drawing to a window
    bool bitmap = false;             // can draw to a bitmap
    bool colourIndex = false;
    bool generic = false;            // drawn by software
    bool genericAccelerated = false; // software helped by a driver
    bool doubleBuffer = false;
    int colourBits = 0;
    int depthBits = 0;
};

// -1 for "any"; acceleration 0 asks for software, 1 for hardware.
struct PixelFormatRequest {
    int colourBits = -1;
    int depthBits = 16;
    int doubleBuffer = -1;
    int acceleration = 1;
};

int ScorePixelFormat(const PixelFormatInfo& format, const PixelFormatRequest& request);
// Renderers that draw in software whatever the configuration says.
bool IsSoftwareRenderer(const std::string& renderer);
// Whether a stored mode names one of the formats and that one draws OpenGL to a window with
// depth and double buffer.
bool IsUsableGraficMode(const std::vector<PixelFormatInfo>& formats, int mode);

struct GlStrings {
    std::string vendor, version, renderer;
};

class GraficTestHost {
public:
    virtual ~GraficTestHost() = default;
    // Every format of the display, to be scored.
    virtual std::vector<PixelFormatInfo> DescribeFormats(const GlStrings& gl) = 0;
    // The numbers of the formats the window can be drawn with, in test order.
    virtual std::vector<int> TestableFormats() = 0;
    virtual int CurrentFormat() = 0;
    // False when the window cannot take the format (it keeps its own).
    virtual bool SetFormat(int number) = 0;
    virtual GlStrings ReadGlStrings() = 0;
    // Loads the test model; false when the file cannot be read.
    virtual bool LoadTestModel(const std::string& path) = 0;
    virtual void ReleaseTestModel() = 0;
    // A line for the operator (already translated where it must be).
    virtual void Report(const std::string& text) = 0;
};

class GraficModeTest {
public:
    enum State : int { kIdle = 0, kStart = 1, kSwitch = 2, kMeasure = 3, kFinish = 99 };
    static constexpr int kFramesPerFormat = 15;
    // A format whose frames together take longer never wins.
    static constexpr double kSlowestTotalMs = 5000;

    struct FormatEntry {
        int score = 0;
        double averageMs = 0;
    };

    // `stlDir`: the folder of "logo.stl".
    GraficModeTest(GraficTestHost& host, GuiParameters& settings, std::string stlDir);

    void Request() { requested_ = true; }
    bool Requested() const { return requested_; }
    bool Active() const { return active_; }
    int StateNow() const { return state_; }

    // One step, before a test frame. The test ends (Requested false) in the step that finishes it.
    void Setup();
    // Around the test frame's drawing: the stopwatch's milliseconds go to the format's total.
    void StartFrame();
    void StopFrame();
    void AddRenderTime(double ms) { renderTimeMs_ += ms; }

    // Scores the formats into the table, the best (first of the highest) written back into the
    // request; returns its number, 0 when there is none.
    int ChoosePixelFormat(const std::vector<PixelFormatInfo>& formats, PixelFormatRequest& request);

    const std::vector<FormatEntry>& Table() const { return table_; }
    int PixelFormatCount() const { return pixelFormatCount_; }
    int BestPixelFormat() const { return bestPixelFormat_; }
    int FastestPixelFormat() const { return fastestPixelFormat_; }
    double FastestRenderTime() const { return fastestRenderTimeMs_; }
    int CurrentPixelFormat() const { return currentPixelFormat_; }

private:
    void Start();
    void Finish();
    void Stop();

    GraficTestHost& host_;
    GuiParameters& settings_;
    std::string stlDir_;
    bool requested_ = false;
    bool active_ = false;
    int state_ = kIdle;
    std::vector<FormatEntry> table_; // by position 1..count; entry 0 unused
    int pixelFormatCount_ = 0;
    int bestPixelFormat_ = 0;
    int fastestPixelFormat_ = 0;
    double fastestRenderTimeMs_ = kSlowestTotalMs;
    int currentPixelFormat_ = 0;
    double renderTimeMs_ = 0;
    std::unique_ptr<PerfStopwatch> stopwatch_;
    std::vector<int> formatNumbers_; // of the scored formats, by position
    std::vector<int> testFormats_;
    std::size_t testIndex_ = 0; // 1-based position of the format under test
    int previousFormat_ = 0;
    int testFrames_ = 0;
};

} // namespace talvex
