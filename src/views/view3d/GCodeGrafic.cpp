/*
 * Draws the preview, the machine, the tool, the workpiece and the surface map on an OpenGL canvas,
 * mostly from display lists. OnTimer decides whether a frame is due and calls Render, which makes
 * the context current, compiles what is pending and then draws the parts in a fixed order. Setting
 * a workpiece or surface just stores data and leaves a mark, because lists need the current
 * context. Machine points (x, y, z) are drawn at (x, z, -y). Dirty flags such as machineDirty_,
 * lightsReady_ and surfaceDirty_ tell the next frame what to rebuild.
 */
#include "views/view3d/GCodeGrafic.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "machine/AxisConfig.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/Transformation.h"
#include "views/view3d/GlxPixelFormats.h"
#include "views/view3d/StlImport.h"

#include <GL/gl.h>
#include <cmath>
#include <fstream>
#include <optional>
#include <vector>

#include <wx/dcclient.h>
#include <wx/menu.h>

namespace talvex {
namespace {

constexpr int kLogMessageLevel = kLogAlways | 3;
constexpr int kShapeMaterial = 3;
constexpr int kShankMaterial = 9;
constexpr int kToolMaterial = 9;
constexpr int kWorkpieceMaterial = 16;
constexpr int kWallMaterial = 9;
constexpr int kSurfaceMaterial = 29;
constexpr int kSteepSurfaceMaterial = 30;
// Of an arrow before the frame's scale: about a tenth of the machine's space diagonal.
constexpr float kArrowLength = 50;
constexpr std::array<float, 3> kFrameColour{0.5f, 0.5f, 0.5f};
constexpr std::array<float, 3> kKeepOutColour{0.8f, 0.0f, 0.0f};
constexpr std::array<float, 3> kWireColour{0.6f, 0.6f, 0.6f};

// Lets the palette set materials through an interface, so that the palette itself needs no OpenGL
// calls for it.
class GlMaterialTarget : public MaterialTarget {
public:
    void SetMaterial(const MaterialEntry& e) override
    {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, e.ambient.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, e.diffuse.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, e.specular.data());
        // OpenGL's exponent runs from 0 to 128, so an entry of 0.25 becomes 32.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128.0f * e.shininess);
    }
};

// Also used while a list is being compiled; the material calls are then recorded in that list.
void ApplyMaterial(const GcgMaterial& materials, int n)
{
    GlMaterialTarget target;
    materials.Apply(n, target);
}

// The attribute list with its alpha request removed when the display cannot give 8 alpha bits.
std::vector<int> ChooseAttributes(const int* requested)
{
    std::vector<int> list;
    // Steps by two, so the input must be name and value pairs ended by a 0 in a name's place. A
    // flag without a value would shift all that follows.
    for (const int* a = requested; *a != 0; a += 2) {
        list.push_back(a[0]);
        list.push_back(a[1]);
    }
    list.push_back(0);
    if (wxGLCanvas::IsDisplaySupported(list.data()))
        return list;
    std::vector<int> withoutAlpha;
    // The bound i + 1 < size leaves out the terminating 0, which is added again after the loop.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        if (list[i] != WX_GL_MIN_ALPHA) {
            withoutAlpha.push_back(list[i]);
            withoutAlpha.push_back(list[i + 1]);
        }
    withoutAlpha.push_back(0);
    return withoutAlpha;
}

// Two closed faces and the four edges joining them.
void DrawWireBox(const WireBox& box)
{
    // Corners 0 to 3 are one face and 4 to 7 the other. With i running to 4, i % 4 gives 0, 1, 2,
    // 3, 0 and closes the outline.
    for (std::size_t face = 0; face < 2; ++face) {
        glBegin(GL_LINE_STRIP);
        for (std::size_t i = 0; i <= 4; ++i)
            glVertex3fv(box.corners[face * 4 + i % 4].data());
        glEnd();
    }
    glBegin(GL_LINES);
    // Corner i and corner i + 4 face each other, which gives the joining edges.
    for (std::size_t i = 0; i < 4; ++i) {
        glVertex3fv(box.corners[i].data());
        glVertex3fv(box.corners[i + 4].data());
    }
    glEnd();
}

// The last import's box into a model record.
void CopyImport(ModelRecord& model)
{
    // Call directly after the import it belongs to: the result is shared, and the next import
    // replaces it. The record's list number is left alone.
    const StlImportResult& r = LastStlImport();
    model.min = r.min;
    model.max = r.max;
    model.size = r.size;
    model.largest = r.largest;
}

// A wire box list in one colour, unlit.
void CompileWireBox(unsigned list, const std::optional<WireBox>& box, const std::array<float, 3>& colour)
{
    // Without a box the list is still defined, just empty, so calling it draws nothing and needs
    // no special case.
    glNewList(list, GL_COMPILE);
    if (box) {
        // The saved attributes are restored inside the list, so calling it changes neither the
        // caller's colour nor its lighting.
        glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
        glDisable(GL_LIGHTING);
        glColor3fv(colour.data());
        DrawWireBox(*box);
        glPopAttrib();
    }
    glEndList();
}

} // namespace

const int* GCodeGrafic::DefaultAttributes()
{
    // Pairs of name and value (the value of the two flags is ignored), ended by 0.
    static const int list[] = {WX_GL_RGBA,
                               1,
                               WX_GL_DOUBLEBUFFER,
                               1,
                               WX_GL_MIN_RED,
                               8,
                               WX_GL_MIN_GREEN,
                               8,
                               WX_GL_MIN_BLUE,
                               8,
                               WX_GL_MIN_ALPHA,
                               8,
                               WX_GL_DEPTH_SIZE,
                               16,
                               WX_GL_STENCIL_SIZE,
                               0,
                               0};
    return list;
}

// Runs as an argument of the base class constructor, before the canvas exists, so it must not
// touch any member.
wxGLAttributes GCodeGrafic::DisplayAttributes(const int* attributes)
{
    wxGLAttributes display;
    // A pixel format stored in the settings takes precedence; the attribute list is the fallback.
    if (AddStoredFormat(display, GetGuiParameters().graficMode))
        return display;
    const std::vector<int> list = ChooseAttributes(attributes ? attributes : DefaultAttributes());
    display.Reset();
    ParseAttribList(list.data(), display);
    return display;
}

GCodeGrafic::GCodeGrafic(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long,
                         const wxString&, const int* attributes, MonotonicMs clock)
    : wxGLCanvas(parent, DisplayAttributes(attributes), id, pos, size, wxFULL_REPAINT_ON_RESIZE, "GLCanvas"),
      clock_(std::move(clock)), redraw_(clock_()), graficTest_(testHost_, GetGuiParameters(), GetStlDir())
{
    // logoMaterial_ keeps its initial value unless the dealer file holds an entry.
    int logoColour = 1;
    if (GetParameterFile(ParamFile::Dealer).GetInt("Logo_color", logoColour))
        logoMaterial_ = logoColour;
    glContext_ = std::make_unique<wxGLContext>(this);
    // Tells wxWidgets that painting covers the whole window, so it does not erase the background
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The records must exist before a current tool is chosen from them.
    Tools().ReloadTools();
    SetCurrentTool(0);
    Tools().SetToolShapePosition(RealState().GetMachinePosition());
    // The callback captures this, so the destructor has to take it back.
    SetToolOrientationReceiver([this](const Vector3D& v) { Tools().SetToolOrientation(v); });
}

