// The real machine's handwheel: its words at every poll, the handwheel module's display, and the
// handwheel jog, which steers the motion module's own handwheel-jog mode toward the filtered
// handwheel count every 10 ms. Worker thread, apart from SetHandWheelPos (the USB handwheel's
// thread) and the getters.
#include "motion/RealMachine.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "driver/TalvDriver.h"
#include "io/IoModule.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/Transformation.h"
#include "motionrules/CornerVelocity.h"
#include "motionrules/SoftLimits.h"

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

constexpr int kWheelFromModule = 1;
constexpr int kWheelFromUsb = 3;
constexpr int kWheelWords = 6;
constexpr int kWheelCycleMs = 10;
// The motion checks and the break check run every this many cycles.
constexpr int kWheelCheckEvery = 4;
// The position error is closed at this rate (1/s); the feed-forward counts this much.
constexpr double kWheelGain = 6.0;
constexpr double kWheelFeedShare = 0.7;
// Record 25's time bytes: the module's filter and cycle times.
constexpr double kWheelFilterTime = 0.025;
constexpr double kWheelCycleTime = 0.02;

// A handwheel jog counts as an activity: its errors belong to no program line.
class WheelActivityScope {
public:
    explicit WheelActivityScope(int& depth) : depth_(depth) { ++depth_; }
    ~WheelActivityScope() { --depth_; }
    WheelActivityScope(const WheelActivityScope&) = delete;
    WheelActivityScope& operator=(const WheelActivityScope&) = delete;

private:
    int& depth_;
};

} // namespace

// ---- handwheel words --------------------------------------------------------------------------

void RealMachine::SetHandWheelPos(int counter, int stamp, int edgeTime)
{
    {
        std::lock_guard lock(wheelReportMutex_);
        wheelReport_ = {static_cast<std::uint32_t>(counter), static_cast<std::uint32_t>(edgeTime),
                        static_cast<std::uint32_t>(stamp)};
    }
    LogMessage(0x44, "SetHandWheelPos p=%X ts=%X et=%X", static_cast<unsigned>(counter),
               static_cast<unsigned>(stamp), static_cast<unsigned>(edgeTime));
}

int RealMachine::GetHandwheelCounter(int index)
{
    if (index < 0 || index >= kWheelWords)
        return 0;
    return static_cast<int>(wheelWords_[static_cast<std::size_t>(index)].load());
}

void RealMachine::UpdateHandwheel()
{
    const int kind = GetMachineSettings().HandwheelSource;
    if (kind == kWheelFromModule) {
        const std::uint32_t id = handwheelModule_ ? handwheelModule_->GetModuleId() : 0;
        TalvDriver* driver = ActiveDriver();
        if (id == 0 || !driver)
            return;
        std::array<std::int32_t, kWheelWords> words{};
        std::int16_t ref = 0;
        if (Drive(driver->GetActPos(id, words.data(), kWheelWords, &ref))) {
            for (int i = 0; i < kWheelWords; ++i)
                wheelWords_[static_cast<std::size_t>(i)] =
                    static_cast<std::uint32_t>(words[static_cast<std::size_t>(i)]);
        }
        // The display goes out at most every second poll; the other polls keep the module alive.
        // The window's idle poll leaves the keep-alive out rather than wait for room.
        const int poll = wheelPolls_++;
        bool leftOut = false;
        if ((poll & 1) != 0 && handwheelDisplayChanged_.load())
            UpdateDisplay();
        else
            Drive(driver->SendNop(id, OnWorker() && idlePoll_ ? &leftOut : nullptr));
        return;
    }
    std::array<std::uint32_t, 3> report{};
    if (kind == kWheelFromUsb) {
        std::lock_guard lock(wheelReportMutex_);
        report = wheelReport_;
    }
    for (std::size_t i = 0; i < report.size(); ++i)
        wheelWords_[i] = report[i];
}

void RealMachine::UpdateDisplay()
{
    std::string text;
    {
        std::lock_guard lock(handwheelTextMutex_);
        if (!handwheelDisplayChanged_.exchange(false))
            return;
        text = handwheelText_;
    }
    LogMessage(0x16, "UpdateDisplay: l=%d %s", static_cast<int>(DisplayLatin1(text).size()), text.c_str());
    const std::string record = DisplayRecord(text);
    const std::uint32_t id = handwheelModule_ ? handwheelModule_->GetModuleId() : 0;
    TalvDriver* driver = ActiveDriver();
    // A failed send is not repeated: the next text goes out when it is set. One the window's idle
    // poll could not send without waiting for room goes at a later poll.
    bool leftOut = false;
    if (id != 0 && driver)
        Drive(driver->WriteDisplay(id, static_cast<std::uint16_t>(handwheelCode_.load()), record.data(),
                                   static_cast<int>(record.size()), OnWorker() && idlePoll_ ? &leftOut : nullptr));
    if (leftOut)
        handwheelDisplayChanged_ = true;
}

