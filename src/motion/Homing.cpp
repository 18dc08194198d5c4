// Homing of the real machine: each requested axis, in the configured order, searches its home
// switch, inches off it slowly to find its edge, moves by its offset and gets its drive counters
// set. A gantry's two sides each find their own switch and are squared on the way. Every search
// is a probing move. Worker thread only.
#include "motion/RealMachine.h"

#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/Translate.h"
#include "driver/ModuleStatus.h"
#include "driver/TalvDriver.h"
#include "io/IoMapping.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/SpindleMapping.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace talvex {

namespace {

// Input signals of drive channel n: limit- 20 + n, home switch 30 + n, limit+ 40 + n.
constexpr int kHomingLimitMinus = 20;
constexpr int kHomingSwitch = 30;
constexpr int kHomingLimitPlus = 40;
// Modal flag of the actual state: every used axis is homed.
constexpr int kHomingAllHomed = 9;
constexpr int kHomingOrderXY = 4;
constexpr int kHighestSwitchMode = 4;

// Found no switch, could not clear one, or a limit stopped it: the homing ends at this axis.
struct HomingFailure {};

// One side of a gantry moves alone while this lives; afterwards both drive the axis again, on
// every way out. The slave's counter is then set to the axis's position, so that the next move
// takes the slave on from where it stands instead of making it jump by the skew.
class DetachedSide {
public:
    DetachedSide(AxisMap& map, int axis, bool slave, std::function<void()> resync)
        : map_(map), axis_(axis), resync_(std::move(resync))
    {
        if (slave)
            map_.DetachSlave(axis_);
        else
            map_.DetachMaster(axis_);
    }
    ~DetachedSide()
    {
        map_.Reattach(axis_);
        resync_();
    }
    DetachedSide(const DetachedSide&) = delete;
    DetachedSide& operator=(const DetachedSide&) = delete;

private:
    AxisMap& map_;
    int axis_;
    std::function<void()> resync_;
};

} // namespace

RealMachine::HomeSwitch RealMachine::GetHomeSwitchSignals(const AxisRecord& axis, int channel)
{
    HomeSwitch s;
    s.end = axis.HomePosition;
    s.home = kHomingSwitch + channel;
    const int minus = kHomingLimitMinus + channel;
    const int plus = kHomingLimitPlus + channel;
    switch (axis.HomeSwitchMode) {
    case 1:
    case 3:
        s.direction = -1;
        s.sameLimit = minus;
        s.oppositeLimit = plus;
        if (axis.HomeSwitchMode == 1)
            s.end = axis.MinPosition;
        break;
    case 2:
    case 4:
        s.direction = 1;
        s.sameLimit = plus;
        s.oppositeLimit = minus;
        if (axis.HomeSwitchMode == 2)
            s.end = axis.MaxPosition;
        break;
    default:
        return s;
    }
    s.present = true;
    return s;
}

bool RealMachine::ClearHomeSwitch(const AxisRecord& params, int axis, int direction, int home, int sameLimit,
                                  int oppositeLimit)
{
    // Off the switch by the tolerance; where both limits share one pin, that pin must not stop it.
    StopCondition off(oppositeLimit, true, false);
    off.RemoveSignal(sameLimit);
    off.AddSignal(home, false, true);
    MoveAxisToProbe(axis, -direction * params.RefTolerance, params.RefVelocity, off);
    StopCondition away(oppositeLimit, true, false);
    MoveAxisToProbe(axis, -direction * params.RefOffset, params.RefVelocity, away);
    if (GetInput(home)) {
        Print(Translate("Error clearing home switch"));
        return false;
    }
    return true;
}

std::int32_t RealMachine::PositionToCounts(int axis, int channel, double x) const
{
    const bool neg = (backlashMask_ >> channel & 1u) != 0;
    const SpindleMapping& table = GetSpindleMapping(axis);
    if (mappingOn_ && table.IsMappingEnabled())
        x = table.InverseMap(x, !neg);
    else if (backlashOn_)
        x += neg ? -halfBacklashUnits_[static_cast<std::size_t>(axis)] : halfBacklashUnits_[static_cast<std::size_t>(axis)];
    return static_cast<std::int32_t>(std::floor(stepScale_[static_cast<std::size_t>(channel)] * x + 0.5));
}

