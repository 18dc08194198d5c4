// The 3-D view canvas in a real window under the virtual display with software OpenGL: the frame
// gates, the pixels of a preview in the top view, the GL state after frames, the compiled lists
// through feedback mode, the objects left out of slow frames while a program runs, and the mouse
// and menu input.
#include "views/view3d/GCodeGrafic.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "interp/InterpreterFixture.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/Transformation.h"
#include "machine/ToolTable.h"
#include "support/FakeBackEnd.h"
#include "support/GuiTest.h"
#include "views/preview/ToolDisplay.h"

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace talvex::test {
namespace {

struct Rgb8 {
    int r, g, b;
};

bool IsBlack(Rgb8 c)
{
    return c.r < 16 && c.g < 16 && c.b < 16;
}
bool IsRed(Rgb8 c)
{
    return c.r > 200 && c.g < 40 && c.b < 40;
}
// The range colour (0.913, 0.305, 0.055).
bool IsOrange(Rgb8 c)
{
    return std::abs(c.r - 233) < 12 && std::abs(c.g - 78) < 12 && c.b < 40;
}

class RunningBackEnd : public FakeBackEnd {
public:
    bool IsRunning() override { return running; }
    bool running = false;
};

class GraficTest : public InterpreterFixture {
protected:
    // Program and machine coordinates alike.
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        GetAxisParameters().Offsets[0] = Axes({});
    }
    void TearDown() override
    {
        GetGuiParameters() = GuiParameters{};
        InterpreterFixture::TearDown();
    }

    // A canvas filling the test window, on the test's clock; every clock reading advances it by
    // `msPerRead`, so a frame (read at its start and its end) takes that long.
    std::unique_ptr<GCodeGrafic> MakeCanvas(wxFrame& frame)
    {
        auto canvas =
            std::make_unique<GCodeGrafic>(&frame, wxID_ANY, wxDefaultPosition, wxSize(400, 300), 0, "ignored",
                                          nullptr, [this] { return now_ += msPerRead_; });
        canvas->BindEvents();
        canvas->SetMachineState(&view_);
        frame.SendSizeEvent();
        // The canvas's own X window mapped and sized: frames draw into it and are read back.
        EXPECT_TRUE(WaitForDrawing(frame));
        return canvas;
    }
    // One idle call well after the last frame.
    void Frame(GCodeGrafic& canvas)
    {
        now_ += 100000;
        canvas.OnTimer();
    }
    // Enables drawing and runs the two frames that only change state (test state, tool lists).
    void Enable(GCodeGrafic& canvas)
    {
        canvas.EnableDrawing();
        Frame(canvas);
        Frame(canvas);
    }
    // A rapid up X = 0, a cut along Y = 100, a cut in range error down X = 100.
    void Preview(GCodeGrafic& canvas)
    {
        view_.SetPosition({});
        canvas.StartProgram("prog.nc");
        canvas.AddLine(Axes({0, 100, 0}), -1, true, nullptr, false);
        canvas.AddLine(Axes({100, 100, 0}), 10, false, nullptr, false);
        canvas.SetRangeError(true);
        canvas.AddLine(Axes({100, 0, 0}), 10, false, nullptr, false);
        canvas.SetRangeError(false);
        canvas.EndProgram();
        centre_ = canvas.GetProgramBox().centre;
    }
    // The shown frame as the X server holds the window, rows from the bottom.
    std::vector<Rgb8> ReadShown(GCodeGrafic& canvas)
    {
        const wxSize size = canvas.GetClientSize();
        width_ = size.x;
        height_ = size.y;
        std::vector<Rgb8> pixels(static_cast<std::size_t>(width_ * height_));
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            ADD_FAILURE() << "no X display";
            return pixels;
        }
        XImage* image =
            XGetImage(display, static_cast<Window>(canvas.GetXWindow()), 0, 0, static_cast<unsigned>(width_),
                      static_cast<unsigned>(height_), AllPlanes, ZPixmap);
        if (image) {
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < width_; ++x) {
                    const unsigned long p = XGetPixel(image, x, height_ - 1 - y);
                    pixels[static_cast<std::size_t>(y * width_ + x)] = {static_cast<int>((p >> 16) & 0xFF),
                                                                        static_cast<int>((p >> 8) & 0xFF),
                                                                        static_cast<int>(p & 0xFF)};
                }
            XDestroyImage(image);
        } else {
            ADD_FAILURE() << "the window's pixels cannot be read";
        }
        XCloseDisplay(display);
        return pixels;
    }
    // Pixels of a class in the rectangle x0..x1, y0..y1 (inclusive, window pixels from the bottom).
    template <typename F>
    int Count(const std::vector<Rgb8>& pixels, int x0, int x1, int y0, int y1, F is) const
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += is(pixels[static_cast<std::size_t>(y * width_ + x)]) ? 1 : 0;
        return n;
    }
    // Window pixels of a machine point in the top view at zoom 1: the program box centre is drawn
    // in the middle of the window.
    int Cx(int machineX) const { return width_ / 2 + machineX - static_cast<int>(centre_[0]); }
    int Cy(int machineY) const { return height_ / 2 + machineY - static_cast<int>(centre_[1]); }

    std::int64_t now_ = 1000000;
    std::int64_t msPerRead_ = 0;
    int width_ = 0, height_ = 0;
    std::array<float, 3> centre_{};
};

