#pragma once
// Cutter radius compensation in the XY plane: G41 keeps the tool left of the programmed path, G42
// right of it, at the tool radius. While it is on, the stage heads the interpreter's chain in
// front of the stage it displaced and passes the offset path on one segment late: a segment can
// only be finished once the next one is known, because the corner between them decides where its
// offset ends. Outside corners get an arc about the programmed corner point, inside corners end
// at the intersection of the two offset paths, turns below the angle limit (the turn whose chord
// error at the tool radius is the position tolerance) are joined without a corner. The first
// move after G41/G42 approaches the offset start of the contour, the first move after G40
// departs from its offset end. The programmed contour goes to the next stage as well, for
// display (BeginContour ... EndContour).
//
// Because one segment is always held back:
// - Commands wait behind the held segment and follow it in program order, so M5 or M9 never
//   reach the machine before the last cut. Only with nothing held do they pass at once.
// - A move without XY travel (a plunge, a retract) waits in the same way and runs at the offset
//   point where the held segment ends, once the corner is known: the corner is worked out
//   between the XY segments around it, so it never cuts past an inside corner.
// - WaitForMachine waits for what the next stage has; the held segment and the commands behind it
//   stay. The commands are applied to the attached view first, so that the state read back at
//   that sync holds them, and ReadbackPosition answers the programmed position, never the
//   offset position the machine stands at.
// - GetExecLevel answers the next stage's level: a compensated section runs as the rest of the
//   program does (range errors, PRINT, ASK, macros).
// - UNTIL (G1 or a G4 dwell) is refused: the condition would have to outlive the line.
//
// Errors are raised through the interpreter's parser, with its line and column: -1022, -1042,
// -1100 .. -1106. Every other FrontEnd operation keeps its default and is not passed on.
//
// The stage runs in the thread of the interpreter that owns it; no locks.
#include "core/AxisVector.h"
#include "core/Vector3D.h"
#include "interp/FrontEnd.h"
#include "machine/MachineCommand.h"

#include <vector>

namespace talvex {

class FileParser;
class MachineState;

class RadiusComp : public FrontEnd {
public:
    enum Mode : int { kOff = 0, kLeft = 1, kRight = 2 };

    RadiusComp() = default;
    // Takes itself out of a chain it still heads.
    ~RadiusComp() override;
    RadiusComp(const RadiusComp&) = delete;
    RadiusComp& operator=(const RadiusComp&) = delete;

    // Switches compensation on (kLeft, kRight) or off (kOff). parser raises the errors; ownView is
    // the interpreter's own view (start position, modal bits 4 and 5); attachedView the view of
    // the chain (coordinate level and axis limits for the range check). Switching on puts the
    // stage at *chainHead. Off ends the section with the next move (the departure), -1101 when
    // fewer than two moves were compensated; forced, it takes the stage out at once and drops the
    // held segment and the commands behind it (the run stops there). A null chainHead or a radius
    // below the double epsilon means off. On while on: -1100.
    void SetCompensation(FileParser& parser, MachineState& ownView, MachineState* attachedView, int mode,
                         FrontEnd** chainHead, double radius, bool force);
    bool IsActive() const { return mode_ != kOff; }
    double AngleLimit() const { return angleLimit_; }

    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTangentialTurn) override;
    void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                bool clockwise) override;
    void AddCmd(const MachineCommand& command) override;
    void WaitForMachine() override;
    int GetExecLevel() override;
    void ReadbackPosition(AxisVector& position) override;

private:
    // A command, or a move without XY travel, waiting behind the held segment.
    struct Waiting {
        int line = 0;
        bool isMove = false;
        MachineCommand command;
        AxisVector target;
        double feed = 0;
        bool rapid = false;
        bool noTurn = false;
    };

    [[noreturn]] void Raise(int code);
    void Remove();
    void AddSegment(const AxisVector& target, double feed);
    void Corner();
    void OutsideCorner();
    void InsideCorner();
    void Send(bool contour);
    void SendWaiting();
    void Shift();
    bool CheckPreviousArc();
    void NewArcStartMoved();
    AxisVector Offset(const Vector3D& direction, const AxisVector& point) const;
    bool AdjustRadius(bool clockwise, double& radius) const;
    void ArcCentreThrough(const AxisVector& p, const Vector3D& direction, const AxisVector& q, bool& clockwise,
                          bool& isArc, Vector3D& centre) const;
    bool LineCircle(const AxisVector& a, const Vector3D& d, const Vector3D& c, double r, AxisVector& hint) const;
    bool CircleCircle(const Vector3D& c1, double r1, const Vector3D& c2, double r2, AxisVector& hint) const;

    FrontEnd* next_ = nullptr;
    FrontEnd** chainHead_ = nullptr;
    FileParser* parser_ = nullptr;
    int mode_ = kOff;
    int phase_ = 0;
    AxisVector programmed_;
    AxisVector corner_;
    AxisVector previous_;
    Vector3D prevEndDir_;
    Vector3D newStartDir_;
    Vector3D newEndDir_;
    double feed_ = 0;
    double newFeed_ = 0;
    double radius_ = 0;
    double angleLimit_ = 90;
    double tolerance_ = 0;
    double newArcRadius_ = 0;
    Vector3D newArcCentre_;
    double prevArcRadius_ = 0;
    Vector3D prevArcCentre_;
    bool newClockwise_ = false;
    bool prevClockwise_ = false;
    bool prevIsArc_ = false;
    bool newIsArc_ = false;
    bool prevRapid_ = false;
    bool newRapid_ = false;
    bool prevNoTurn_ = false;
    bool newNoTurn_ = false;
    double newSweep_ = 0;
    double turn_ = 0;
    double prevSweep_ = 0;
    int tag_ = 0;
    AxisVector lastProgrammed_; // where the program stands
    std::vector<Waiting> waiting_; // behind the held segment, in program order
};

} // namespace talvex