GCodeGrafic::~GCodeGrafic()
{
    // Done first, so that no orientation can reach the canvas while it is being destroyed.
    SetToolOrientationReceiver({});
    // The context's lists go with it; deleting them first keeps a shared context clean.
    if (glContext_ && GetXWindow() && glContext_->SetCurrent(*this))
        DeleteDisplayLists();
}

void GCodeGrafic::BindEvents()
{
    Bind(wxEVT_PAINT, &GCodeGrafic::OnPaint, this);
    Bind(wxEVT_SIZE, &GCodeGrafic::OnSize, this);
    Bind(wxEVT_MOTION, &GCodeGrafic::OnMouseMove, this);
    Bind(wxEVT_ERASE_BACKGROUND, &GCodeGrafic::OnEraseBackground, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN})
        Bind(type, &GCodeGrafic::OnMouseDown, this);
    // A double click is delivered in place of the second press. It goes to the release handler,
    // which passes ButtonDClick() on to the camera.
    for (auto type : {wxEVT_LEFT_UP, wxEVT_MIDDLE_UP, wxEVT_RIGHT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DCLICK})
        Bind(type, &GCodeGrafic::OnMouseUp, this);
    Bind(wxEVT_MOUSEWHEEL, &GCodeGrafic::OnMouseWheel, this);
    // Keys belong to the hotkey layer.
    Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& e) { e.Skip(); });
    Bind(wxEVT_KEY_UP, [](wxKeyEvent& e) { e.Skip(); });
}

// ---------------------------------------------------------------------------------------------
// The preview's steps of the view

void GCodeGrafic::StartProgram(const std::string& fileName)
{
    // Otherwise a slow previous program would keep the new one's objects hidden while it runs.
    longestIdleRenderTime_ = 0;
    // A new preview rebuilds the machine model at its first frame.
    machineDirty_ = true;
    PreviewStage::StartProgram(fileName);
    camera_.farExtra = 0;
}

void GCodeGrafic::EndProgram()
{
    PreviewStage::EndProgram();
    const ProgramBox& box = GetProgramBox();
    // Both centres as (x, -y, z).
    const std::array<float, 3> centre{box.centre[0], -box.centre[1], box.centre[2]};
    float sum = 0;
    // farExtra becomes twice the distance between the machine's and the program's centre: 300 and
    // 400 apart on two axes is a distance of 500, which gives 1000.
    for (std::size_t i = 0; i < 3; ++i) {
        const float d = machineFrame_.centre[i] - centre[i];
        sum += d * d;
    }
    camera_.farExtra = 2 * std::sqrt(sum);
    camera_.centreOnProgram = true;
    camera_.rotationCentre = centre;
    // Light 2 stands over the program box, whose final size is known now. InitLights fills records
    // without calling OpenGL, so it may run here outside a frame.
    lightsReady_ = false;
    InitLights();
}

// A tool can own several display objects, so the search does not stop at the first. Returns false
// when the tool has none.
bool GCodeGrafic::SetToolVisible(int toolNumber, bool visible)
{
    bool found = false;
    for (DisplayObject& object : DisplayObjects())
        if (object.toolNumber == toolNumber) {
            object.visible = visible;
            found = true;
        }
    return found;
}

// ---------------------------------------------------------------------------------------------
// Display lists

void GCodeGrafic::CompilePendingObjects()
{
    // The preview cannot delete lists itself without a current context; it hands over the numbers
    // and they are deleted here.
    for (unsigned list : TakeRetiredLists())
        if (list != 0)
            glDeleteLists(list, 1);
    std::vector<DisplayObject>& objects = DisplayObjects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        DisplayObject& object = objects[i];
        // Empty segments mean that there is nothing new, and the list compiled earlier stays
        // valid.
        if (object.segments.Empty())
            continue;
        // The number is kept on a recompile; glNewList on an existing number replaces its
        // contents.
        if (object.list == 0)
            object.list = glGenLists(1);
        if (object.list == 0) {
            if (i == 0) {
                LogMessage(kLogMessageLevel, "Grafic: Error generating Mainobject");
                Print(Translate("Grafic: Error creating object"));
            } else {
                LogMessage(kLogMessageLevel, "Grafic: Error to generate new List by ToolChange");
            }
            // Cleared on failure too, or the same error would be logged and shown at each frame.
            object.segments.Clear();
            continue;
        }
        CompileObject(object);
        // The list now holds its own copy of the vertices, and the empty buffer marks the object
        // as done.
        object.segments.Clear();
    }
}

// Replays the buffer's runs into the object's list. A run carries its style and counts, and
// RunStart gives the index of its first vertex, normal and strip. Material is not recorded here:
// DrawObjects sets it before the call, so lit runs take the object's material and unlit ones their
// own colour.
void GCodeGrafic::CompileObject(DisplayObject& object)
{
    const SegmentBuffer& buf = object.segments;
    glNewList(object.list, GL_COMPILE);
    buf.ForEachRun([&](const SegmentRun& run, const RunStart& start) {
        const RunStyle& style = run.style;
        // Saved per run, so that stipple, colour or disabled lighting do not carry over into the
        // next one.
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT);
        if (!style.lit) {
            glDisable(GL_LIGHTING);
            glColor3fv(style.colour.data());
        }
        if (style.stippleFactor > 0) {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(style.stippleFactor, style.stipplePattern);
        }
        const bool normals = style.lit && style.normals;
        // Lit runs without normals of their own share one that points up in drawing axes;
        // otherwise the last normal set would still apply.
        if (style.lit && !style.normals)
            glNormal3f(0, 1, 0);
        if (run.primitive == RunPrimitive::Lines) {
            glBegin(GL_LINES);
            // Separate lines have one normal per segment and two vertices: with start.vertex = 10,
            // segment 2 uses vertices 14 and 15 and normal start.normal + 2.
            for (std::uint32_t s = 0; s < run.vertexCount / 2; ++s) {
                if (normals)
                    glNormal3fv(buf.Normal(start.normal + s));
                glVertex3fv(buf.Vertex(start.vertex + 2 * s));
                glVertex3fv(buf.Vertex(start.vertex + 2 * s + 1));
            }
            glEnd();
        } else {
            // Strips have one normal per vertex, so both positions advance by the strip's length.
            // After a strip of 3 the next begins 3 vertices and, if the run has normals, 3 normals
            // further on. Without normals n must stand still, because the buffer holds none for
            // this run.
            std::uint32_t v = start.vertex;
            std::uint32_t n = start.normal;
            for (std::uint32_t k = 0; k < run.stripCount; ++k) {
                const std::uint32_t length = buf.StripLength(start.strip + k);
                glBegin(GL_LINE_STRIP);
                for (std::uint32_t j = 0; j < length; ++j) {
                    if (normals)
                        glNormal3fv(buf.Normal(n + j));
                    glVertex3fv(buf.Vertex(v + j));
                }
                glEnd();
                v += length;
                if (normals)
                    n += length;
            }
        }
        glPopAttrib();
    });
    glEndList();
}