TEST_F(GraficTest, FramesWaitForDrawingAndTheWindow)
{
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        ASSERT_TRUE(canvas->IsShownOnScreen());
        for (int i = 0; i < 3; ++i)
            Frame(*canvas);
        EXPECT_FALSE(canvas->HasRendered());

        canvas->EnableDrawing();
        Frame(*canvas); // the first frame only leaves the start state
        EXPECT_FALSE(canvas->HasRendered());
        Frame(*canvas); // reserves the tool shapes, draws nothing
        EXPECT_FALSE(canvas->HasRendered());

        canvas->Hide();
        PumpEvents(50);
        Frame(*canvas);
        EXPECT_FALSE(canvas->HasRendered());

        // A preview built while hidden is compiled and shown once the window is back.
        GetGuiParameters().viewMode = kViewTop;
        Preview(*canvas);
        Frame(*canvas);
        EXPECT_FALSE(canvas->HasRendered());
        canvas->Show();
        ASSERT_TRUE(WaitForDrawing(*canvas));
        Frame(*canvas);
        EXPECT_TRUE(canvas->HasRendered());
        const auto pixels = ReadShown(*canvas);
        EXPECT_GT(Count(pixels, Cx(0) - 2, Cx(0) + 2, Cy(20), Cy(80), IsRed), 10);
        for (const DisplayObject& object : canvas->DisplayObjects())
            EXPECT_TRUE(object.segments.Empty());
    });
}

TEST_F(GraficTest, IdleLogoFrameClearsAndSwaps)
{
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        Frame(*canvas);
        EXPECT_TRUE(canvas->HasRendered());
        // The logo model is not read: an empty list, a black frame.
        const auto pixels = ReadShown(*canvas);
        EXPECT_EQ(Count(pixels, 0, width_ - 1, 0, height_ - 1, IsBlack), width_ * height_);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    });
}

TEST_F(GraficTest, TopViewShowsEachKindInItsColour)
{
    GetGuiParameters().viewMode = kViewTop;
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        Preview(*canvas);
        Frame(*canvas);
        const auto pixels = ReadShown(*canvas);

        // The rapid: red dashes, black between them.
        const int reds = Count(pixels, Cx(0) - 2, Cx(0) + 2, Cy(20), Cy(80), IsRed);
        EXPECT_GT(reds, 15);
        EXPECT_LT(reds, 45);
        // The range error: orange all along.
        EXPECT_GE(Count(pixels, Cx(100) - 2, Cx(100) + 2, Cy(20), Cy(80), IsOrange), 55);
        // The lit cut: neither black nor the unlit colours.
        const auto lit = [](Rgb8 c) { return !IsBlack(c) && !IsRed(c) && !IsOrange(c); };
        EXPECT_GE(Count(pixels, Cx(20), Cx(80), Cy(100) - 2, Cy(100) + 2, lit), 55);
        // Black elsewhere.
        EXPECT_EQ(Count(pixels, Cx(10), Cx(90), Cy(10), Cy(90), IsBlack), 81 * 81);
        EXPECT_EQ(Count(pixels, Cx(-90), Cx(-10), Cy(10), Cy(90), IsBlack), 81 * 81);
        EXPECT_EQ(Count(pixels, 0, 20, 0, 20, IsBlack), 21 * 21);
    });
}

// Every view mode, the empty preview and a program of zero extent leave OpenGL without an error
// and with the attribute stack back at 0.
TEST_F(GraficTest, FramesLeaveNoErrorAndNoPushedAttributes)
{
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        for (int i = 0; i < 20; ++i) {
            GetGuiParameters().viewMode = i % 4;
            if (i == 0)
                Preview(*canvas);
            if (i == 8) { // empty
                canvas->StartProgram("prog.nc");
                canvas->EndProgram();
            }
            if (i == 12) { // zero extent
                view_.SetPosition({});
                canvas->StartProgram("prog.nc");
                canvas->AddLine(Axes({0, 0, 0}), 10, false, nullptr, false);
                canvas->EndProgram();
            }
            if (i == 16)
                Preview(*canvas);
            Frame(*canvas);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << i;
            GLint depth = -1;
            glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
            EXPECT_EQ(depth, 0) << "frame " << i;
            EXPECT_TRUE(canvas->Camera().Projection(true).IsFinite());
        }
        EXPECT_TRUE(canvas->HasRendered());
    });
}