// ---- handwheel jog ------------------------------------------------------------------------------

void RealMachine::HandwheelJogCommand(WorkCmd& command, bool& replied)
{
    const std::uint32_t state = runState.load();
    if (!command.flag1) {
        // Without a handwheel jog there is nothing to switch off: a running program keeps its
        // executing bit and the module its buffer.
        if ((state & kRunHandwheelJog) != 0)
            StopHandwheelJog();
        return;
    }
    if ((state & kRunExecuting) != 0)
        return;
    if (GetMachineSettings().HandwheelSource == kWheelFromModule && !handwheelModule_)
        return;
    // A cause the window gave for a stop that came after the last action ended is not this one's.
    TakeStopCause();
    StartHandwheelJog(command.arg1, command.value1, command.value2, command.flag2);
    command.Reply();
    replied = true;
    if ((runState.load() & kRunHandwheelJog) == 0)
        return;
    try {
        ExecuteHandwheelJog();
    } catch (const Error_t& error) {
        // The quit ends the jog through the break check; that is no error to tell. Nor is the
        // lost link: the connection check that ended the loop told it (the wheel jog is no run).
        if (error.code != kErrUserBreak && error.code != kErrNetwork)
            throw;
        // A stop the window made for the door or an alarm input is told with its cause.
        if (const int cause = error.code == kErrUserBreak ? TakeStopCause() : 0; cause != 0)
            Print(ErrorText(Error_t(cause)));
    }
}

void RealMachine::StartHandwheelJog(int axis, double step, double velocity, bool snap)
{
    if ((runState.load() & kRunHandwheelJog) != 0)
        StopHandwheelJog();
    // Without a speed, a step or an axis the jog could not move.
    if (!(velocity > 0) || !std::isfinite(velocity) || step == 0 || !std::isfinite(step) || axis < 0 ||
        axis >= kAxisCount) {
        LogMessage(0x8001, "Start handwheel jog refused a=%d step=%f v=%f", axis, step, velocity);
        return;
    }
    if (!BeginMotionChecked())
        return;
    // The end-of-motion timer of an earlier motion must not lower the current under the jog: the
    // idle polls go on during it.
    noMotionTime_ = 0;

    MachineState& view = InterpreterView();
    const Transformation& level = view.GetCurrTransformation();
    wheelAxis_ = axis;
    wheelMask_ = axis <= 2 && (level.IsRotated() || level.IsMappingActive()) ? 7 : 1 << axis;
    wheelStep_ = step;
    GetInternalActPos();
    AxisVector actual;
    GetActPos(actual);
    wheelStart_ = level.FromMachine(actual);
    if (snap)
        wheelStart_[axis] = RoundToInt(wheelStart_[axis] / step) * step;
    AxisVector next = wheelStart_;
    next[axis] += step;
    const AxisVector startMachine = level.ToMachine(wheelStart_);
    wheelStepVector_ = level.ToMachine(next) - startMachine;

    // The limits along the direction of one count; a count shorter than the position tolerance
    // still has its direction.
    const double length = wheelStepVector_.Length();
    const AxisVector direction = length > 0 ? wheelStepVector_ * (1 / length) : AxisVector();
    wheelVmax_ = velocity;
    LimitFeedByAxisVelocity(direction, wheelVmax_);
    wheelAccel_ = MaxAccelAlongMove(direction) * GetAxisParameters().WheelAccFactor / 100;
    LimitSoftRange(view, startMachine, wheelStepVector_, wheelLo_, wheelHi_);
    LogMessage(0x8001, "Start handwheel jog a=%d step=%f v=%f", axis, step, wheelVmax_);

    TalvDriver* driver = ActiveDriver();
    Drive(driver &&
          driver->StartHandwheelJog(ModuleId(), wheelAccel_, wheelVmax_, kWheelFilterTime, kWheelCycleTime));
    // Like an activity in a program stop, the jog starts without a pending break.
    runState = (runState.load() & ~(kRunBreakRequested | kRunNoBreakException)) | kRunHandwheelJog;
    // The words of now, not of the last poll: counts turned since must not move the machine. The
    // handwheel module's answers are brought up to date first.
    const std::uint32_t wheelId = handwheelModule_ ? handwheelModule_->GetModuleId() : 0;
    if (GetMachineSettings().HandwheelSource == kWheelFromModule && driver && wheelId != 0)
        Drive(driver->KeepAlive(wheelId, true));
    UpdateHandwheel();
    LogMessage(0x43, "StartHandwheelJog startPos=%f rawPos=%d", wheelStart_[axis], GetHandwheelCounter(0));
}