void RealMachine::ResetPosition(int axis, double position, int master, int slave)
{
    TalvDriver* driver = ActiveDriver();
    const std::uint32_t id = moduleId_.load();
    const std::int32_t c = PositionToCounts(axis, master, position);
    LogMessage(0x43, "ResetPosition a=%d end=%f off=%d", axis, position, c);
    Drive(driver && driver->ResetPosition(id, master, c));
    lastSent_[master] = c;
    if (slave >= 0) {
        const std::int32_t c2 = PositionToCounts(axis, slave, position);
        LogMessage(0x43, "ResetPosition Slave off=%d", c2);
        Drive(driver && driver->ResetPosition(id, slave, c2));
        lastSent_[slave] = c2;
    }
    Drive(driver && driver->KeepAlive(id, true));
    // The jump of the counters is no travel.
    prevActValid_ = false;
    GetInternalActPos();
    ResetTangential();
    pending_.end[axis] = position;
    lastOutput_[axis] = position;
    lookahead_.SetPosition(lookahead_.GetCurrTransformation().FromMachine(pending_.end));
    MachineState& view = InterpreterView();
    view.SetPosition(view.GetCurrTransformation().FromMachine(pending_.end));
    homedMask_ |= 1 << axis;
    CheckConnection();
}

void RealMachine::SetHomedMask(int axisMask)
{
    homedMask_ = axisMask;
    const int used = GetAxisMap().UsedMask();
    if ((axisMask & used) == used) {
        RealState().SetModalFlag(kHomingAllHomed, true);
        SetOutput(safety_signal::kOutHomed, true, true);
    }
}

void RealMachine::ExecuteHome(int axisMask, int noMove)
{
    const AxisParameters& params = GetAxisParameters();
    const AxisMap& map = GetAxisMap();
    MachineState& view = RealState();
    tanOn_ = false;
    const int offsetIndex = view.GetCurrTransNum();
    const bool mapping = SpindleMappingAnyMapping();
    SpindleMappingEnableAll(false);
    view.SetCurrOffsetFromFile(0);
    view.EnableToolOffset(false);

    // Also between its searches (the counters set, the standstill waited for).
    const BadLinkGivenUp noWait(*this);
    // In a program or an MDI line the failure is the run's error, and the run reports it.
    const bool inRun = activityDepth_ == 0;
    int usedMask = 0;
    bool completed = true; // no error was thrown: the all-homed check runs
    Error_t error;
    try {
        WaitStopSync(false);
        LogMessage(0x8001, "ExecuteHome start");
        for (int i = 0; i < kAxisCount; ++i) {
            const int a = map.AxisOfLetter(params.MapAxis(i) + 1);
            if (!map.IsAxisUsed(a)) {
                LogMessage(0x44, "Skipping unused axis i=%d a=%d", i, a);
            } else {
                usedMask |= 1 << a;
                if ((axisMask >> a & 1) != 0) {
                    const HomeStep done = HomeAxis(i, a, axisMask, noMove != 0);
                    if (done == HomeStep::kFailed) {
                        // Its reason is printed already; a switch is what failed.
                        error = Error_t(kErrLimitSwitch);
                        break;
                    }
                    if (done == HomeStep::kSkipped)
                        continue;
                }
            }
            LogMessage(0x44, "HomeFlags=%X", static_cast<unsigned>(homedMask_.load()));
        }
    } catch (const Error_t& e) {
        homing_ = false;
        completed = false;
        error = e;
        // A break the window made for the door or an alarm input is told with its cause: by the
        // run's end in a run, here for the Home button's homing.
        if (!inRun) {
            Error_t told = e;
            if (e.code == kErrUserBreak)
                if (const int cause = TakeStopCause(); cause != 0)
                    told.code = cause;
            Print(ErrorText(told));
        } else if (e.code == kErrUserBreak && PendingStopCause() == 0) {
            Print(ErrorText(e));
        }
    }
    homingError_ = error.code;

    if (completed) {
        if (usedMask == homedMask_.load()) {
            view.SetModalFlag(kHomingAllHomed, true);
            SetOutput(safety_signal::kOutHomed, true, true);
        }
        LogMessage(0x44, "AllFlags=%X", static_cast<unsigned>(usedMask));
    }
    ApplyMachineStopCondition();
    EndMotion();
    WriteTrace(0);
    tanOn_ = GetMachineSettings().MachineType == kKnifeCutter && knifeChannel_ >= 0;
    if (mapping)
        SpindleMappingEnableAll(true);
    if (offsetIndex != 0 || mapping) {
        view.SetCurrOffsetFromFile(offsetIndex);
        try {
            WaitStopSync(false);
        } catch (const Error_t&) {
            // A stop now finds the machine standing: nothing more to end.
        }
    }
    LogMessage(0x8001, "ExecuteHome end, error=%d", error.code);
    // An operator stop of G74 ends the program too, not only the homing.
    if (error.code == kErrUserBreak && inRun)
        runState |= kRunBreakRequested;
    else if (error.code != kOk && inRun)
        RaiseMotionError(error);
}

