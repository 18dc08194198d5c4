#pragma once
// The 3-D view: an OpenGL 1.x canvas that shows the loaded program as a tool path in the 3-D,
// top, front and right views, and at the same time the head of the preview chain. It is the
// preview stage itself: the interpreter's run at execution level 0 fills the stage's segment
// buffers, and the next frame compiles them into display lists in the canvas's context.
//
// Frames come only from the application's idle handler through OnTimer, which spaces them by
// the last frame's render time on a monotonic clock. Mouse and wheel input only change the
// camera; the next frame shows the result. GUI thread only.
#include "machine/SurfaceMapping.h"
#include "views/preview/Material.h"
#include "views/preview/PreviewStage.h"
#include "views/stl/StlReader.h"
#include "views/view3d/GraficModeTest.h"
#include "views/view3d/MachineModel.h"
#include "views/view3d/SurfaceGrid.h"
#include "views/view3d/ViewCamera.h"

#include <array>
#include <cstdint>
#include <memory>

#include <wx/glcanvas.h>

class wxMenu;
class wxGLAttributes;

namespace talvex {

class Transformation;

// An imported model's extent (the idle logo).
struct ModelRecord {
    unsigned list = 0;
    std::array<float, 3> min{}, max{}, size{};
    int largest = 0;
};

// A model the horseshoe import shows on the work zero.
struct WorkpieceModel {
    unsigned list = 0;
    std::array<float, 3> min{}, max{}, size{}, offset{};
};

struct LightRecord {
    std::array<float, 4> position{0, 0, 0, 1};
    std::array<float, 4> diffuse{}, specular{}, ambient{};
    std::array<float, 3> spotDirection{0, 0, -1};
    float constant = 1, linear = 0, quadratic = 0;
    float cutOff = 180, exponent = 0;
    bool enabled = false;
    bool spot = false;
};

class GCodeGrafic : public wxGLCanvas, public PreviewStage, public SurfaceDisplay {
public:
    // ids of the view menu
    enum : int {
        kMenu3D = 2001,
        kMenuTop = 2002,
        kMenuRight = 2003,
        kMenuFront = 2004,
        kMenuMachine = 2008,
        kMenuSimpleMachine = 2009
    };
    // The attribute list of the main window; null for the same list built in. 8 alpha bits are
    // asked for only where the display supports them. A stored graphics mode that names a
    // format of the display drawing to a window with depth and double buffer replaces the list.
    // The style and name given are replaced by full repaint on resize and "GLCanvas". `clock`:
    // milliseconds of a monotonic clock.
    GCodeGrafic(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                const wxString& name, const int* attributes, MonotonicMs clock = SteadyClockMs());
    ~GCodeGrafic() override;
    GCodeGrafic(const GCodeGrafic&) = delete;
    GCodeGrafic& operator=(const GCodeGrafic&) = delete;

    // Connects the window's events to the handlers; once, after construction.
    void BindEvents();
    // Until this is called every frame only swaps the buffers.
    void EnableDrawing() { drawingEnabled_ = true; }
    // The redraw clock: draws a frame when one is due.
    void OnTimer();
    // One frame.
    void Render();

    bool HasRendered() const { return hasRendered_; }
    int GetRenderTime() const { return static_cast<int>(lastRenderTime_); }
    // The machine model is rebuilt at the next frame (after machine parameters changed).
    void InvalidateMachine() { machineDirty_ = true; }
    // The pose of the coordinate-system arrows from the coordinate level in force.
    void UpdateMachineTransform(const Transformation& level);
    // The next frame starts the graphics-mode test.
    void RequestGraficTest() { graficTest_.Request(); }
    const GraficModeTest& GraficTest() const { return graficTest_; }

    void ClearSurface() override;
    bool SetSurface(int columns, int rows, const std::vector<Vector3D>& points) override;
    const SurfaceGrid& Surface() const { return surface_; }
    // Sets `visible` of every display object of the tool; false when none matched.
    bool SetToolVisible(int toolNumber, bool visible);
    const ViewCamera& Camera() const { return camera_; }
    const MachineFrame& GetMachineFrame() const { return machineFrame_; }
    const CoordSysPose& GetCoordSysPose() const { return coordPose_; }
    // The arrows' scale of the last scene frame.
    float GetCoordScale() const { return coordScale_; }
    // The machine's lists, 0 while not built.
    unsigned MachineFrameList() const { return machineLists_; }
    unsigned MachineWallsList() const { return wallsBuilt_ ? machineLists_ + 1 : 0; }
    unsigned KeepOutList() const { return keepOutList_; }
    // The number of the pixel format the window was created with; 0 when unknown.
    int PixelFormat() const;
    const GcgMaterial& Materials() const { return materials_; }

