#pragma once
// A pipeline stage without motion for a run from a chosen line: the interpreter runs the program
// up to the line before the start line with this stage as the head of its chain. Moves only
// update the position the machine would have reached, modal commands change the view at once;
// no time passes, nothing reaches a machine, and dwells, program stops and homing return at
// once. The caller then reads the position and finds the modal state in the view.
//
// One stage for one run-through, in the caller's thread: construct it, SetMachineState, attach
// the interpreter to it, pass the machine's position once as a rapid AddLine, run up to the line
// before the start line, read GetPosition.
#include "core/AxisVector.h"
#include "interp/FrontEnd.h"

namespace talvex {

class GCodeParser;

class FastForward : public FrontEnd {
public:
    // The stage belongs to this interpreter's run-through; it needs nothing from it.
    explicit FastForward(GCodeParser& interpreter);

    // Only the target counts.
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTangentialTurn) override;
    // On a knife cutter C turns to the tangent at the arc's end.
    void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                bool clockwise) override;
    void SetArcStart(const Vector3D& start, bool clockwise) override;
    void AddCmd(const MachineCommand& command) override;
    void WaitForMachine() override {}
    int GetExecLevel() override { return kExecSimulation; }

    bool IsFastForward() const { return true; }
    // The machine position reached so far.
    void GetPosition(AxisVector& out) const { out = position; }

private:
    AxisVector position;
    bool knife;
    // The last target in the view's coordinates: the start of the next arc.
    AxisVector lastTarget;
};

} // namespace talvex