// Needs the context current. List numbers are set to 0 along with the deletion, since 0 is what
// the loading and drawing code takes as "not made yet".
void GCodeGrafic::DeleteDisplayLists()
{
    for (unsigned list : TakeRetiredLists())
        if (list != 0)
            glDeleteLists(list, 1);
    for (DisplayObject& object : DisplayObjects()) {
        if (object.list != 0)
            glDeleteLists(object.list, 1);
        object.list = 0;
        object.visible = false;
    }
    if (logo_.list != 0)
        glDeleteLists(logo_.list, 1);
    logo_.list = 0;
    if (workpiece_.list != 0)
        glDeleteLists(workpiece_.list, 1);
    workpiece_.list = 0;
    // The ranges are deleted with the same counts they were created with: two raw lists and one
    // placed list per shape.
    if (toolShapeLists_ != 0)
        glDeleteLists(toolShapeLists_, 2 * kToolShapeCount);
    if (toolShapeListBase_ != 0)
        glDeleteLists(toolShapeListBase_, kToolShapeCount);
    toolShapeLists_ = toolShapeListBase_ = 0;
    // Makes Render load the shapes again at its next full frame.
    toolShapesLoaded_ = false;
    DeleteMachineLists();
    if (arrowLists_ != 0)
        glDeleteLists(arrowLists_, 2);
    arrowLists_ = 0;
    if (surfaceList_ != 0)
        glDeleteLists(surfaceList_, 1);
    surfaceList_ = 0;
    // The grid keeps its points, so a shown surface can be compiled again from them.
    surfaceDirty_ = surface_.Shown();
    if (testLogo_.list != 0)
        glDeleteLists(testLogo_.list, 1);
    testLogo_.list = 0;
}

void GCodeGrafic::LoadToolShapes()
{
    // Set before anything can fail, so a failure is reported once and not repeated at every frame.
    toolShapesLoaded_ = true;
    // Shape 5 uses lists 10 and 11 of this range for its two solids and list 5 of the base range
    // for the finished tool.
    toolShapeLists_ = glGenLists(2 * kToolShapeCount);
    if (toolShapeLists_ == 0) {
        LogMessage(kLogMessageLevel, "Grafic: Error to generate Shapehelplist");
        Print(Translate("Grafic: out of memory"));
    }
    toolShapeListBase_ = glGenLists(kToolShapeCount);
    if (toolShapeListBase_ == 0) {
        LogMessage(kLogMessageLevel, "Grafic: Error to generate Shapelist");
        Print(Translate("Grafic: out of memory"));
    }
    // Both ranges are needed: the placed lists call the raw ones by number.
    if (toolShapeLists_ == 0 || toolShapeListBase_ == 0)
        return;
    for (int i = 0; i < kToolShapeCount; ++i)
        LoadToolShape(i);
}

// Shape i: its solids into lists 2i and 2i + 1, then list i of the base range draws them placed
// and coloured. Both solids are placed by the box of the whole model, so a shank stays on its
// cutter.
void GCodeGrafic::LoadToolShape(int i)
{
    // A copy, because the fallback below replaces the whole entry: the default file also brings
    // its own placement and its own number of solids.
    ToolShape shape = ToolShapes()[static_cast<std::size_t>(i)];
    std::string path = GetToolsDir() + "/" + shape.file;
    LogMessage(kLogMessageLevel, "ToolsShapeN %d, %s", i, path.c_str());
    if (!std::ifstream(path)) {
        LogMessage(kLogMessageLevel, "Grafic: file not found: %s", path.c_str());
        shape = ToolShapes()[kDefaultToolShape];
        path = GetToolsDir() + "/" + shape.file;
    }
    const unsigned first = toolShapeLists_ + 2 * static_cast<unsigned>(i);
    std::array<float, 3> min{}, max{};
    // If the import fails the box stays at zero, and the placed list is still defined below.
    if (ImportStlModel(path, first, 0)) {
        min = LastStlImport().min;
        max = LastStlImport().max;
    }
    // Solid 1 of the same file is the shank. When it cannot be read, the tool is drawn from its
    // first solid alone.
    const bool second = shape.secondSolid && ImportSTL(path, first + 1, 1);
    if (second)
        for (std::size_t k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], LastStlImport().min[k]);
            max[k] = std::max(max[k], LastStlImport().max[k]);
        }
    const ShapePlacement place = PlaceToolShape(shape.placement, min, max);
    const auto placeAndCall = [&](int material, unsigned list) {
        glPushMatrix();
        ApplyMaterial(materials_, material);
        // OpenGL applies the last transformation first: the model is shifted to its place and then
        // turned, the order PlaceToolShape reckons with.
        if (place.turnX != 0)
            glRotatef(place.turnX, 1, 0, 0);
        glTranslatef(place.translation[0], place.translation[1], place.translation[2]);
        glCallList(list);
        glPopMatrix();
    };
    // Lists cannot be nested while compiling, so the imports have to be finished by now. The calls
    // recorded here refer to the raw lists by number, which must therefore live as long as this
    // list.
    glNewList(toolShapeListBase_ + static_cast<unsigned>(i), GL_COMPILE);
    placeAndCall(kShapeMaterial, first);
    if (second)
        placeAndCall(kShankMaterial, first + 1);
    glEndList();
}

// Returns 0 before the shapes are loaded or when their allocation failed; DrawTool then draws
// nothing. Types 18 and 19 lead to list 17, the default shape.
unsigned GCodeGrafic::ToolShapeList(int toolType) const
{
    return toolShapeListBase_ == 0 ? 0 : toolShapeListBase_ + static_cast<unsigned>(ToolShapeIndex(toolType));
}

bool GCodeGrafic::LoadWorkpieceModel(const std::string& path, bool)
{
    // Reads the file without any OpenGL call, so it works while the view is hidden.
    // CompileWorkpiece picks the mesh up at the next frame.
    auto mesh = std::make_unique<StlMesh>();
    const StlReadResult result = ReadStlFile(path, 0, *mesh);
    const bool read = result.Ok();
    workpieceError_ = result.error;
    if (read)
        SetLastStlImport(*mesh);
    // A failed load leaves no box behind: the horseshoe import places its program by it.
    workpiece_.min = mesh->min;
    workpiece_.max = mesh->max;
    workpiece_.size = mesh->size;
    // Handed over after a failure as well: the empty mesh then replaces the model shown before.
    pendingWorkpiece_ = std::move(mesh);
    return read;
}

void GCodeGrafic::GetWorkpieceBounds(Vector3D& min, Vector3D& max) const
{
    // Model coordinates as read from the file, without the offset; all zeros after a failed load.
    min = {workpiece_.min[0], workpiece_.min[1], workpiece_.min[2]};
    max = {workpiece_.max[0], workpiece_.max[1], workpiece_.max[2]};
}

void GCodeGrafic::SetWorkpieceOffset(const Vector3D& offset)
{
    workpiece_.offset = {static_cast<float>(offset.x), static_cast<float>(offset.y),
                         static_cast<float>(offset.z)};
}

// The workpiece read since the last frame, into its list (made at the first model).
void GCodeGrafic::CompileWorkpiece()
{
    if (!pendingWorkpiece_)
        return;
    // Moving the pointer out clears the pending mark, and the mesh is freed on return. This also
    // holds when no list can be made, so the attempt is not repeated.
    const std::unique_ptr<StlMesh> mesh = std::move(pendingWorkpiece_);
    if (workpiece_.list == 0)
        workpiece_.list = glGenLists(1);
    if (workpiece_.list == 0) {
        LogMessage(kLogMessageLevel, "Grafic: Error to generate workpiece list");
        return;
    }
    CompileStlMesh(*mesh, workpiece_.list);
}