    void StartProgram(const std::string& fileName) override;
    void EndProgram() override;

    // Reads a binary STL file as the workpiece model, compiled at the next frame. False when it
    // cannot be read: the model is then empty. The flag is not used.
    bool LoadWorkpieceModel(const std::string& path, bool flag);
    // Why the last LoadWorkpieceModel failed; empty when the reader gave no reason.
    const std::string& WorkpieceError() const { return workpieceError_; }
    void GetWorkpieceBounds(Vector3D& min, Vector3D& max) const;
    // Drawn at the work zero plus this offset, its top at that height.
    void SetWorkpieceOffset(const Vector3D& offset);
    // The list that draws a tool type's shape placed and coloured; 0 before the shapes are loaded.
    unsigned ToolShapeList(int toolType) const;

    // The pop-up menu of view modes and machine model, check marks as the settings stand.
    std::unique_ptr<wxMenu> CreateViewMenu() const;
    void OnViewMenu(wxCommandEvent& event);

private:
    class TestHost : public GraficTestHost {
    public:
        explicit TestHost(GCodeGrafic& canvas) : canvas_(canvas) {}
        std::vector<PixelFormatInfo> DescribeFormats(const GlStrings& gl) override;
        std::vector<int> TestableFormats() override;
        int CurrentFormat() override;
        bool SetFormat(int number) override;
        GlStrings ReadGlStrings() override;
        bool LoadTestModel(const std::string& path) override;
        void ReleaseTestModel() override;
        void Report(const std::string& text) override;

    private:
        GCodeGrafic& canvas_;
    };

    static const int* DefaultAttributes();
    static wxGLAttributes DisplayAttributes(const int* attributes);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void ShowViewMenu();

    void CompilePendingObjects();
    void CompileObject(DisplayObject& object);
    void DeleteDisplayLists();
    void LoadToolShapes();
    void LoadToolShape(int index);
    void CompileWorkpiece();
    void DrawTrail();
    void DrawTool();
    void DrawWorkpiece();
    void BeginFrame();
    void InitLights();
    void ApplyLights();
    void SetBlending(bool on);
    bool IsIdleScene() const;
    void ApplyViewTransform();
    void DrawIdleLogo();
    void DrawLogoModel(const ModelRecord& model);
    void DrawTestFrame();
    void RefreshMachine();
    void DeleteMachineLists();
    void BuildMachineLists();
    void BuildMachineWalls();
    void DrawMachine();
    void DrawCoordSys();
    void LoadArrows();
    void DrawSurface();
    void DrawObjects();
    void ApplyRotaryTransform();
    void ResetView();

    std::unique_ptr<wxGLContext> glContext_;
    MonotonicMs clock_;
    RedrawClock redraw_;
    ViewAnimation animation_;
    ViewCamera camera_;
    MachineFrame machineFrame_;
    MachineTravel machineTravel_;
    unsigned machineLists_ = 0; // the frame box, then the walls
    unsigned keepOutList_ = 0;
    bool wallsBuilt_ = false;
    CoordSysPose coordPose_;
    float coordScale_ = 0;
    ModelRecord arrow_;
    unsigned arrowLists_ = 0; // the arrow model, then the set of three
    SurfaceGrid surface_;
    unsigned surfaceList_ = 0;
    bool surfaceDirty_ = false;
    TestHost testHost_{*this};
    GraficModeTest graficTest_;
    ModelRecord testLogo_;
    ModelRecord logo_;
    GcgMaterial materials_;
    std::array<LightRecord, 8> lights_{};
    bool lightsReady_ = false;
    bool drawingEnabled_ = false;
    bool hasRendered_ = false;
    // The view starts idle: the first shown program recentres it even when it was loaded before
    // the first logo frame (a program opened at start-up).
    bool logoShown_ = true;
    bool machineDirty_ = true;
    int modeTestState_ = -1;
    int logoMaterial_ = 1;
    unsigned toolShapeListBase_ = 0;
    unsigned toolShapeLists_ = 0;
    bool toolShapesLoaded_ = false;
    WorkpieceModel workpiece_;
    std::unique_ptr<StlMesh> pendingWorkpiece_; // read, waiting for the next frame's context
    std::string workpieceError_;
    std::int64_t lastRenderTime_ = 0;
    int longestIdleRenderTime_ = 0;
};

} // namespace talvex
