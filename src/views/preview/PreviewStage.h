#pragma once
// The tool-path preview: the stage at the head of the interpreter's chain while the main window
// rebuilds the preview of the loaded program (execution level 0, GUI thread). Every move becomes
// line segments in one display object per tool; the stage also sums the machining-time
// estimate, the bounding box of the cutting segments and the program box, and records per
// program line where the tool is, for the line cursor.
//
// No toolkit and no OpenGL here: the segments wait in each object's SegmentBuffer until the
// 3-D view compiles them into the object's display list at its next frame (a hidden view has no
// GL context to compile into). The view embeds the stage, forwards its FrontEnd operations and
// adds its own steps around StartProgram and EndProgram (the trail reset, the lights, the
// camera centre from ProgramBox); it deletes the lists that TakeRetiredLists hands it.
//
// Positions arrive in program coordinates and are drawn in machine coordinates through the
// transformation in force of the attached machine-state view; a machine point (x, y, z) is the
// drawing vertex (x, z, -y).
#include "core/AxisVector.h"
#include "core/Vector3D.h"
#include "interp/FrontEnd.h"
#include "views/preview/ExtentBox.h"
#include "views/preview/RotaryAxisView.h"
#include "views/preview/SegmentBuffer.h"
#include "views/preview/ToolDisplay.h"
#include "views/preview/ToolPath.h"

#include <array>
#include <string>
#include <vector>

namespace talvex {

struct DisplayObject {
    unsigned list = 0; // the view's display list; 0 until it has compiled `segments`
    int toolNumber = 0;
    int material = 1;
    bool visible = true;
    SegmentBuffer segments; // waiting to be compiled; the view clears it afterwards
};

// One entry per program line: where the tool was for that line, machine coordinates.
struct LineTagEntry {
    float x = 0, y = 0, z = 0;
    bool reached = false; // a move of the line itself set it
};
static_assert(sizeof(LineTagEntry) == 16);

struct ProgramBox {
    std::array<float, 3> min{}, max{}, size{};
    int largest = 0; // index of the largest size
    std::array<float, 3> centre{}, centreCopy{};
    float diagonal = 0;
};

class PreviewStage : public FrontEnd {
public:
    PreviewStage();

    void StartProgram(const std::string& fileName) override;
    void EndProgram() override;
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTangentialTurn) override;
    void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                bool clockwise) override;
    void SetRangeError(bool on) override { rangeError_ = on; }
    void BeginContour() override { contourPen_ = programPosition_; }
    void ContourLine(const AxisVector& target) override;
    void ContourArc(const AxisVector& target, const Vector3D& centre, int normalAxis,
                    bool clockwise) override;
    void EndContour() override {}
    void AddCmd(const MachineCommand& command) override;
    void ReadbackPosition(AxisVector& position) override { position = currentPosition_; }

    // Switches the tool record; while a preview is built, a different tool starts a new display
    // object.
    void SetCurrentTool(int toolNumber);
    // The program's line count, before each rebuild.
    void SetTotalLines(int n);
    // Seconds.
    double GetEstimatedTime() const { return estimatedTime_; }
    // The box of the drawn Cut and Engrave segments, machine coordinates. False, with zero
    // corners, when the preview has none.
    bool GetBounds(Vector3D& min, Vector3D& max) const;
    // With Auto_Opt on, the merge distance Opt_Dist from the size of the program file.
    static void SetResolutionByFileSize(const std::string& fileName);
    // Puts the tool shape where the tool was for program line `line`.
    void SetToolOnCursor(int line);
    // The tool whose Z is shown from A (the view's "marked tool").
    void SetMarkedTool(int toolNumber, bool marked);
    // The machine's actual position (machine coordinates) from the main window's poll: the trail
    // grows by it and the tool shape follows. An unchanged position adds nothing.
    void SetToolPosition(const AxisVector& position, bool running);
    // Re-arms the drum view and reseeds the trail with the actual position.
    void ResetToolPath();
    const GcgToolPath& Trail() const { return trail_; }

    ToolDisplay& Tools() { return tools_; }
    const ToolDisplay& Tools() const { return tools_; }
    std::vector<DisplayObject>& DisplayObjects() { return objects_; }
    const std::vector<DisplayObject>& DisplayObjects() const { return objects_; }
    // The lists of the objects a new preview replaced; the view deletes them.
    std::vector<unsigned> TakeRetiredLists();
    bool IsBuilding() const { return building_; }
    bool IsProgramShown() const { return programShown_; }
    bool IsPreviewStarted() const { return previewStarted_; }
    const ProgramBox& GetProgramBox() const { return programBox_; }
    const ExtentBox& MachineExtent() const { return machineExtent_; }
    const std::vector<LineTagEntry>& LineTags() const { return lineTags_; }
    RotaryAxisView& RotaryView() { return rotaryView_; }
    const std::array<float, 3>& EngraveColour() const { return engraveColour_; }

    static constexpr std::array<float, 3> kRangeColour{0.913f, 0.305f, 0.055f};
    // Pieces of one drum move at most: a turn beyond 36000 degrees is drawn in coarser pieces.
    static constexpr int kMaxDrumPieces = 7200;