// ---------------------------------------------------------------------------------------------
// Frames

void GCodeGrafic::OnTimer()
{
    // One reading serves both the due test and the animation step, so the two agree on the time.
    const std::int64_t now = clock_();
    if (!redraw_.Due(now, lastRenderTime_, graficTest_.Requested()))
        return;
    // Swing and spin move on just before drawing and only for frames that are due.
    animation_.Advance(redraw_.Step(now));
    Render();
}

// The order of steps matters. Compiling comes before drawing, RefreshMachine before the view
// transform because it sets the camera's scale, and several early returns leave the frame to the
// logo, the test or the loading of shapes. The parts of the scene then rely on the model-view
// matrix that ApplyViewTransform has built.
void GCodeGrafic::Render()
{
    if (!IsShownOnScreen())
        return;
    const wxSize client = GetClientSize();
    // Taken afresh at each frame: BeginFrame sets the viewport from the camera's size.
    camera_.SetClientSize(client.x, client.y);
    if (!drawingEnabled_) {
        SetCurrent(*glContext_);
        glViewport(0, 0, client.x, client.y);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFlush();
        SwapBuffers();
        return;
    }
    // The preview stage is filling its buffers.
    if (IsBuilding())
        return;
    // Uses up one frame: -1 turns into -2 and drawing goes on with the next call.
    if (modeTestState_ == -1) {
        modeTestState_ = -2;
        return;
    }
    SetCurrent(*glContext_);
    // Deletes retired lists as well, and so must run after SetCurrent.
    CompilePendingObjects();
    CompileWorkpiece();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    BeginFrame();
    if (graficTest_.Requested()) {
        DrawTestFrame();
        return;
    }
    RefreshMachine();
    // Loading the shape files takes up this whole frame; drawing starts with the next one.
    if (!toolShapesLoaded_) {
        LoadToolShapes();
        lightsReady_ = false;
        return;
    }
    // Timing starts after compiling and loading, so that one-off work does not make the scene look
    // slow.
    const std::int64_t frameStart = clock_();
    // Without a shown program and a travelled path the idle logo swings.
    if (!IsProgramShown() && !Trail().HasPoints()) {
        DrawIdleLogo();
        return;
    }
    // The logo has changed the camera's field of view, so the first frame with a program asks for
    // a reset.
    if (logoShown_ && IsProgramShown()) {
        logoShown_ = false;
        camera_.mouseMode = ViewCamera::kReset;
    }
    if (camera_.mouseMode == ViewCamera::kReset) {
        ResetView();
        camera_.mouseMode = ViewCamera::kNone;
    }
    ApplyViewTransform();
    if (GetGuiParameters().showMachine)
        DrawMachine();
    coordScale_ = CoordSysScale(camera_.fieldOfView, camera_.sceneScale, true, camera_.zoom);
    if (GetGuiParameters().showCoordSys)
        DrawCoordSys();
    // Drawn before the rotary transform: the trail holds machine positions, while the program's
    // objects turn with the axis.
    DrawTrail();

    RotaryAxisView& rotary = RotaryView();
    if (rotary.active) {
        glPushMatrix();
        ApplyRotaryTransform();
    }
    BackEnd* backEnd = ActiveBackEnd();
    const bool running = backEnd && backEnd->IsRunning();
    // While a program runs, a slow scene leaves its objects out so the tool stays live.
    const bool skip = running && longestIdleRenderTime_ > GetGuiParameters().refreshCut;
    if (!skip && GetGuiParameters().showMainObject)
        DrawObjects();
    if (rotary.active)
        glPopMatrix();
    DrawTool();
    DrawWorkpiece();
    DrawSurface();

    glFlush();
    SwapBuffers();
    hasRendered_ = true;
    // Includes the buffer swap. OnTimer passes it to the due test for the next frame.
    lastRenderTime_ = clock_() - frameStart;
    // Measured while idle only. Frames without objects are quick, and counting them would say
    // nothing about the full scene.
    if (!running)
        longestIdleRenderTime_ = std::max(longestIdleRenderTime_, static_cast<int>(lastRenderTime_));
}

void GCodeGrafic::DrawIdleLogo()
{
    logoShown_ = true;
    // The list number serves as the "already tried" mark, so a missing logo file is not read again
    // at every frame.
    if (logo_.list == 0) {
        logo_ = ModelRecord{};
        logo_.list = glGenLists(1);
        const std::string path = GetStlDir() + "/logo.stl";
        if (logo_.list != 0 && ImportStlModel(path, logo_.list, 0)) {
            CopyImport(logo_);
            // The logo light stands above the model.
            lightsReady_ = false;
        }
    }
    DrawLogoModel(logo_);
    hasRendered_ = true;
}

// The test frame, timed.
void GCodeGrafic::DrawTestFrame()
{
    // DrawLogoModel ends with the buffer swap, so the time taken covers a complete frame. The
    // normal scene's render times are not touched.
    graficTest_.StartFrame();
    DrawLogoModel(testLogo_);
    graficTest_.StopFrame();
}

// The logo or the test model, swinging, alone in the window.
void GCodeGrafic::DrawLogoModel(const ModelRecord& model)
{
    glPushMatrix();
    SetBlending(false);
    glLoadIdentity();
    camera_.fieldOfView = 50;
    camera_.UpdateAspect();
    // Moves back by half the largest dimension times the focal scale, so small and large models
    // fill the window alike.
    glTranslatef(0, 0, -0.5f * model.size[static_cast<std::size_t>(model.largest)] * camera_.focalScale);
    glRotatef(animation_.logoSwingY, 0, 1, 0);
    glRotatef(animation_.logoSwingX, 1, 0, 0);
    // Brings the centre of the box to the origin, the point the model swings about: a box from 2
    // to 10 has size 8, and 4 - 10 = -6 cancels its centre at 6.
    glTranslatef(model.size[0] / 2 - model.max[0], model.size[1] / 2 - model.max[1],
                 model.size[2] / 2 - model.max[2]);
    ApplyMaterial(materials_, logoMaterial_);
    if (model.list != 0)
        glCallList(model.list);
    glPopMatrix();
    glFlush();
    SwapBuffers();
}

void GCodeGrafic::DrawObjects()
{
    for (const DisplayObject& object : DisplayObjects()) {
        if (object.list == 0 || !object.visible)
            continue;
        // The material is part of the lighting state, so restoring that state keeps one object's
        // material from reaching whatever is drawn next.
        glPushAttrib(GL_LIGHTING_BIT);
        ApplyMaterial(materials_, object.material);
        glCallList(object.list);
        glPopAttrib();
    }
}

void GCodeGrafic::ApplyRotaryTransform()
{
    const RotaryAxisView& rotary = RotaryView();
    const auto c = [&](int i) { return static_cast<float>(rotary.centre[i]); };
    // The centre vector has two uses: entries 0 to 2 are the point turned about, and the entry at
    // axisIndex is the angle in degrees.
    const float a = c(rotary.axisIndex);
    // Axis 3 turns about drawing x. The point (x, y, z) lies at (x, z, -y) in the drawing; the x
    // shift cancels out, since a turn about x leaves x alone.
    if (rotary.axisIndex == 3) {
        glTranslatef(-c(0), c(2), -c(1));
        glRotatef(a, 1, 0, 0);
        glTranslatef(c(0), -c(2), c(1));
    } else {
        // Any other axis turns about drawing z, which runs along the machine's y. Reading upwards:
        // bring the centre to the origin, turn, and put it back.
        glTranslatef(c(0), c(2), -c(1));
        glRotatef(a, 0, 0, 1);
        glTranslatef(-c(0), -c(2), c(1));
    }
}