RealMachine::HomeStep RealMachine::HomeAxis(int step, int a, int mask, bool noMove)
{
    const AxisParameters& params = GetAxisParameters();
    AxisMap& map = GetAxisMap();
    IoMapping& io = GetIoMapping();
    const AxisRecord& rec = params.Axes[static_cast<std::size_t>(a)];
    const std::string letter = map.GetLetter(a);
    const int m = map.MasterChannelOfAxis(a);
    const int s = map.SlaveChannel(a);
    bool hasSlave = s >= 0;
    const bool gantry = hasSlave && params.GantryHomeMode;

    if (rec.HomeSwitchMode < 0 || rec.HomeSwitchMode > kHighestSwitchMode) {
        Print(FormatTranslated("Home switch mode %d of axis %s is not known", rec.HomeSwitchMode, letter.c_str()));
        return HomeStep::kFailed;
    }
    const HomeSwitch master = GetHomeSwitchSignals(rec, m);
    if (!master.present || noMove || (mask == -1 && rec.HomeExclude)) {
        LogMessage(0x44, "Skipping axis i=%d a=%d %s", step, a, letter.c_str());
        ResetPosition(a, master.end, m, s);
        return HomeStep::kSkipped;
    }
    const int dir = master.direction;
    const double home = master.end;
    const int H = master.home;
    const int L = master.sameLimit;
    const int O = master.oppositeLimit;
    HomeSwitch slave;
    if (hasSlave) {
        slave = GetHomeSwitchSignals(rec, s);
        // One switch for both sides: the axis is homed as one.
        if (io.SameInputPins(slave.home, H))
            hasSlave = false;
    }
    const int HS = slave.home;
    const int LS = slave.sameLimit;
    const int OS = slave.oppositeLimit;

    Print(FormatTranslated("Homing axis %s", letter.c_str()));
    const Error_t refused = BeginMotion(false);
    if (refused.code != kOk)
        throw refused;
    homing_ = true;
    if ((ModuleStatus() & module_status::kStopLatched) != 0) {
        if (!ClearModuleStopCondition()) {
            // An e-stop pulse: the poll reports it and homing ends with it.
            DoPollIo(true);
            CheckMotionStop(false);
        }
        LogMessage(0x83, "Home ClearStopMask");
        ClearBufferWithSync();
    }

    // X and Y searched together; Y gets its own turn later.
    if (a == 0 && params.HomingOrder == kHomingOrderXY && (mask >> 1 & 1) != 0 && map.IsAxisUsed(1)) {
        const AxisRecord& y = params.Axes[1];
        const int ym = map.MasterChannelOfAxis(1);
        const int ys = map.SlaveChannel(1);
        const HomeSwitch ySwitch = GetHomeSwitchSignals(y, ym);
        if (ySwitch.present) {
            LogMessage(0x43, "Homing: X+Y simultanously");
            StopCondition both(H, ySwitch.home, false, false, false);
            both.AddSignal(L, true, false);
            both.AddSignal(ySwitch.sameLimit, true, false);
            if (ys >= 0) {
                const HomeSwitch ySlave = GetHomeSwitchSignals(y, ys);
                both.AddSignal(ySlave.home, false, false);
                both.AddSignal(ySlave.sameLimit, true, false);
            }
            const double travel = std::max(rec.MaxPosition - rec.MinPosition, y.MaxPosition - y.MinPosition);
            AxisVector target = NominalPosition();
            target[0] += dir * travel;
            target[1] += ySwitch.direction * travel;
            MoveToProbe(target, std::hypot(rec.RefVelocity, y.RefVelocity), both);
        }
    }

    const auto resyncSlave = [this, a, s] {
        TalvDriver* driver = ActiveDriver();
        const std::int32_t c = PositionToCounts(a, s, NominalPosition()[a]);
        LogMessage(0x43, "Homing: gantry slave at %d", c);
        Drive(driver && driver->ResetPosition(moduleId_.load(), s, c));
        lastSent_[s] = c;
    };

    std::array<double, 3> latch{};
    try {
        for (int p = 1; p <= (hasSlave ? 2 : 1); ++p) {
            const int sw = p == 1 ? H : HS;
            const int lim = p == 1 ? L : LS;
            const int opp = p == 1 ? O : OS;
            if (GetInput(H) || (hasSlave && GetInput(HS))) {
                LogMessage(0x43, "Homing: clear switch");
                if (gantry) {
                    if (p == 2 && !ClearHomeSwitch(rec, a, dir, HS, LS, OS))
                        throw HomingFailure{};
                    if (!ClearHomeSwitch(rec, a, dir, H, L, O))
                        throw HomingFailure{};
                } else if (!ClearHomeSwitch(rec, a, dir, sw, lim, opp)) {
                    throw HomingFailure{};
                }
            }

            LogMessage(0x43, "Homing: aproach switch");
            StopCondition approach(sw, false, false);
            if (!io.SameInputPins(lim, sw))
                approach.AddSignal(lim, true, false);
            if (gantry && p == 1)
                approach.AddSignal(HS, false, false);
            if (hasSlave && !io.SameInputPins(LS, HS))
                approach.AddSignal(LS, true, false);
            MoveAxisToProbe(a, dir * ((rec.RefOffset + rec.RefTolerance) * 2 + rec.MaxPosition - rec.MinPosition),
                            rec.RefVelocity, approach);
            const bool reached = gantry ? GetInput(H) || GetInput(HS) : GetInput(sw);
            if (!reached) {
                // The module stops on a limit by itself: the search ended on it.
                const bool limit = GetInput(lim) || (hasSlave && GetInput(LS));
                Print(limit ? Translate("Limit triggered during homing") : Translate("Home switch not reached"));
                throw HomingFailure{};
            }

            // Squaring: the side still short of its switch moves alone up to it.
            if (gantry && p == 1) {
                if (!GetInput(H)) {
                    DetachedSide side(map, a, true, resyncSlave);
                    StopCondition toSwitch(H, false, false);
                    MoveAxisToProbe(a, dir * rec.RefTolerance, rec.RefVelocity, toSwitch);
                } else if (!GetInput(HS)) {
                    DetachedSide side(map, a, false, resyncSlave);
                    StopCondition toSwitch(HS, false, false);
                    MoveAxisToProbe(a, dir * rec.RefTolerance, rec.RefVelocity, toSwitch);
                }
            }

            const double inching = rec.RefInching != 0 ? rec.RefInching : rec.DefaultInchingVelocity();
            LogMessage(0x43, "Homing: precision inching");
            StopCondition release(sw, false, true);
            const bool cut = MoveAxisToProbe(a, -dir * rec.RefTolerance, inching, release);
            if (GetInput(sw) && !cut) {
                Print(Translate("Error clearing home switch"));
                throw HomingFailure{};
            }
            AxisVector actual;
            GetActPos(actual);
            latch[static_cast<std::size_t>(p)] = actual[a];
        }
    } catch (const HomingFailure&) {
        homing_ = false;
        return HomeStep::kFailed;
    } catch (...) {
        homing_ = false;
        throw;
    }
    homing_ = false;

    AxisVector actual;
    GetActPos(actual);
    const double d = actual[a] - home;
    const double skew = latch[1] - latch[2];
    LogMessage(0x43, "Homing: move offset");
    const double unit = GetMachineSettings().DisplayInch ? 25.4 : 1;
    StopCondition guard(O, true, false);
    if (hasSlave)
        guard.AddSignal(OS, true, false);
    if (hasSlave) {
        // The commanded position once more, so the module has it although it did not change.
        NextPosition(NominalPosition(), kPositionHoming);
        const double tol = params.PositionTolerance;
        const double commanded = NominalPosition()[a];
        double dM = latch[1] - dir * rec.RefOffset - commanded;
        double dS = latch[2] - dir * rec.SlaveOffset - commanded;
        const double c = std::fabs(dM) > std::fabs(dS) ? dS : dM;
        AxisVector target = NominalPosition();
        target[a] += c;
        LogMessage(0x43, "Homing: move offset (gantry both)");
        MoveToProbe(target, rec.RefVelocity, guard);
        dM -= c;
        dS -= c;
        if (std::fabs(dM) > tol) {
            DetachedSide side(map, a, true, resyncSlave);
            target[a] += dM;
            LogMessage(0x43, "Homing: move offset (gantry master)");
            MoveToProbe(target, rec.RefVelocity, guard);
        }
        if (std::fabs(dS) > tol) {
            DetachedSide side(map, a, false, resyncSlave);
            target[a] += dS;
            LogMessage(0x43, "Homing: move offset (gantry slave)");
            MoveToProbe(target, rec.RefVelocity, guard);
        }
        Print(FormatTranslated("Homing offset (master)= %f", (d + skew + rec.RefOffset) / unit));
        Print(FormatTranslated("Homing offset (slave) = %f", (rec.SlaveOffset + d) / unit));
    } else {
        MoveAxisToProbe(a, -dir * rec.RefOffset, rec.RefVelocity, guard);
        GetActPos(actual);
        Print(FormatTranslated("Homing offset = %f", (actual[a] - home) / unit));
    }
    if (guard.CheckInputs(false) == 2) {
        Print(Translate("Limit triggered during homing"));
        return HomeStep::kFailed;
    }
    ResetPosition(a, home, m, s);
    return HomeStep::kHomed;
}

} // namespace talvex
