#pragma once
// The interface of every stage of the motion pipeline. The interpreter hands each move and each
// modal command to the stage at the head of its chain: the 3-D view for the preview, the
// fast-forward stage for a run from a chosen line, or a machine back end; tool-radius
// compensation puts itself ahead of the head while it is on.
//
// Only AddLine, AddArc and AddCmd must be implemented. Every other operation has a default that
// does nothing and answers a neutral value: a stage that does not implement an operation ignores
// it, and nothing here forwards anything. A stage that passes operations on to another does so
// itself.
//
// Within one run the interpreter calls: SetRunPhase(0); StartProgram; per line SetLineTag, then
// the line's moves (SetArcStart before each AddArc) and commands in program order;
// WaitForMachine and ReadbackPosition where a line needs the true position; at the end
// WaitForMachine, ClearBreak, SetRunPhase(2) around the end macros, EndProgram, SetRunPhase(0).
#include "core/AxisVector.h"
#include "core/Vector3D.h"
#include "interp/ThcState.h"
#include "machine/MachineCommand.h"

#include <functional>
#include <string>

namespace talvex {

class Condition;
class MachineState;

// Results of GetExecLevel.
enum ExecLevel : int {
    kExecPreview = 0,    // the 3-D view and every stage that keeps the default
    kExecSimulation = 1, // the simulation and the fast-forward stage
    kExecMachine = 2,    // the real machine
};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    virtual void StartProgram(const std::string& fileName);
    // Clears the stop and hold state before the end macros run.
    virtual void ClearBreak();
    virtual void EndProgram();
    // A linear move to the target in the coordinates of the attached view. feed per second, -1
    // for rapid; until: the UNTIL condition of G1 (not owned, unchanged until the move ends).
    virtual void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                         bool noTangentialTurn) = 0;
    // A circular move; normalAxis is the axis normal to the arc plane (2 for XY).
    virtual void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                        bool clockwise) = 0;
    // The start point and direction of the next arc.
    virtual void SetArcStart(const Vector3D& start, bool clockwise);
    // The preview marks the following moves as outside the soft limits.
    virtual void SetRangeError(bool on);
    // The programmed (uncompensated) contour of a compensated section, for display.
    virtual void BeginContour();
    virtual void ContourLine(const AxisVector& target);
    virtual void ContourArc(const AxisVector& target, const Vector3D& centre, int normalAxis, bool clockwise);
    virtual void EndContour();
    // A modal command, in program order with the moves. The command's UNTIL condition lives
    // until the dwell has ended.
    virtual void AddCmd(const MachineCommand& command) = 0;
    // Finishes every queued move and returns when the machine stands.
    virtual void WaitForMachine();
    virtual int GetExecLevel();
    virtual void SetLineTag(int line);
    // The view the stage updates or reads; not owned. Also drives the stage's ThcState.
    virtual void SetMachineState(MachineState* view);
    virtual void SetMaxRpm(double rpm);
    // 0 normal, 2 the end macros run.
    virtual void SetRunPhase(int phase);
    virtual int GetRunPhase();
    // The stage's current position in machine coordinates, after it has moved on its own. The
    // default leaves the vector as it is: use ReadbackMachinePosition to read it.
    virtual void ReadbackPosition(AxisVector& position);

    int GetLineTag() const { return lineTag; }
    MachineState* GetMachineState() const { return attachedState; }
    ThcState& GetThc() { return thc; }

protected:
    ThcState thc;
    int lineTag = 0;
    MachineState* attachedState = nullptr;
};

// The stage's ReadbackPosition, seeded with the view's machine position: a stage that does not
// answer yields where the view already is, never an undefined vector.
AxisVector ReadbackMachinePosition(FrontEnd& stage, const MachineState& view);

// Where the interpreter sends the orientation of each tool it selects: the 3-D view installs
// itself, nothing by default. Returns the receiver installed before.
using ToolOrientationReceiver = std::function<void(const Vector3D& orientation)>;
ToolOrientationReceiver SetToolOrientationReceiver(ToolOrientationReceiver receiver);
void SendToolOrientation(const Vector3D& orientation);

} // namespace talvex