// Stricter than the logo test in Render, as a started preview also ends the idle state. BeginFrame
// uses it to show the logo in perspective whatever the view mode.
bool GCodeGrafic::IsIdleScene() const
{
    return !IsProgramShown() && !Trail().HasPoints() && !IsPreviewStarted();
}

void GCodeGrafic::DrawTrail()
{
    const GcgToolPath& trail = Trail();
    if (!trail.HasPoints())
        return;
    glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
    // Array pointers are client state, which glPushAttrib does not cover; they need a push of
    // their own.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_LIGHTING);
    const GcgToolPath::Point* slots = trail.Slots();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Position and colour lie side by side in a slot, so both arrays use the slot's 24 bytes as
    // stride. The data is read straight from the ring during glDrawArrays, and nothing keeps the
    // pointers afterwards.
    glVertexPointer(3, GL_FLOAT, sizeof(GcgToolPath::Point), slots->position.data());
    glColorPointer(3, GL_FLOAT, sizeof(GcgToolPath::Point), slots->colour.data());
    for (const GcgToolPath::Span& span : trail.Spans())
        if (span.count > 0)
            glDrawArrays(GL_LINE_STRIP, span.first, span.count);
    glPopClientAttrib();
    glPopAttrib();
}

void GCodeGrafic::DrawTool()
{
    const ToolDisplay& tools = Tools();
    const AxisVector& p = tools.ToolShapePosition();
    const auto f = [](double v) { return static_cast<float>(v); };
    if (GetMachineSettings().MachineType == kFoamCutter) {
        // The hot wire from the X/Y end at height 0 to the U/V end at the wire length.
        const int u = tools.WireAxisU() >= 0 ? tools.WireAxisU() : 3;
        const int v = tools.WireAxisV() >= 0 ? tools.WireAxisV() : 4;
        glPushAttrib(GL_LIGHTING_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        glColor3fv(kWireColour.data());
        glBegin(GL_LINES);
        glVertex3f(f(p[0]), 0, f(-p[1]));
        glVertex3f(f(p[u]), f(GetMachineSettings().FoamWireLen), f(-p[v]));
        glEnd();
        glPopAttrib();
        return;
    }
    // With tools in the table, "no tool" shows nothing.
    if (tools.ToolRecordCount() > 1 && tools.currentToolRecord == 0)
        return;
    const MachineState* state = GetMachineState();
    // Bit 0 is asked first and wins over bit 1. With neither set, or without a machine state, the
    // mode stays 0 and the tool is drawn without spin.
    animation_.toolSpinMode = 0;
    if (state && state->TestModalBit(0))
        animation_.toolSpinMode = 3;
    else if (state && state->TestModalBit(1))
        animation_.toolSpinMode = 4;
    const ToolDisplayRecord& record = tools.Record(tools.currentToolRecord);
    glPushMatrix();
    // Turns depth testing on, so that the near side of the solid tool hides its far side.
    SetBlending(false);
    ApplyMaterial(materials_, kToolMaterial);
    glTranslatef(f(p[0]), f(p[2]), f(-p[1]));
    // A knife shows its real direction, taken from entry 5 of the position; other tools show the
    // animated angle.
    if (IsKnifeToolActive())
        glRotatef(f(p[5]), 0, 1, 0);
    else if (animation_.toolSpinMode != 0)
        glRotatef(static_cast<float>(animation_.toolSpinAngle), 0, 1, 0);
    // The length runs along drawing y, so the last two factors change places. Diameter 12 and
    // length 65 give a shapeScale of (2, 2, 1) and a call with (2, 1, 2).
    glScalef(f(record.shapeScale.x), f(record.shapeScale.z), f(record.shapeScale.y));
    if (const unsigned list = ToolShapeList(record.toolType))
        glCallList(list);
    SetBlending(true);
    glPopMatrix();
}

// On the work zero plus the offset, its top at that height, in drawing axes.
void GCodeGrafic::DrawWorkpiece()
{
    if (workpiece_.list == 0)
        return;
    AxisVector zero;
    if (const MachineState* state = GetMachineState())
        zero = state->GetCurrTransformation().GetTotalOffset();
    const float x = static_cast<float>(zero[0]) + workpiece_.offset[0];
    const float y = static_cast<float>(zero[1]) + workpiece_.offset[1];
    // Lowering by the model's height puts a 20 mm block at z = 0 on -20, so its top meets the work
    // zero.
    const float z = static_cast<float>(zero[2]) - workpiece_.size[2] + workpiece_.offset[2];
    glPushMatrix();
    SetBlending(false);
    ApplyMaterial(materials_, kWorkpieceMaterial);
    glTranslatef(x, z, -y);
    // The three turns together take a model point (x, y, z) to (x, z, -y). Starting with the last:
    // 90 about x gives (x, -z, y), 180 about y gives (-x, -z, -y), and 180 about z gives (x, z,
    // -y).
    glRotatef(180, 0, 0, 1);
    glRotatef(180, 0, 1, 0);
    glRotatef(90, 1, 0, 0);
    glCallList(workpiece_.list);
    SetBlending(true);
    glPopMatrix();
}

void GCodeGrafic::BeginFrame()
{
    if (graficTest_.Requested())
        graficTest_.Setup();
    InitLights();
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    SetBlending(true);
    glDepthFunc(GL_LESS);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    // Tools and arrows are drawn under a scale, which stretches their normals; without
    // renormalising, the scale would alter the brightness.
    glEnable(GL_NORMALIZE);
    glLineWidth(1);

    glViewport(0, 0, camera_.width, camera_.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glEnable(GL_LIGHTING);

    lights_[0].enabled = true;
    // With no display objects, or during the test, light 6 over the logo replaces lights 1 and 2
    // over the machine and the program.
    const bool idleLights = DisplayObjects().empty() || graficTest_.Requested();
    lights_[1].enabled = lights_[2].enabled = !idleLights;
    lights_[6].enabled = idleLights;
    lights_[7].enabled = false;
    ApplyLights();

    camera_.UpdateAspect();
    // The flat view modes use the other projection, except for the idle logo, which is meant to be
    // seen in depth.
    const bool perspective = GetGuiParameters().viewMode == kView3D || IsIdleScene();
    glLoadMatrixf(camera_.Projection(perspective).m.data());
    glMatrixMode(GL_MODELVIEW);
    // ApplyViewTransform multiplies onto this identity matrix.
    glLoadIdentity();
}

// Switches two states together: blended parts are drawn without a depth test, so they cover
// whatever came before, while solid parts are depth tested. Nothing is saved, so a caller has to
// set the mode it wants to leave behind.
void GCodeGrafic::SetBlending(bool on)
{
    if (on) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
    }
}

void GCodeGrafic::ApplyViewTransform()
{
    // Multiplies and does not replace, so it may run just once after BeginFrame has loaded the
    // identity.
    glMultMatrixf(camera_.ViewTransform(GetGuiParameters().viewMode).m.data());
}

void GCodeGrafic::ResetView()
{
    camera_.ResetView(GetGuiParameters().viewMode, GetProgramBox().centre, machineFrame_.centre);
}

// Fills the light records from the current machine, program and logo boxes without calling OpenGL.
// Whoever changes one of these boxes clears lightsReady_; the records reach OpenGL with the next
// ApplyLights.
void GCodeGrafic::InitLights()
{
    if (lightsReady_)
        return;
    // Also clears the enabled flags; BeginFrame sets them afresh for each frame after this call.
    lights_.fill(LightRecord{});
    const MachineFrame& m = machineFrame_;
    const ProgramBox& p = GetProgramBox();
    const ModelRecord& l = logo_;
    // In a position, a fourth value of 0 means a direction, as from a light infinitely far away,
    // and 1 means a point. An expression such as max - size / 2 gives the centre of a box: 80 - 80
    // / 2 = 40 for one from 0 to 80.
    auto set = [&](int i, std::array<float, 4> position, std::array<float, 4> ambient,
                   std::array<float, 4> diffuse, std::array<float, 4> specular) {
        LightRecord& r = lights_[static_cast<std::size_t>(i)];
        r.position = position;
        r.ambient = ambient;
        r.diffuse = diffuse;
        r.specular = specular;
        return std::ref(r);
    };
    set(0, {0, 1, 1, 0}, {0.7f, 0.7f, 0.7f, 1}, {0.7f, 0.7f, 0.7f, 1}, {0, 0, 0, 1}).get().enabled = true;
    set(1, {m.max[0] - m.size[0] / 2, m.max[2], m.max[1] - m.size[1] / 2, 1}, {0.2f, 0.2f, 0.2f, 1},
        {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1});
    // Above the program box's centre, in drawing coordinates (x, z, -y).
    LightRecord& spot = set(2, {p.max[0] - p.size[0] / 2, p.max[2], -(p.max[1] - p.size[1] / 2), 1},
                            {0, 0, 0, 1}, {0.7f, 0.7f, 0.8f, 1}, {0.9f, 0.9f, 1, 1});
    spot.spot = true;
    spot.spotDirection = {0, -1, 0};
    spot.cutOff = 170;
    spot.exponent = 50;
    set(6, {l.max[0] - l.size[0] / 2, l.max[1], l.max[2] - l.size[2] / 2, 1}, {0.2f, 0.2f, 0.4f, 1},
        {0.4f, 0.4f, 0.7f, 1}, {0.9f, 0.9f, 0.9f, 1})
        .get()
        .spot = true;
    set(7, {-1, 0, 1, 0}, {0.2f, 0.2f, 0.4f, 1}, {0.4f, 0.4f, 0.7f, 1}, {0.9f, 0.9f, 0.9f, 1});
    lightsReady_ = true;
}

void GCodeGrafic::ApplyLights()
{
    for (int i = 0; i < 8; ++i) {
        const LightRecord& r = lights_[static_cast<std::size_t>(i)];
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
        // Switched off before the test, so a light used in the last frame does not stay on when
        // its record is no longer enabled.
        glDisable(light);
        if (!r.enabled)
            continue;
        glLightfv(light, GL_POSITION, r.position.data());
        glLightfv(light, GL_AMBIENT, r.ambient.data());
        glLightfv(light, GL_DIFFUSE, r.diffuse.data());
        glLightfv(light, GL_SPECULAR, r.specular.data());
        // Cone and attenuation are sent for spot lights alone; the others keep what OpenGL has for
        // them.
        if (r.spot) {
            glLightfv(light, GL_SPOT_DIRECTION, r.spotDirection.data());
            // OpenGL takes 0..90 or 180 (no cone); a wider cone is the same as none.
            glLightf(light, GL_SPOT_CUTOFF, r.cutOff <= 90 ? r.cutOff : 180);
            glLightf(light, GL_SPOT_EXPONENT, r.exponent);
            glLightf(light, GL_CONSTANT_ATTENUATION, r.constant);
            glLightf(light, GL_LINEAR_ATTENUATION, r.linear);
            glLightf(light, GL_QUADRATIC_ATTENUATION, r.quadratic);
        }
        glEnable(light);
    }
    // Lights back faces too, so surfaces seen from behind, such as a surface map from below, do
    // not turn dark.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
}

// ---------------------------------------------------------------------------------------------
// Machine model and coordinate-system arrows

// The frame record and the camera sizes follow the machine whether it is shown or not: the pan
// and the arrows need them.
void GCodeGrafic::RefreshMachine()
{
    if (!machineDirty_)
        return;
    // Cleared first. StartProgram sets it again, so the machine's travel is read anew for each
    // preview.
    machineDirty_ = false;
    // The old lists show the old travel. They are built again when DrawMachine next finds none.
    DeleteMachineLists();
    machineTravel_ = CurrentMachineTravel();
    machineFrame_ = ComputeMachineFrame(machineTravel_);
    ApplyMachineScale(machineFrame_, GetGuiParameters().viewMode == kView3D, camera_);
    lightsReady_ = false;
}

void GCodeGrafic::DeleteMachineLists()
{
    // Needs the context current, like the other deletions.
    if (keepOutList_ != 0)
        glDeleteLists(keepOutList_, 1);
    if (machineLists_ != 0)
        glDeleteLists(machineLists_, 2);
    keepOutList_ = machineLists_ = 0;
    // The walls were the second list of the deleted pair and have to be compiled again.
    wallsBuilt_ = false;
}

void GCodeGrafic::BuildMachineLists()
{
    const MachineSettings& settings = GetMachineSettings();
    // A failure here is reported but does not keep the frame from being built.
    if (settings.AtcHasKeepout) {
        keepOutList_ = glGenLists(1);
        if (keepOutList_ == 0) {
            LogMessage(kLogMessageLevel, "DrawMachine (gcodegrafic): out of memory to create keepout area");
            Print(Translate("Error in grafic: out of memory"));
        } else {
            CompileWireBox(keepOutList_, MachineBox(settings.AtcKeepoutMin, settings.AtcKeepoutMax), kKeepOutColour);
        }
    }
    // The first list is the wire frame, filled here; the second is kept for the walls.
    machineLists_ = glGenLists(2);
    if (machineLists_ == 0) {
        LogMessage(kLogMessageLevel, "DrawMachine (gcodegrafic): out of memory to create simple frame");
        Print(Translate("Error in grafic: out of memory"));
        return;
    }
    const MachineTravel& t = machineTravel_;
    std::optional<WireBox> frame;
    // A travel that is not finite or has its limits reversed gives no box, and the frame list
    // stays empty.
    if (IsFiniteTravel(t) && t.xmax >= t.xmin && t.ymax >= t.ymin && t.zmax >= t.zmin)
        frame = MachineBox({t.xmin, t.ymin, t.zmin}, {t.xmax, t.ymax, t.zmax});
    CompileWireBox(machineLists_, frame, kFrameColour);

    wallsBuilt_ = false;
    // Light 1 stands over the machine.
    lightsReady_ = false;
}

// The walls only once they are shown: a large machine has up to 300,000 squares.
void GCodeGrafic::BuildMachineWalls()
{
    // Set at the start, so that running out of memory does not repeat this long job at every
    // frame.
    wallsBuilt_ = true;
    const MachineWalls walls = PlanMachineWalls(machineTravel_);
    // Clears errors left by earlier calls, so that the check at the end reports on this list
    // alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glNewList(machineLists_ + 1, GL_COMPILE);
    glBegin(GL_QUADS);
    // All squares go into a single glBegin block. OpenGL allows no error query inside such a
    // block, so the check waits until the list is closed.
    ForEachWallSquare(machineFrame_, walls, [](int, const ChequerSquare& square) {
        glNormal3fv(square.normal.data());
        for (const auto& corner : square.corners)
            glVertex3fv(corner.data());
    });
    glEnd();
    glEndList();
    if (glGetError() == GL_OUT_OF_MEMORY) {
        LogMessage(kLogMessageLevel, "DrawMachine (gcodegrafic): Grafic: out of memory to create machinequads");
        Print(Translate("Grafic: out of memory"));
    }
}

void GCodeGrafic::DrawMachine()
{
    // Built when the machine is first shown, not when its travel changes.
    if (machineLists_ == 0)
        BuildMachineLists();
    // BuildMachineLists may just have cleared lightsReady_. The records are refilled here and take
    // effect when the next frame applies them.
    InitLights();
    if (machineLists_ == 0)
        return;
    // The list shows that a zone existed when it was built, the setting that it is still wanted.
    const bool keepOut = keepOutList_ != 0 && GetMachineSettings().AtcHasKeepout;
    if (GetGuiParameters().simpleMachine) {
        glCallList(machineLists_);
    } else {
        if (!wallsBuilt_)
            BuildMachineWalls();
        glPushMatrix();
        ApplyMaterial(materials_, kWallMaterial);
        // Walls are blended, so this also suspends the depth test; the call after the list brings
        // it back for the parts that follow.
        SetBlending(true);
        glCallList(machineLists_ + 1);
        SetBlending(false);
        glPopMatrix();
    }
    if (keepOut)
        glCallList(keepOutList_);
}

void GCodeGrafic::UpdateMachineTransform(const Transformation& level)
{
    // Just stores the pose; DrawCoordSys uses it at the next frame, so this may be called without
    // a current context.
    coordPose_ = ComputeCoordSysPose(level);
}

// The arrow model, then a list of three arrows along local x (material 25), -z (27) and y (26):
// the pose matrix turns them onto X, Y and Z of the coordinate system. The model points along its
// +z from its base; each arrow is turned so that it starts at the origin and points outwards.
void GCodeGrafic::LoadArrows()
{
    arrowLists_ = glGenLists(2);
    if (arrowLists_ == 0) {
        LogMessage(kLogMessageLevel, "DrawCoordSys (gcodegrafic): Out of memory to create Coordsystem");
        Print(Translate("Grafic: out of memory"));
        return;
    }
    arrow_ = ModelRecord{};
    arrow_.list = arrowLists_;
    const std::string path = GetStlDir() + "/arrow.stl";
    if (ImportStlModel(path, arrowLists_, 0))
        CopyImport(arrow_);
    else
        LogMessage(kLogMessageLevel, "DrawCoordSys (gcodegrafic): cannot load %s", path.c_str());
    // Centred on its axis, its base at 0, pointing down local z, kArrowLength long whatever the
    // model's own size.
    const float length = arrow_.size[2] > 0 ? kArrowLength / arrow_.size[2] : 1.0f;
    // Read from the last call upwards: shift the base's centre to the origin, scale, and turn the
    // arrow to point down local z. The shift comes first, so it is in the model's own units.
    const auto place = [&] {
        glRotatef(180, 1, 0, 0);
        glScalef(length, length, length);
        glTranslatef(-(arrow_.min[0] + arrow_.size[0] / 2), -(arrow_.min[1] + arrow_.size[1] / 2), -arrow_.min[2]);
        glCallList(arrowLists_);
    };
    glNewList(arrowLists_ + 1, GL_COMPILE);
    glPushMatrix();
    // A turn of 270 degrees about y takes -z to +x.
    glRotatef(270, 0, 1, 0);
    ApplyMaterial(materials_, 25);
    place();
    glPopMatrix();
    glPushMatrix();
    // A turn about z leaves an arrow along -z pointing where it did and merely rolls it about its
    // own axis.
    glRotatef(90, 0, 0, 1);
    ApplyMaterial(materials_, 27);
    place();
    glPopMatrix();
    glPushMatrix();
    ApplyMaterial(materials_, 26);
    // A turn of 90 degrees about x takes -z to +y.
    glRotatef(90, 1, 0, 0);
    place();
    glPopMatrix();
    glEndList();
}

void GCodeGrafic::DrawCoordSys()
{
    if (arrowLists_ == 0)
        LoadArrows();
    // Still 0 after a failed allocation: nothing is drawn, and the next frame tries again.
    if (arrowLists_ == 0)
        return;
    const bool view3D = GetGuiParameters().viewMode == kView3D;
    coordScale_ = CoordSysScale(camera_.fieldOfView, camera_.sceneScale, view3D, camera_.zoom);
    const std::array<float, 3>& o = coordPose_.origin;
    glPushMatrix();
    // Drawn over everything.
    SetBlending(true);
    glMatrixMode(GL_MODELVIEW);
    // The origin is given in machine axes and is converted to the drawing's. The scale is applied
    // inside the pose, so it resizes the arrows without moving their origin.
    glTranslatef(o[0], o[2], -o[1]);
    glMultMatrixf(coordPose_.matrix.m.data());
    glScalef(coordScale_, coordScale_, coordScale_);
    glCallList(arrowLists_ + 1);
    SetBlending(false);
    glPopMatrix();
}

// ---------------------------------------------------------------------------------------------
// Surface map

void GCodeGrafic::ClearSurface()
{
    // Makes no OpenGL call; the old list is deleted by DrawSurface at the next frame.
    surface_.Clear();
    surfaceDirty_ = true;
}

bool GCodeGrafic::SetSurface(int columns, int rows, const std::vector<Vector3D>& points)
{
    const bool set = surface_.Set(columns, rows, points);
    // Set whatever Set returns, so that the list is brought into line with what the grid holds
    // now.
    surfaceDirty_ = true;
    return set;
}

// Compiled once when set (at the next frame), then one call a frame: a fine grid has millions of
// triangles.
void GCodeGrafic::DrawSurface()
{
    if (surfaceDirty_) {
        surfaceDirty_ = false;
        if (surfaceList_ != 0)
            glDeleteLists(surfaceList_, 1);
        surfaceList_ = 0;
        if (surface_.Shown())
            surfaceList_ = glGenLists(1);
        if (surfaceList_ != 0) {
            glNewList(surfaceList_, GL_COMPILE);
            ApplyMaterial(materials_, kSurfaceMaterial);
            // Materials change only where the steepness does: cells flat, flat, steep, flat cause
            // two changes and three triangle blocks. With millions of triangles, one material call
            // per cell would swell the list.
            bool steepMaterial = false;
            glBegin(GL_TRIANGLES);
            surface_.ForEachCell([&](const SurfaceGrid::Triangle& a, const SurfaceGrid::Triangle& b, bool steep) {
                if (steep != steepMaterial) {
                    glEnd();
                    ApplyMaterial(materials_, steep ? kSteepSurfaceMaterial : kSurfaceMaterial);
                    steepMaterial = steep;
                    glBegin(GL_TRIANGLES);
                }
                for (const SurfaceGrid::Triangle* t : {&a, &b}) {
                    glNormal3fv(t->normal.data());
                    for (const auto& v : t->vertices)
                        glVertex3fv(v.data());
                }
            });
            glEnd();
            glEndList();
        }
    }
    // Covers both a cleared surface and a list that could not be allocated.
    if (!surface_.Shown() || surfaceList_ == 0)
        return;
    glPushMatrix();
    // The list sets materials; restoring the lighting state afterwards keeps them from later
    // parts.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glEnable(GL_NORMALIZE);
    glCallList(surfaceList_);
    glPopAttrib();
    glPopMatrix();
}

// ---------------------------------------------------------------------------------------------
// The graphics-mode test's window side. X11 cannot change the visual of an existing window: the
// test measures the canvas's own format only.

std::vector<PixelFormatInfo> GCodeGrafic::TestHost::DescribeFormats(const GlStrings& gl)
{
    return DescribeDisplayFormats(IsSoftwareRenderer(gl.renderer));
}

std::vector<int> GCodeGrafic::TestHost::TestableFormats()
{
    const int own = CanvasFormatNumber(canvas_);
    // A format number of 0 means that the canvas's format is unknown, and the test then gets
    // nothing to try.
    return own != 0 ? std::vector<int>{own} : std::vector<int>{};
}

int GCodeGrafic::TestHost::CurrentFormat()
{
    return CanvasFormatNumber(canvas_);
}

bool GCodeGrafic::TestHost::SetFormat(int number)
{
    // Does not switch anything: it succeeds only if the wanted format is the one the canvas
    // already has.
    return number == CanvasFormatNumber(canvas_);
}

GlStrings GCodeGrafic::TestHost::ReadGlStrings()
{
    const auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        // glGetString returns null on an error, for example without a current context, and a
        // std::string must not be built from null.
        return std::string(s ? s : "");
    };
    return {text(GL_VENDOR), text(GL_VERSION), text(GL_RENDERER)};
}