TEST_F(GraficTest, CompiledObjectGivesItsLinesInFeedbackMode)
{
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        Preview(*canvas);
        Frame(*canvas);
        ASSERT_EQ(canvas->DisplayObjects().size(), 1u);
        const unsigned list = canvas->DisplayObjects()[0].list;
        ASSERT_NE(list, 0u);

        std::vector<GLfloat> buffer(4096);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-200, 200, -200, 200, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glCallList(list);
        const GLint n = glRenderMode(GL_RENDER);
        ASSERT_GT(n, 0);

        // Each line: token, then two vertices of x, y, z and r, g, b, a.
        struct Line {
            float x0, x1;
            float r, g, b;
        };
        std::vector<Line> lines;
        for (GLint i = 0; i < n;) {
            const auto token = static_cast<GLenum>(buffer[static_cast<std::size_t>(i)]);
            ASSERT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) << token;
            const GLfloat* v = &buffer[static_cast<std::size_t>(i + 1)];
            lines.push_back({v[0], v[7], v[3], v[4], v[5]});
            i += 15;
        }
        ASSERT_EQ(lines.size(), 3u);
        // The rapid up X = 0 in red, the cut along 100 mm of X (window pixels: the box is 400 mm
        // wide), the range error in its colour.
        const float pixelsPerMm = static_cast<float>(canvas->GetClientSize().x) / 400;
        EXPECT_NEAR(lines[0].x1 - lines[0].x0, 0, 0.01);
        EXPECT_NEAR(lines[0].r, 1, 1e-3);
        EXPECT_NEAR(lines[0].g, 0, 1e-3);
        EXPECT_NEAR(lines[1].x1 - lines[1].x0, 100 * pixelsPerMm, 0.5);
        EXPECT_NEAR(lines[2].r, 0.913f, 0.01);
        EXPECT_NEAR(lines[2].g, 0.305f, 0.01);
        EXPECT_NEAR(lines[2].b, 0.055f, 0.01);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    });
}

TEST_F(GraficTest, SlowFramesLeaveTheObjectsOutWhileRunning)
{
    GetGuiParameters().viewMode = kViewTop;
    GetGuiParameters().refreshCut = 100;
    RunningBackEnd backEnd;
    SetActiveBackEnd(&backEnd);
    struct Case {
        std::int64_t longestIdle;
        bool shown;
    } cases[] = {{150, false}, {100, true}};
    for (const Case& c : cases)
        RunInWindow([&](wxFrame& frame) {
            SCOPED_TRACE(c.longestIdle);
            auto canvas = MakeCanvas(frame);
            Enable(*canvas);
            backEnd.running = false;
            Preview(*canvas);
            msPerRead_ = c.longestIdle;
            Frame(*canvas);
            EXPECT_EQ(canvas->GetRenderTime(), c.longestIdle);
            msPerRead_ = 0;
            backEnd.running = true;
            Frame(*canvas);
            auto pixels = ReadShown(*canvas);
            EXPECT_EQ(Count(pixels, Cx(100) - 2, Cx(100) + 2, Cy(20), Cy(80), IsOrange) > 50, c.shown);
            // A frame while running does not count as idle; after the run the objects are back.
            msPerRead_ = 1000;
            Frame(*canvas);
            msPerRead_ = 0;
            backEnd.running = false;
            Frame(*canvas);
            pixels = ReadShown(*canvas);
            EXPECT_GT(Count(pixels, Cx(100) - 2, Cx(100) + 2, Cy(20), Cy(80), IsOrange), 50);
        });
}