private:
    LineKind KindOfLine(bool rapid) const;
    LineKind KindOfArc() const;
    AxisVector ToMachine(const AxisVector& p) const;
    AxisVector FromMachine(const AxisVector& m) const;
    bool IsMergeableMove(const AxisVector& from, const AxisVector& to) const;
    bool IsMergeableLength(double length) const;
    bool IsCutOff();
    double LineTime(const AxisVector& a, const AxisVector& b, LineKind kind) const;
    double ArcTime(double length, LineKind kind) const;
    void ResetBounds();
    void IncludeInBounds(const AxisVector& a, const AxisVector& b, LineKind kind);
    RunStyle StyleOf(LineKind kind) const;
    std::array<float, 3> LineNormal(double dx, double dy, double dz);
    void AddLineInternal(const AxisVector& a, const AxisVector& b, LineKind kind);
    void EmitLine(const AxisVector& a, const AxisVector& b, LineKind kind);
    bool AddArcInternal(const AxisVector& start, const Vector3D& centre, const AxisVector& end, int axis,
                        bool clockwise, LineKind kind);
    void DrawReferenceMove(int mask);
    void ResetLineTagTable(const AxisVector& p);
    void RecordLineTagPosition(const AxisVector& p);
    void OpenObject(const ToolDisplayRecord& record);
    // Moves with a coordinate that is not a number or infinite are skipped; one log line per
    // preview.
    bool Skipped(const AxisVector& target, const Vector3D* centre, double feed);
    void ReportOutOfMemory(const char* where);

    ToolDisplay tools_;
    GcgToolPath trail_;
    AxisVector lastToolPosition_;
    std::vector<DisplayObject> objects_;
    std::vector<unsigned> retiredLists_;
    int currentObject_ = -1;
    int savedToolRecord_ = 0;
    bool building_ = false;
    bool programShown_ = false;
    bool previewStarted_ = false;

    double estimatedTime_ = 0;
    double currentFeed_ = 0;
    Vector3D boundsMin_, boundsMax_;
    AxisVector currentPosition_; // machine coordinates
    AxisVector programPosition_; // program coordinates
    AxisVector contourPen_;      // program coordinates
    ExtentBox machineExtent_;
    ProgramBox programBox_;
    std::array<float, 3> engraveColour_{0.0f, 1.0f, 0.0f};
    bool rangeError_ = false;
    double lastNormalDx_ = 0, lastNormalDy_ = 0;
    std::array<float, 3> currentNormal_{0.0f, 0.0f, 1.0f}; // the normal in force in the list
    int markedToolNumber_ = 0;
    bool toolMarked_ = false;
    bool markedToolActive_ = false;
    RotaryAxisView rotaryView_;
    int totalLines_ = 0;
    long long cutOffCounter_ = 0;
    std::vector<LineTagEntry> lineTags_;
    bool badInputLogged_ = false;

    // Settings taken at StartProgram.
    int machineType_ = 0;
    double rapidSpeed_ = 0;
    double slowestAxis_ = 0; // the lowest MaxVelocity of the axes in use
    double maxS_ = 0;
    double wireLength_ = 0;
    bool optFlag_ = false;
    double optDist_ = 0;
    int maxLines_ = 100000;
    int cutMode_ = 0;
};

} // namespace talvex