bool GCodeGrafic::TestHost::LoadTestModel(const std::string& path)
{
    ModelRecord& model = canvas_.testLogo_;
    model = ModelRecord{};
    model.list = glGenLists(1);
    // On failure ReleaseTestModel deletes the list and leaves a blank record, so the test logo is
    // never left half loaded.
    if (model.list != 0 && ImportStlModel(path, model.list, 0)) {
        CopyImport(model);
        return true;
    }
    ReleaseTestModel();
    return false;
}

void GCodeGrafic::TestHost::ReleaseTestModel()
{
    ModelRecord& model = canvas_.testLogo_;
    if (model.list != 0)
        glDeleteLists(model.list, 1);
    model = ModelRecord{};
}

int GCodeGrafic::PixelFormat() const
{
    return CanvasFormatNumber(*this);
}

void GCodeGrafic::TestHost::Report(const std::string& text)
{
    LogMessage(kLogMessageLevel, "%s", text.c_str());
    Print(text);
}

// ---------------------------------------------------------------------------------------------
// Window events

void GCodeGrafic::OnPaint(wxPaintEvent&)
{
    // Frames come from the redraw clock.
    wxPaintDC dc(this);
}

void GCodeGrafic::OnSize(wxSizeEvent& event)
{
    Refresh(true);
    event.Skip();
}