TEST_F(GraficTest, ViewMenuAndDoubleClick)
{
    GetGuiParameters().viewMode = kViewTop;
    GetGuiParameters().showMachine = true;
    GetGuiParameters().simpleMachine = false;
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        Preview(*canvas);
        Frame(*canvas); // the first frame of a shown program recentres
        const float centredX = canvas->Camera().panX;
        EXPECT_FLOAT_EQ(centredX, -centre_[0]);

        std::unique_ptr<wxMenu> menu = canvas->CreateViewMenu();
        const std::pair<int, bool> ticks[] = {
            {GCodeGrafic::kMenu3D, false},     {GCodeGrafic::kMenuTop, true},
            {GCodeGrafic::kMenuRight, false},  {GCodeGrafic::kMenuFront, false},
            {GCodeGrafic::kMenuMachine, true}, {GCodeGrafic::kMenuSimpleMachine, false}};
        for (auto [id, ticked] : ticks)
            EXPECT_EQ(menu->IsChecked(id), ticked) << id;

        // A left drag pans and the wheel zooms; a new view mode keeps both.
        auto mouse = [&](wxEventType type, int x, int y, int wheel = 0) {
            wxMouseEvent event(type);
            event.SetPosition({x, y});
            event.m_wheelRotation = wheel;
            event.SetEventObject(canvas.get());
            canvas->GetEventHandler()->ProcessEvent(event);
        };
        mouse(wxEVT_LEFT_DOWN, 100, 100);
        mouse(wxEVT_MOTION, 110, 100);
        mouse(wxEVT_LEFT_UP, 110, 100);
        mouse(wxEVT_MOUSEWHEEL, 110, 100, 120);
        Frame(*canvas);
        EXPECT_FLOAT_EQ(canvas->Camera().panX, centredX + 10);
        EXPECT_FLOAT_EQ(canvas->Camera().zoom, 1.05f);
        wxCommandEvent choose(wxEVT_MENU, GCodeGrafic::kMenuFront);
        canvas->OnViewMenu(choose);
        EXPECT_EQ(GetGuiParameters().viewMode, kViewFront);
        Frame(*canvas);
        EXPECT_FLOAT_EQ(canvas->Camera().panX, centredX + 10);
        EXPECT_FLOAT_EQ(canvas->Camera().zoom, 1.05f);
        for (int id : {GCodeGrafic::kMenuMachine, GCodeGrafic::kMenuSimpleMachine}) {
            wxCommandEvent toggle(wxEVT_MENU, id);
            canvas->OnViewMenu(toggle);
        }
        EXPECT_FALSE(GetGuiParameters().showMachine);
        EXPECT_TRUE(GetGuiParameters().simpleMachine);
        menu = canvas->CreateViewMenu();
        EXPECT_TRUE(menu->IsChecked(GCodeGrafic::kMenuFront));
        EXPECT_FALSE(menu->IsChecked(GCodeGrafic::kMenuTop));

        // A left double click toggles the centre and recentres for the new mode at the next frame.
        const bool onProgram = canvas->Camera().centreOnProgram;
        mouse(wxEVT_LEFT_DCLICK, 5, 5);
        EXPECT_NE(canvas->Camera().centreOnProgram, onProgram);
        Frame(*canvas);
        EXPECT_EQ(canvas->Camera().mouseMode, ViewCamera::kNone);
        EXPECT_FLOAT_EQ(canvas->Camera().panX, -canvas->GetMachineFrame().centre[0]);
        EXPECT_FLOAT_EQ(canvas->Camera().zoom, 1);
        mouse(wxEVT_LEFT_DCLICK, 5, 5);
        EXPECT_EQ(canvas->Camera().centreOnProgram, onProgram);
        Frame(*canvas);
        EXPECT_FLOAT_EQ(canvas->Camera().panX, centredX);
        EXPECT_FLOAT_EQ(canvas->Camera().panY, 0); // front view: minus the program's Z centre
    });
}

// ---------------------------------------------------------------------------------------------
// Models, tool shapes and the trail

class GraficModelTest : public GraficTest {
protected:
    // The shipped models in the test's resources folder, less the files named.
    void InstallModels(std::initializer_list<const char*> without = {})
    {
        const std::filesystem::path from = TALVEX_RESOURCES;
        for (const char* folder : {"stl", "tools"})
            std::filesystem::copy(from / folder, dir_.Resources() / folder,
                                  std::filesystem::copy_options::recursive);
        for (const char* file : without)
            std::filesystem::remove(dir_.Resources() / "tools" / file);
    }
    // Feedback of whatever `draw` renders.
    static std::vector<GLfloat> Feedback(const std::function<void()>& draw)
    {
        std::vector<GLfloat> buffer(1 << 21);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const GLint n = glRenderMode(GL_RENDER);
        buffer.resize(static_cast<std::size_t>(std::max(n, 0)));
        return buffer;
    }
    struct Tokens {
        std::vector<std::vector<std::array<float, 7>>> polygons; // x, y, z, r, g, b, a
        std::vector<std::array<std::array<float, 7>, 2>> lines;
    };
    static Tokens Parse(const std::vector<GLfloat>& b)
    {
        Tokens t;
        const auto vertex = [&](std::size_t i) {
            std::array<float, 7> v;
            std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(i), 7, v.begin());
            return v;
        };
        for (std::size_t i = 0; i < b.size();) {
            const auto token = static_cast<GLenum>(b[i]);
            if (token == GL_POLYGON_TOKEN) {
                const auto n = static_cast<std::size_t>(b[i + 1]);
                std::vector<std::array<float, 7>> polygon;
                for (std::size_t k = 0; k < n; ++k)
                    polygon.push_back(vertex(i + 2 + 7 * k));
                t.polygons.push_back(polygon);
                i += 2 + 7 * n;
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                t.lines.push_back({vertex(i + 1), vertex(i + 8)});
                i += 15;
            } else if (token == GL_POINT_TOKEN) {
                i += 8;
            } else {
                ADD_FAILURE() << "token " << token;
                break;
            }
        }
        return t;
    }
    // Triangles a list draws under a plain orthographic projection.
    static std::size_t Triangles(unsigned list)
    {
        return Parse(Feedback([&] {
                   glMatrixMode(GL_PROJECTION);
                   glLoadIdentity();
                   glOrtho(-200, 200, -200, 200, -200, 200);
                   glMatrixMode(GL_MODELVIEW);
                   glLoadIdentity();
                   glCallList(list);
               }))
            .polygons.size();
    }
    Tokens FrameTokens(GCodeGrafic& canvas)
    {
        return Parse(Feedback([&] { Frame(canvas); }));
    }
};