void RealMachine::ExecuteHandwheelJog()
{
    const AxisParameters& axes = GetAxisParameters();
    const std::uint32_t firstCount = wheelWords_[0].load();
    wheelFilter_.Start(firstCount, wheelWords_[1].load(), wheelWords_[2].load(), axes.WheelFilterTime,
                       wheelStep_, wheelLo_, wheelHi_);
    wheelSteering_.Start(wheelMask_, wheelVmax_, wheelAccel_, axes.WheelAccFactor);
    LogMessage(0x8001, "ExecuteHandwheelJog lastPos=%d startPos=%f", static_cast<int>(firstCount),
               wheelStart_[wheelAxis_]);
    const WheelActivityScope activity(activityDepth_);
    // The wheel is turned by hand: a loop waiting on a silent link, its window full, would end
    // only when the driver's repeats ran out, the module following its last target meanwhile.
    const BadLinkGivenUp noWait(*this);
    const bool everyPoll = GetMachineSettings().HandwheelSource == kWheelFromUsb;
    TalvDriver* driver = ActiveDriver();
    const int axesSent = std::clamp(axisCount_, 1, TalvDriver::kMaxAxes);

    for (int cycle = 0; (runState.load() & kRunHandwheelJog) != 0; ++cycle) {
        if (cycle % kWheelCheckEvery == 0) {
            if (!safety_.IsReady())
                Raise(kErrNetwork);
            CheckMotionStop(true);
            Callback(0);
            if ((runState.load() & kRunHandwheelJog) == 0)
                break;
        } else {
            UpdateHandwheel();
            GetInternalActPos();
        }
        const std::uint32_t c = wheelWords_[0].load();
        const std::uint32_t e = wheelWords_[1].load();
        const std::uint32_t t = wheelWords_[2].load();
        LogMessage(0x46, "Handwheel jog encPos=%X t1=%X t2=%X", c, e, t);
        wheelFilter_.Update(c, e, t, everyPoll);

        MachineState& view = InterpreterView();
        AxisVector target = wheelStart_;
        target[wheelAxis_] += wheelStep_ * wheelFilter_.Position();
        const AxisVector targetMachine = view.GetCurrTransformation().ToMachine(target);
        AxisVector actual;
        GetActPos(actual);
        const double ff = wheelFilter_.Feed();
        AxisVector v = (targetMachine - actual) * kWheelGain + wheelStepVector_ * (ff * kWheelFeedShare);
        LogMessage(0x44, "intDist=%d destPos=%f actPos=%f diffPos=%f ff=%f",
                   static_cast<int>(wheelFilter_.Distance()), targetMachine[wheelAxis_], actual[wheelAxis_],
                   targetMachine[wheelAxis_] - actual[wheelAxis_], ff);
        wheelSteering_.Brake(view, actual, v);
        const AxisVector& vc = wheelSteering_.Steer(v);
        const std::int32_t ratio = wheelSteering_.Ratio();
        AxisSteps counts;
        MachineToDrive(wheelSteering_.Direction(), counts);
        LogMessage(0x44, "Handwheel jog destPos=(%f,%f,%f) ff=%f vel=(%f,%f,%f) abs=%X", targetMachine[0],
                   targetMachine[1], targetMachine[2], ff, vc[0], vc[1], vc[2], static_cast<unsigned>(ratio));
        Drive(driver && driver->HandwheelJogTarget(ModuleId(), ratio, counts.Data(), axesSent));
        clock_->Sleep(kWheelCycleMs);
    }
    LogMessage(0x8001, "ExecuteHandwheelJog leave");
}

void RealMachine::StopHandwheelJog()
{
    LogMessage(0x8001, "Stop handwheel jog");
    TalvDriver* driver = ActiveDriver();
    Drive(driver && driver->StartHandwheelJog(ModuleId(), 0, wheelVmax_, 0, 0));
    wheelVmax_ = 0;
    wheelStep_ = 0;
    WaitStopSync(true);
    runState &= ~(kRunExecuting | kRunHandwheelJog);
    EndMotion();
}

} // namespace talvex