namespace {
MouseButton ButtonOf(const wxMouseEvent& event)
{
    // Press, release and double click are tested alike, because both mouse handlers use this.
    // Whatever is neither left nor right counts as the middle button.
    if (event.LeftDown() || event.LeftUp() || event.LeftDClick())
        return MouseButton::Left;
    if (event.RightDown() || event.RightUp() || event.RightDClick())
        return MouseButton::Right;
    return MouseButton::Middle;
}
} // namespace

void GCodeGrafic::OnMouseDown(wxMouseEvent& event)
{
    camera_.ButtonDown(event.GetX(), event.GetY(), ButtonOf(event));
    event.Skip();
}

void GCodeGrafic::OnMouseUp(wxMouseEvent& event)
{
    // The camera decides whether a release was a request for the menu or the end of a drag; the
    // menu opens on its answer.
    if (camera_.ButtonUp(event.GetX(), event.GetY(), ButtonOf(event), event.ButtonDClick()))
        ShowViewMenu();
    event.Skip();
}

void GCodeGrafic::OnMouseMove(wxMouseEvent& event)
{
    camera_.Motion(event.GetX(), event.GetY(), GetGuiParameters().viewMode != kView3D);
    event.Skip();
}

void GCodeGrafic::OnMouseWheel(wxMouseEvent& event)
{
    // Not passed on with Skip, unlike the other mouse events, so the wheel does not also scroll a
    // parent window.
    camera_.Wheel(event.GetWheelRotation(), GetGuiParameters().viewMode != kView3D);
}