TEST_F(GraficModelTest, ToolShapesFromTheToolsFolderAndTheDefaultForAMissingOne)
{
    InstallModels({"drill.stl"});
    std::vector<std::string> log;
    ScopedLogSink sink([&](std::string_view line) { log.emplace_back(line); });
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        EXPECT_EQ(canvas->ToolShapeList(1), 0u);
        Enable(*canvas);
        for (int type = 0; type < kToolShapeCount; ++type)
            EXPECT_GT(Triangles(canvas->ToolShapeList(type)), 10u) << type;
        EXPECT_EQ(Triangles(canvas->ToolShapeList(2)), Triangles(canvas->ToolShapeList(17)));
        EXPECT_NE(Triangles(canvas->ToolShapeList(3)), Triangles(canvas->ToolShapeList(17)));
        for (const int type : {18, 19, -1})
            EXPECT_EQ(canvas->ToolShapeList(type), canvas->ToolShapeList(17)) << type;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    });
    const bool named = std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("Grafic: file not found:") != std::string::npos &&
               l.find("drill.stl") != std::string::npos;
    });
    EXPECT_TRUE(named);
}

TEST_F(GraficModelTest, FoamCutterDrawsTheWireBetweenItsTwoEnds)
{
    GetGuiParameters().viewMode = kViewTop;
    GetMachineSettings().MachineType = kFoamCutter;
    GetMachineSettings().FoamWireLen = 50;
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        canvas->SetToolPosition(Axes({10, 20, 0, 30, 45}), false);
        const Tokens t = FrameTokens(*canvas);
        const auto wire = std::find_if(t.lines.begin(), t.lines.end(), [](const auto& l) {
            return std::abs(l[0][3] - 0.6f) < 0.01f && std::abs(l[0][4] - 0.6f) < 0.01f;
        });
        ASSERT_NE(wire, t.lines.end());
        // The top view at zoom 1: one pixel per mm; X/Y (10, 20) to U/V (30, 45).
        EXPECT_NEAR((*wire)[1][0] - (*wire)[0][0], 20, 0.5);
        EXPECT_NEAR((*wire)[1][1] - (*wire)[0][1], 25, 0.5);
        EXPECT_TRUE(t.polygons.empty());
    });
}

TEST_F(GraficModelTest, ToolSpinsWithTheSpindleTurnsWithCAndHidesForNoTool)
{
    InstallModels();
    GetGuiParameters().showCoordSys = false; // the tool's are the only polygons
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        canvas->SetToolPosition(Axes({1, 1, 1}), false);
        const auto first = [&] {
            const Tokens t = FrameTokens(*canvas);
            std::vector<std::array<float, 3>> positions;
            if (!t.polygons.empty())
                for (const auto& v : t.polygons.front())
                    positions.push_back({v[0], v[1], v[2]});
            return positions;
        };
        const auto still = first();
        ASSERT_FALSE(still.empty());
        EXPECT_EQ(first(), still);
        view_.SetModalFlag(0, true); // spindle clockwise
        first();
        EXPECT_NE(first(), still);
        view_.SetModalFlag(0, false);

        // A knife turns with C, not with time.
        SetTangentialToolActive(true);
        canvas->SetToolPosition(Axes({1, 1, 1, 0, 0, 0}), false);
        const auto c0 = first();
        EXPECT_EQ(first(), c0);
        canvas->SetToolPosition(Axes({1, 1, 1, 0, 0, 90}), false);
        EXPECT_NE(first(), c0);
        SetTangentialToolActive(false);

        // With tools in the table, "no tool" shows nothing.
        ToolRecord tool;
        tool.number = 3;
        tool.type = 2;
        GetToolTable().Put(tool);
        canvas->Tools().ReloadTools();
        EXPECT_TRUE(FrameTokens(*canvas).polygons.empty());
        canvas->SetCurrentTool(3);
        EXPECT_FALSE(FrameTokens(*canvas).polygons.empty());
    });
}

