// Straight moves, arcs and helices, the drum-engraving arc as short lines, and the turns and
// plunges of a tangential knife.
#include "interp/GCodeParser.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "interp/FrontEnd.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motionrules/CornerVelocity.h"
#include "motionrules/SoftLimits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talvex {

namespace {

constexpr double kMinFeed = 0.01; // per second

// The planar pair (a, b) of the plane normal to `normal`, in the order that decides clockwise:
// (X, Y) for XY, (Z, X) for XZ, (Y, Z) for YZ.
void PlanarPair(int normal, int& a, int& b)
{
    switch (normal) {
    case 0:
        a = 1;
        b = 2;
        break;
    case 1:
        a = 2;
        b = 0;
        break;
    default:
        a = 0;
        b = 1;
        break;
    }
}

double& At(Vector3D& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

Vector3D Xyz(const AxisVector& p)
{
    return {p[0], p[1], p[2]};
}

double DirectionOf(double x, double y)
{
    double angle = 0;
    double length = 0;
    CartesianToPolar(x, y, angle, length);
    return angle;
}

} // namespace

void GCodeParser::AddLine(double feed)
{
    const bool rapid = feed == -1.0;
    if (!rapid && feed < kMinFeed)
        RaiseParserError(*this, kErrFeedTooSmall);
    if (HasLetter('I') || HasLetter('J') || HasLetter('K'))
        RaiseParserError(*this, kErrLinearWithIjk);
    const bool until = HasKeyword(kKeyUntil);
    bool noTurn = rapid && lineMotionG_ == 28;

    if (!rapid && !until && IsKnifeToolActive() && !inToolChange_) {
        const AxisVector programmed = target_;
        bool changed = false;
        if (!HasLetter('C')) {
            const double dx = target_[0] - lastPosition_[0];
            const double dy = target_[1] - lastPosition_[1];
            if (Length2D(dx, dy) != 0.0) {
                target_ = lastPosition_;
                InsertCTurn(DirectionOf(dx, dy), penDownPending_);
                changed = true;
            }
        } else {
            noTurn = true;
        }
        if (penDownPending_) {
            if (!changed) {
                const int c = GetAxisMap().IndexOfLetter('C');
                const double keptC = c >= 0 ? target_[c] : 0.0;
                target_ = lastPosition_;
                if (c >= 0)
                    target_[c] = keptC;
            }
            PenDown();
            changed = true;
        }
        if (changed) {
            target_[0] = programmed[0];
            target_[1] = programmed[1];
            if (GetMachineSettings().TangentialMode)
                target_[2] = programmed[2];
        }
    }

    if (const int flags =
            CountedRangeFlags(CheckSoftLimitsLine(*ownState_, true, lastPosition_, target_, !inToolChange_)))
        RangeError(flags);
    const int c = GetAxisMap().IndexOfLetter('C');
    LogMessage(0x806, "AddLine to X%1.3f Y%1.3f Z%1.3f C%1.3f rapid=%d", target_[0], target_[1], target_[2],
               c >= 0 ? target_[c] : 0.0, rapid ? 1 : 0);
    chain_->AddLine(target_, rapid ? -1.0 : feed, rapid, until ? &condition_ : nullptr, noTurn);
    if (until) {
        Sync();
        // The condition ended the move: that is what the program asked for.
        if (GetErrorCode() == kErrLimitSwitch)
            ClearError();
    }
}

void GCodeParser::AddArc(bool clockwise)
{
    const AxisParameters& axes = GetAxisParameters();
    const MachineSettings& settings = GetMachineSettings();
    const AxisMap& map = GetAxisMap();
    const bool drum = axes.DrumEngraving && !inToolChange_ && !inHoming_ && settings.DefaultRotDia > 0.0;
    const double k = drum ? settings.DefaultRotDia * std::numbers::pi / 360.0 : 0.0;
    const int drumAxis = drum ? map.IndexOfLetter(axes.DrumAxis == 0 ? 'A' : 'B') : -1;
    const int unrolled = axes.DrumAxis == 0 ? 1 : 0;
    if (drum)
        ClearLetter(axes.DrumAxis == 0 ? 'A' : 'B');
    if (HasLetter('A') || HasLetter('B') || HasLetter('C'))
        RaiseParserError(*this, kErrArcMovesAbc);
    if (HasLetter('U') || HasLetter('V') || HasLetter('W'))
        RaiseParserError(*this, kErrArcMovesUvw);
    const double feed = GetLetter('F') / 60.0;
    if (feed < kMinFeed)
        RaiseParserError(*this, kErrFeedTooSmall);

    if (resumeArc_) {
        static constexpr char kXyz[] = "XYZ";
        for (int i = 0; i < 3; ++i)
            if (!HasLetter(kXyz[i]))
                target_[i] = lastPosition_[i];
        LogMessage(0x41, "AddArc resumeArc end=(%f,%f,%f)", target_[0], target_[1], target_[2]);
        LogMessage(0x41, "AddArc resumeArc start=(%f,%f,%f)", lastPosition_[0], lastPosition_[1],
                   lastPosition_[2]);
    }
    Vector3D start = Xyz(lastPosition_);
    Vector3D end = Xyz(target_);
    // On the drum the arc lies on the unrolled surface.
    if (drum && drumAxis >= 0) {
        At(start, unrolled) = lastPosition_[drumAxis] * k;
        At(end, unrolled) = target_[drumAxis] * k;
    }

    const bool hasI = HasLetter('I');
    const bool hasJ = HasLetter('J');
    const bool hasK = HasLetter('K');
    const double i = GetLetter('I');
    const double j = GetLetter('J');
    const double kk = GetLetter('K');
    Vector3D centre{0, 0, 0};
    int normal = 2;
    bool byRadius = false;
    if (hasI && hasJ && hasK) {
        RaiseParserError(*this, kErrUndefinedArc);
    } else if (hasI && hasJ) {
        centre = {i, j, 0};
    } else if (hasI && hasK) {
        normal = 1;
        centre = {i, 0, kk};
    } else if (hasJ && hasK) {
        normal = 0;
        centre = {0, j, kk};
    } else if (hasI) {
        if (plane_ == 0)
            centre = {i, j, 0};
        else if (plane_ == 1) {
            normal = 1;
            centre = {i, 0, kk};
        } else
            RaiseParserError(*this, kErrUndefinedArc);
    } else if (hasJ) {
        if (plane_ == 0)
            centre = {i, j, 0};
        else if (plane_ == 2) {
            normal = 0;
            centre = {0, j, kk};
        } else
            RaiseParserError(*this, kErrUndefinedArc);
    } else if (hasK) {
        if (plane_ == 1) {
            normal = 1;
            centre = {i, 0, kk};
        } else if (plane_ == 2) {
            normal = 0;
            centre = {0, j, kk};
        } else
            RaiseParserError(*this, kErrUndefinedArc);
    } else if (HasLetter('R')) {
        byRadius = true;
        normal = plane_ == 0 ? 2 : (plane_ == 1 ? 1 : 0);
    } else {
        RaiseParserError(*this, kErrUndefinedArc);
    }

    int a = 0;
    int b = 1;
    PlanarPair(normal, a, b);
    if (byRadius) {
        double ca = 0;
        double cb = 0;
        if (!ArcCenterFromRadius(At(start, a), At(start, b), At(end, a), At(end, b), GetLetter('R'),
                                 clockwise, ca, cb))
            RaiseParserError(*this, kErrCircleUndefined);
        At(centre, a) = ca;
        At(centre, b) = cb;
    }
    if (byRadius || settings.CenterAbs) {
        At(centre, normal) = At(start, normal);
    } else {
        centre.x += start.x;
        centre.y += start.y;
        centre.z += start.z;
    }
    if (!CheckRadiusOk(At(start, a), At(start, b), At(centre, a), At(centre, b), At(end, a), At(end, b)))
        RaiseParserError(*this, kErrRadiusDiffers);
    const ArcTangentSet arc = ArcTangents(At(start, a), At(start, b), At(centre, a), At(centre, b),
                                          At(end, a), At(end, b), clockwise);

    if (drum && drumAxis >= 0) {
        double f = feed;
        const double rise = At(end, normal) - At(start, normal);
        const double arcLength = arc.radius * arc.span * std::numbers::pi / 180.0;
        const double length = Length2D(arcLength, rise);
        CheckCircularVelocity(ownState_->GetCurrTransformation(), normal, arcLength, rise, arc.radius, f);
        // The angle covered in 10 ms, within the corner angle the planner passes without a stop.
        double step = length > 0.0 ? f * arc.span * 0.01 / length : 0.8 * settings.MaxStopAngle;
        step = std::max(std::min(step, 0.8 * settings.MaxStopAngle), 0.1);
        const double fraction = step / arc.span;
        const double angleStep = fraction * (arc.endAngle - arc.startAngle);
        const double normalStep = rise * fraction;
        chain_->SetArcStart(start, clockwise);
        double angle = arc.startAngle;
        double n = At(start, normal);
        double remaining = arc.span;
        for (bool last = false; !last;) {
            angle += angleStep;
            n += normalStep;
            remaining -= std::fabs(angleStep);
            Vector3D p = end;
            last = remaining <= 0.0;
            if (!last) {
                double x = 0;
                double y = 0;
                PolarToCartesian(angle, arc.radius, x, y);
                At(p, a) = At(centre, a) + x;
                At(p, b) = At(centre, b) + y;
                At(p, normal) = n;
            }
            AxisVector point = target_;
            point[0] = p.x;
            point[1] = p.y;
            point[2] = p.z;
            point[drumAxis] = At(p, unrolled) / k;
            point[unrolled] = lastPosition_[unrolled];
            if (PointInKeepout(Xyz(ownState_->GetCurrTransformation().ToMachine(point)), false))
                RangeError(kRangeKeepout);
            chain_->AddLine(point, f, false, nullptr, false);
        }
        return;
    }

    if (const int flags =
            CountedRangeFlags(CheckSoftLimitsArc(*ownState_, start, centre, end, clockwise, normal,
                                                 arc.radius, arc.startAngle, arc.endAngle, arc.span))) {
        if (!(flags == kRangeKeepout && inToolChange_))
            RangeError(flags);
    }

    const bool knife = IsKnifeToolActive() && !inToolChange_;
    if (knife) {
        if (normal != 2)
            RaiseParserError(*this, kErrKnifeNotXy);
        ownState_->SetVarByLetter('G', 1);
        const AxisVector arcEnd = target_;
        if (!resumeArc_) {
            target_ = lastPosition_;
            InsertCTurn(DirectionOf(arc.startTanX, arc.startTanY), penDownPending_);
        } else {
            target_ = resumeTarget_;
        }
        if (penDownPending_)
            PenDown();
        target_[0] = arcEnd[0];
        target_[1] = arcEnd[1];
        if (settings.TangentialMode)
            target_[2] = arcEnd[2];
        ownState_->SetPosition(target_);
        SetVar('G', motionG_);
    }

    LogMessage(0x806, "AddArc to X%1.3f Y%1.3f Z%1.3f", target_[0], target_[1], target_[2]);
    chain_->SetArcStart(start, clockwise);
    chain_->AddArc(target_, centre, feed, normal, clockwise);

    if (knife) {
        const int c = map.IndexOfLetter('C');
        if (c >= 0)
            target_[c] =
                ownState_->GetCurrTransformation().TransformAngle(DirectionOf(arc.endTanX, arc.endTanY));
    }
}

bool GCodeParser::InsertCTurn(double direction, bool force)
{
    const int c = GetAxisMap().IndexOfLetter('C');
    if (c < 0)
        return false;
    const MachineSettings& settings = GetMachineSettings();
    const double wanted = ownState_->GetCurrTransformation().TransformAngle(direction);
    const double oldC = target_[c];
    // The shorter way round: a turn of 200 degrees is made as -160.
    const double turn = std::remainder(wanted - oldC, 360.0);
    const double newC = oldC + turn;
    LogMessage(0x803, "InsertCTurn oldC=%f newC=%f force=%d", oldC, newC, force ? 1 : 0);
    const bool move = force || std::fabs(turn) > settings.TanStopAngle;
    if (move) {
        if (!force) {
            LogMessage(0x804, "InsertCTurn %1.3f>tanStopAng", std::fabs(turn));
            if (std::fabs(turn) > settings.TanSkipAngle) {
                if (ownState_->TestModalBit(kModalKnifeDown))
                    penDownPending_ = true;
                if (penDownPending_) {
                    LogMessage(0x804, "InsertCTurn PenUp %1.3f>tanSkipAng", std::fabs(turn));
                    if (settings.TangentialMode)
                        SetVar('Q', lastPosition_[2]);
                    ExecuteM(15);
                }
            }
        }
        AxisVector turned = lastPosition_;
        turned[c] = newC;
        LogMessage(0x804, "AddLine to X%1.3f Y%1.3f Z%1.3f C%1.3f rapid=1", turned[0], turned[1], turned[2],
                   newC);
        chain_->AddLine(turned, -1.0, true, nullptr, true);
    }
    target_[c] = newC;
    return move;
}

void GCodeParser::PenDown()
{
    LogMessage(0x803, "ExecuteM14 PenDown");
    penDownPending_ = false;
    ownState_->SetModalFlag(kModalKnifeDown, true);
    SetVar('Z', target_[2]);
    chain_->AddCmd(MachineCommand('M', 14));
    RunCodeMacro('M', 14);
}

// G1 with a knife: a pure plunge lowers the knife before the next cut instead of moving; a cut
// turns the knife into its direction first. False when no move is to be made.
bool GCodeParser::KnifeAtG1()
{
    if (!IsKnifeToolActive() || penDownPending_ || inToolChange_ || ownState_->TestModalBit(kModalKnifeDown))
        return true;
    SetVar('Q', GetLetter('Z'));
    const double dx = target_[0] - lastPosition_[0];
    const double dy = target_[1] - lastPosition_[1];
    if (dx == 0.0 && dy == 0.0) {
        if (HasLetter('F'))
            SetVar('P', GetLetter('F'));
        LogMessage(0x803, "ExecuteG defered Pen down");
        penDownPending_ = true;
        target_[2] = lastPosition_[2];
        return false;
    }
    InsertCTurn(DirectionOf(dx, dy), true);
    ownState_->SetModalFlag(kModalKnifeDown, true);
    return true;
}

} // namespace talvex