// The check marks are taken from the settings at this moment, which is why ShowViewMenu builds a
// new menu at each call.
std::unique_ptr<wxMenu> GCodeGrafic::CreateViewMenu() const
{
    const GuiParameters& gui = GetGuiParameters();
    auto menu = std::make_unique<wxMenu>();
    menu->AppendCheckItem(kMenu3D, wxString::FromUTF8(Translate("3D-View")))->Check(gui.viewMode == kView3D);
    menu->AppendCheckItem(kMenuTop, wxString::FromUTF8(Translate("Top-View")))
        ->Check(gui.viewMode == kViewTop);
    menu->AppendCheckItem(kMenuRight, wxString::FromUTF8(Translate("Right View")))
        ->Check(gui.viewMode == kViewRight);
    menu->AppendCheckItem(kMenuFront, wxString::FromUTF8(Translate("Front-View")))
        ->Check(gui.viewMode == kViewFront);
    menu->AppendSeparator();
    menu->AppendCheckItem(kMenuMachine, wxString::FromUTF8(Translate("Machine")))->Check(gui.showMachine);
    menu->AppendCheckItem(kMenuSimpleMachine, wxString::FromUTF8(Translate("simple Machine")))
        ->Check(gui.simpleMachine);
    return menu;
}

void GCodeGrafic::ShowViewMenu()
{
    // PopupMenu returns after the menu has closed and the choice has been handled, so the menu may
    // be destroyed at the end of this function.
    std::unique_ptr<wxMenu> menu = CreateViewMenu();
    menu->Bind(wxEVT_MENU, &GCodeGrafic::OnViewMenu, this);
    PopupMenu(menu.get());
}

void GCodeGrafic::OnViewMenu(wxCommandEvent& event)
{
    // A new view mode keeps pan and zoom; a double click recentres.
    GuiParameters& gui = GetGuiParameters();
    // Changes settings and draws nothing; Render reads them at the next frame. The four view modes
    // exclude one another, while the two machine entries are toggles.
    switch (event.GetId()) {
    case kMenu3D:
        gui.viewMode = kView3D;
        break;
    case kMenuTop:
        gui.viewMode = kViewTop;
        break;
    case kMenuRight:
        gui.viewMode = kViewRight;
        break;
    case kMenuFront:
        gui.viewMode = kViewFront;
        break;
    case kMenuMachine:
        gui.showMachine = !gui.showMachine;
        break;
    case kMenuSimpleMachine:
        gui.simpleMachine = !gui.simpleMachine;
        break;
    default:
        event.Skip();
        break;
    }
}

} // namespace talvex