TEST_F(GraficModelTest, WorkpieceStandsOnTheWorkZeroWithItsTopAtTheOffset)
{
    GetGuiParameters().viewMode = kViewFront;
    // A slab 10 x 10 x 5: its top and bottom faces.
    std::string bytes(80, ' ');
    const std::uint32_t count = 4;
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    const float tris[4][12] = {{0, 0, 1, 0, 0, 5, 10, 0, 5, 10, 10, 5},
                               {0, 0, 1, 0, 0, 5, 10, 10, 5, 0, 10, 5},
                               {0, 0, -1, 0, 0, 0, 10, 10, 0, 10, 0, 0},
                               {0, 0, -1, 0, 0, 0, 0, 10, 0, 10, 10, 0}};
    for (const auto& t : tris) {
        bytes.append(reinterpret_cast<const char*>(t), sizeof t);
        bytes.append(2, '\0');
    }
    const std::string path = dir_.Write("slab.stl", bytes).string();
    const std::string broken = dir_.Write("broken.stl", bytes.substr(0, 50)).string();
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        ASSERT_TRUE(canvas->LoadWorkpieceModel(path, false));
        Vector3D min, max;
        canvas->GetWorkpieceBounds(min, max);
        EXPECT_DOUBLE_EQ(max.z, 5);
        EXPECT_DOUBLE_EQ(max.x, 10);
        canvas->SetWorkpieceOffset({1, 2, 3});
        canvas->SetToolPosition(Axes({-50, 0, 0}), false); // a scene, not the logo
        const Tokens t = FrameTokens(*canvas);
        ASSERT_EQ(t.polygons.size(), 4u);
        float top = -1e9f, bottom = 1e9f, left = 1e9f, right = -1e9f;
        for (const auto& polygon : t.polygons)
            for (const auto& v : polygon) {
                top = std::max(top, v[1]);
                bottom = std::min(bottom, v[1]);
                left = std::min(left, v[0]);
                right = std::max(right, v[0]);
            }
        // The front view at zoom 1 with the machine zero in the middle of the window.
        const wxSize size = canvas->GetClientSize();
        EXPECT_NEAR(top, size.y / 2 + 3, 0.5);
        EXPECT_NEAR(bottom, size.y / 2 - 2, 0.5);
        EXPECT_NEAR(left, size.x / 2 + 1, 0.5);
        EXPECT_NEAR(right, size.x / 2 + 11, 0.5);

        // A file that cannot be read empties the model, leaves no box and keeps the canvas drawing.
        EXPECT_FALSE(canvas->LoadWorkpieceModel(broken, false));
        canvas->GetWorkpieceBounds(min, max);
        EXPECT_DOUBLE_EQ(max.x, 0);
        EXPECT_DOUBLE_EQ(max.z, 0);
        EXPECT_TRUE(FrameTokens(*canvas).polygons.empty());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    });
}

TEST_F(GraficModelTest, FramesWithLogoToolTrailAndWorkpieceLeaveNoError)
{
    InstallModels();
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        const std::string missing = (dir_.Root() / "missing.stl").string();
        for (int i = 0; i < 20; ++i) {
            GetGuiParameters().viewMode = i % 4;
            if (i == 5) {
                EXPECT_FALSE(canvas->LoadWorkpieceModel(missing, false));
            }
            if (i >= 3)
                canvas->SetToolPosition(Axes({static_cast<double>(i), 2, 3}), i % 2 == 0);
            if (i == 10)
                Preview(*canvas);
            if (i == 0) { // the idle frame reads and draws the logo
                const Tokens t = FrameTokens(*canvas);
                EXPECT_FALSE(t.polygons.empty()) << t.lines.size();
            } else
                Frame(*canvas);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << i;
            GLint depth = -1;
            glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
            EXPECT_EQ(depth, 0) << "frame " << i;
            GLint clientDepth = -1;
            glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &clientDepth);
            EXPECT_EQ(clientDepth, 0) << "frame " << i;
        }
        EXPECT_TRUE(canvas->HasRendered());
    });
}

// ---------------------------------------------------------------------------------------------
// Machine model, arrows, surface grid and the graphics-mode test

class GraficSceneTest : public GraficModelTest {
protected:
    void SetUp() override
    {
        GraficModelTest::SetUp();
        AxisParameters& axes = GetAxisParameters();
        axes.Axes[0].MinPosition = 0;
        axes.Axes[0].MaxPosition = 600;
        axes.Axes[1].MinPosition = 0;
        axes.Axes[1].MaxPosition = 400;
        axes.Axes[2].MinPosition = -100;
        axes.Axes[2].MaxPosition = 0;
    }
    // The models of the "stl" folder alone: no tool shape draws a polygon.
    void InstallStl()
    {
        std::filesystem::copy(std::filesystem::path(TALVEX_RESOURCES) / "stl", dir_.Resources() / "stl",
                              std::filesystem::copy_options::recursive);
    }
    // What a list draws under an orthographic box of the whole machine.
    static Tokens ListTokens(unsigned list)
    {
        return Parse(Feedback([&] {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-1000, 1000, -1000, 1000, -1000, 1000);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glCallList(list);
        }));
    }
    static bool HasColour(const std::array<float, 7>& v, float r, float g, float b)
    {
        return std::abs(v[3] - r) < 0.01f && std::abs(v[4] - g) < 0.01f && std::abs(v[5] - b) < 0.01f;
    }
    static void ExpectCleanGl(int frame)
    {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame;
        GLint depth = -1;
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 0) << "frame " << frame;
    }
};

TEST_F(GraficSceneTest, MachineFrameWallsAndKeepOutBox)
{
    GetGuiParameters().viewMode = kView3D;
    GetGuiParameters().showMachine = true;
    GetGuiParameters().simpleMachine = true;
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        Preview(*canvas);
        Frame(*canvas);
        EXPECT_NEAR(canvas->Camera().farPlane, 1456, 0.5);
        EXPECT_NEAR(canvas->Camera().sceneScale, 1.893, 0.001);

        // The simple machine: twelve grey edges of the travel box.
        const Tokens box = ListTokens(canvas->MachineFrameList());
        ASSERT_EQ(box.lines.size(), 12u);
        for (const auto& line : box.lines)
            EXPECT_TRUE(HasColour(line[0], 0.5f, 0.5f, 0.5f));
        EXPECT_TRUE(box.polygons.empty());
        EXPECT_EQ(canvas->KeepOutList(), 0u);

        // Walls: built once shown, chequer squares on the floor, the left and the back wall.
        EXPECT_EQ(canvas->MachineWallsList(), 0u);
        GetGuiParameters().simpleMachine = false;
        Frame(*canvas);
        const Tokens walls = ListTokens(canvas->MachineWallsList());
        int floor = 0, left = 0, back = 0;
        for (const auto& polygon : walls.polygons) {
            const auto same = [&](std::size_t k) {
                return std::all_of(polygon.begin(), polygon.end(),
                                   [&](const auto& v) { return std::abs(v[k] - polygon[0][k]) < 1e-3f; });
            };
            floor += same(1) ? 1 : 0;
            left += same(0) ? 1 : 0;
            back += same(2) ? 1 : 0;
        }
        EXPECT_GE(floor, 59 * 39);
        EXPECT_GE(left, 9 * 39);
        EXPECT_GE(back, 59 * 9);
        EXPECT_EQ(floor + left + back, static_cast<int>(walls.polygons.size()));

        // The keep-out area turned on: shown once the machine is rebuilt, in red.
        GetMachineSettings().AtcHasKeepout = true;
        GetMachineSettings().AtcKeepoutMin = {500, 0, -50};
        GetMachineSettings().AtcKeepoutMax = {600, 50, 0};
        Frame(*canvas);
        EXPECT_EQ(canvas->KeepOutList(), 0u);
        canvas->InvalidateMachine();
        GetGuiParameters().simpleMachine = false;
        for (int i = 0; i < 20; ++i) {
            if (i == 10)
                GetGuiParameters().simpleMachine = true;
            Frame(*canvas);
            ExpectCleanGl(i);
        }
        ASSERT_NE(canvas->KeepOutList(), 0u);
        const Tokens keepOut = ListTokens(canvas->KeepOutList());
        ASSERT_EQ(keepOut.lines.size(), 12u);
        for (const auto& line : keepOut.lines)
            EXPECT_TRUE(HasColour(line[1], 0.8f, 0, 0));
    });
}

TEST_F(GraficSceneTest, ArrowsStandAtTheWorkOriginWithTheMachineHidden)
{
    InstallStl();
    GetGuiParameters().viewMode = kViewTop;
    GetGuiParameters().showMachine = false;
    GetGuiParameters().showCoordSys = true;
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        Preview(*canvas);
        // The polygons of a frame are the arrows': their box in window pixels.
        const auto arrowBox = [&] {
            const Tokens t = FrameTokens(*canvas);
            std::array<float, 4> b{1e9f, 1e9f, -1e9f, -1e9f};
            for (const auto& polygon : t.polygons)
                for (const auto& v : polygon) {
                    b[0] = std::min(b[0], v[0]);
                    b[1] = std::min(b[1], v[1]);
                    b[2] = std::max(b[2], v[0]);
                    b[3] = std::max(b[3], v[1]);
                }
            EXPECT_FALSE(t.polygons.empty());
            return b;
        };
        const std::array<float, 4> atZero = arrowBox();
        EXPECT_GT(canvas->GetCoordScale(), 0);
        EXPECT_GT(canvas->Camera().panStep, 0);
        EXPECT_GT(atZero[2] - atZero[0], 3); // X arrow along the window's x
        EXPECT_GT(atZero[3] - atZero[1], 3); // Y arrow along its y

        Transformation level;
        level.SetOffset(Axes({50, 30, 0}));
        canvas->UpdateMachineTransform(level);
        const std::array<float, 4> moved = arrowBox();
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(moved[i] - atZero[i], i % 2 == 0 ? 50 : 30, 0.6) << i;
        ExpectCleanGl(0);
    });
}

TEST_F(GraficSceneTest, SurfaceIsTranslucentWithSteepCellsInTheirMaterial)
{
    GetGuiParameters().viewMode = kViewTop;
    GetGuiParameters().showMachine = false;
    GetGuiParameters().showCoordSys = false;
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        Preview(*canvas);
        // 2 x 2 cells of 40 mm over the path; the upper right point 30 mm up.
        std::vector<Vector3D> points;
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 2; ++i)
                points.emplace_back(10 + i * 40, 10 + j * 40, i == 2 && j == 2 ? 30 : 0);
        ASSERT_TRUE(canvas->SetSurface(2, 2, points));
        Tokens t = FrameTokens(*canvas);
        ASSERT_EQ(t.polygons.size(), 8u);
        int steep = 0;
        for (const auto& polygon : t.polygons) {
            const float alpha = polygon[0][6];
            EXPECT_LT(alpha, 1.0f);
            steep += std::abs(alpha - 0.33f) < 0.01f ? 1 : 0;
        }
        // Steepness is taken from a cell's lower-left point only: none reaches the upper right.
        EXPECT_EQ(steep, 0);
        // The path was drawn first, the surface over it.
        EXPECT_FALSE(t.lines.empty());

        points[8].z = 0;
        points[4].z = 30; // the centre: three cells reach it from their lower left
        ASSERT_TRUE(canvas->SetSurface(2, 2, points));
        t = FrameTokens(*canvas);
        ASSERT_EQ(t.polygons.size(), 8u);
        steep = 0;
        for (const auto& polygon : t.polygons)
            steep += std::abs(polygon[0][6] - 0.33f) < 0.01f ? 1 : 0;
        EXPECT_EQ(steep, 6);

        // Refused: the old surface is gone.
        EXPECT_FALSE(canvas->SetSurface(2, 2, std::vector<Vector3D>(8)));
        EXPECT_TRUE(FrameTokens(*canvas).polygons.empty());
        ExpectCleanGl(0);
    });
}

TEST_F(GraficSceneTest, GraficTestRunsToItsEndAndKeepsTheMode)
{
    InstallStl();
    GetGuiParameters().graficMode = 8;
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        Enable(*canvas);
        canvas->RequestGraficTest();
        int frames = 0;
        while (canvas->GraficTest().Requested() && frames < 100) {
            canvas->OnTimer(); // the test draws at every idle call
            ++frames;
        }
        EXPECT_EQ(frames, 19); // start, 17 for the window's own format, finish
        EXPECT_FALSE(canvas->GraficTest().Active());
        EXPECT_EQ(GetGuiParameters().graficMode, 8);
        EXPECT_FALSE(GetGuiParameters().glVendor.empty());
        EXPECT_FALSE(GetGuiParameters().glVersion.empty());
        EXPECT_FALSE(GetGuiParameters().glRenderer.empty());
        EXPECT_GE(canvas->GraficTest().PixelFormatCount(), 1);
        EXPECT_EQ(canvas->GraficTest().FastestPixelFormat(), canvas->PixelFormat());
        Frame(*canvas);
        ExpectCleanGl(0);
        EXPECT_TRUE(canvas->HasRendered());
    });
}

TEST_F(GraficSceneTest, StoredGraficModeAppliedOnlyWhenTheDisplayHasIt)
{
    int own = 0;
    RunInWindow([&](wxFrame& frame) {
        auto canvas = MakeCanvas(frame);
        own = canvas->PixelFormat();
    });
    ASSERT_NE(own, 0);
    for (const int mode : {999999, -1, own}) {
        GetGuiParameters().graficMode = mode;
        RunInWindow([&](wxFrame& frame) {
            SCOPED_TRACE(mode);
            auto canvas = MakeCanvas(frame);
            if (mode == own) {
                EXPECT_EQ(canvas->PixelFormat(), own);
            }
            Enable(*canvas);
            Frame(*canvas);
            EXPECT_TRUE(canvas->HasRendered());
            ExpectCleanGl(0);
        });
    }
}

} // namespace
} // namespace talvex::test
