// Probing moves and homing on the real machine against an emulated CncBrik whose home switches,
// limit switches and probe follow its drive channels, in virtual time: G1 UNTIL, the search,
// clearing and inching of each switch, gantry squaring, offsets, the order of the axes and what a
// failure leaves behind.
#include "PlannerBench.h"

#include "core/Translate.h"
#include "driver/ModuleInfo.h"
#include "driver/TalvDriver.h"
#include "support/AxisLetterCodes.h"
#include "machine/AxisMap.h"
#include "motion/SafetyPlc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace talvex::test {
namespace {

using emu::SwitchRole;
using emu::SwitchSpec;


// CncBrik pins of drive channels 0..3: home switch (input bits 8..11), limit- (bits 0, 2, 3,
// 4), limit+ (bits 20..23); the probe (bit 12) and the homed output.
constexpr std::array<int, 4> kHomePins{30, 31, 32, 33};
constexpr std::array<int, 4> kMinusPins{10, 12, 13, 15};
constexpr std::array<int, 4> kPlusPins{26, 27, 28, 29};
constexpr std::array<std::uint32_t, 4> kHomeBits{1u << 8, 1u << 9, 1u << 10, 1u << 11};
constexpr std::array<std::uint32_t, 4> kMinusBits{1u << 0, 1u << 2, 1u << 3, 1u << 4};
constexpr std::array<std::uint32_t, 4> kPlusBits{1u << 20, 1u << 21, 1u << 22, 1u << 23};
constexpr int kProbePin = 35;
constexpr int kProbeSignal = 9;
constexpr int kHomedPin = 21;
constexpr int kCounts = 1000; // counts per unit

class ProbingHomingTest : public PlannerBench {
protected:
    void SetUp() override
    {
        PlannerBench::SetUp();
        AxisParameters& axes = GetAxisParameters();
        savedAxes_ = axes.Axes;
        for (AxisRecord& r : axes.Axes) {
            r.MinPosition = -10;
            r.MaxPosition = 10;
            r.RefVelocity = 20;
            r.RefInching = 2;
            r.RefTolerance = 1;
            r.RefOffset = 0.5;
            r.SlaveOffset = 0.4;
            r.HomePosition = 0;
            r.HomeSwitchMode = 0;
            r.HomeExclude = false;
        }
        RealState().SetModalFlag(9, false);
        // Homing and probing give a bad link up at once: a wire thread late under load must not
        // look like one.
        HoldDriverTimeToModules();
    }
    void TearDown() override
    {
        if (stopper_.joinable())
            stopper_.join();
        PlannerBench::TearDown();
        AxisParameters& axes = GetAxisParameters();
        axes.Axes = savedAxes_;
        axes.HomingOrder = 0;
        axes.GantryHomeMode = false;
        GetMachineSettings().DisplayInch = false;
        RealState().SetModalFlag(9, false);
    }
    AxisRecord& Axis(int a) { return GetAxisParameters().Axes[static_cast<std::size_t>(a)]; }

    // The machine on channels carrying `letters`, the switches of channels 0..3 and the probe
    // mapped; `second` adds a NetWix2 behind the CncBrik, `more` maps more.
    PlanMachine& StartOn(ChannelLetters letters = {letters::X, letters::Y, letters::Z, letters::A}, bool second = false,
                         const std::function<void(IoMapping&)>& more = {})
    {
        GetAxisMap().Build(letters, kMillingMachine, GetAxisParameters());
        Add({0x101});
        if (second)
            Add({0x102, kNetWix2Name});
        OpenList();
        IoMapping& mapping = GetIoMapping();
        if (more)
            more(mapping);
        const auto assign = [&](int id, int pin, const char* name) {
            if (!mapping.GetInputSignal(id)->pin.IsAssigned()) {
                EXPECT_TRUE(mapping.AssignInputPin(id, PinOf(pin), false, name));
            }
        };
        for (int c = 0; c < 4; ++c) {
            assign(30 + c, kHomePins[c], "home");
            assign(20 + c, kMinusPins[c], "limit-");
            assign(40 + c, kPlusPins[c], "limit+");
        }
        EXPECT_TRUE(mapping.AssignInputPin(kProbeSignal, PinOf(kProbePin), false, "probe"));
        EXPECT_TRUE(mapping.AddOutputSignal(safety_signal::kOutHomed, kHomedPin, "homed"));
        plan_ = std::make_unique<PlanMachine>(parser_, clock_);
        plan_->SetMachineState(&view_);
        EXPECT_TRUE(plan_->Init());
        EXPECT_TRUE(plan_->InitInOut());
        ClearLog();
        return *plan_;
    }
    static IoPin PinOf(int pin) { return IoPin(IoPin::kModulePin, pin, 0, 0, 0); }
    // CncBrik pin 11 (input bit 1), active low: the e-stop, released or (as the bench's module
    // starts, every input at 0) pressed.
    static constexpr std::uint32_t kEstopReleased = 1u << 1;
    PlanMachine& StartWithEstop(bool released)
    {
        return StartOn({letters::X, letters::Y, letters::Z, letters::A}, false, [&](IoMapping& mapping) {
            EXPECT_TRUE(mapping.AssignInputPin(safety_signal::kInEstop, PinOf(11), true, "emergency stop"));
            if (released)
                Module(0).SetInputs(kEstopReleased);
        });
    }
    // A fresh machine with its e-stop released and the probe touching 2 below where Z stands.
    PlanMachine& RestartWithProbeBelowZ()
    {
        Restart();
        PlanMachine& m = StartWithEstop(true);
        Switch(2, SwitchRole::kProbe, -2, -1);
        FreshInputs();
        return m;
    }
    // A fresh machine, X homing on a switch: with its e-stop input released, or without one.
    PlanMachine& RestartHomingOnX(bool estop = true)
    {
        Restart();
        ClearMessages();
        Axis(0).HomeSwitchMode = 1;
        return estop ? StartWithEstop(true) : StartOn();
    }
    // The e-stop pressed and released between two of the machine's reads.
    void PulseEstop()
    {
        Module(0).SetInputs(0);
        Module(0).SetInputs(kEstopReleased);
    }
    // A switch of the CncBrik at `at` units, active on `side`.
    void Switch(int channel, SwitchRole role, double at, int side)
    {
        const int pin = role == SwitchRole::kHome         ? kHomePins[channel]
                        : role == SwitchRole::kLimitMinus ? kMinusPins[channel]
                        : role == SwitchRole::kLimitPlus  ? kPlusPins[channel]
                                                          : kProbePin;
        Module(0).SetSwitch(channel, role, {pin, static_cast<std::int32_t>(std::lround(at * kCounts)), side});
    }
    // Where a channel physically stands, in units.
    double Travel(int channel) { return Module(0).Travel(channel) / static_cast<double>(kCounts); }
    AxisVector Actual()
    {
        AxisVector p;
        plan_->GetActPos(p);
        return p;
    }
    // The inputs as the switches stand now, read by the machine.
    void FreshInputs()
    {
        Settle();
        plan_->PollIdle();
    }
    void ClearMessages() { messages_.Clear(); }
    // Homing through the back end's command, to its end.
    void Home(int mask)
    {
        FreshInputs();
        plan_->Home(mask);
        ASSERT_TRUE(AwaitReal([&] { return (plan_->GetFlags() & kRunExecuting) == 0; }));
        Settle();
    }
    void RunText(const std::string& program)
    {
        FreshInputs();
        parser_.NewMainFile(dir_.Write("prog.nc", program).string());
        parser_.SetRunRange(0, 0);
        parser_.Attach(plan_.get(), &view_);
        parser_.Rewind();
        plan_->RunProgram();
    }
    bool AwaitIdle()
    {
        return AwaitReal([&] { return (plan_->GetFlags() & (kRunExecuting | kRunHold)) == 0; });
    }
    // From a poll: the operator turns the override, from the window's thread, once the worker
    // has reached a rapid (which takes the turn as it waits for the moves ahead).
    void TurnOverrideAtTheRapid(PlanMachine& m, double turned, std::atomic<bool>& changed)
    {
        if (changed || CountLog("PointToPointMove enter") == 0)
            return;
        changed = true;
        stopper_ = std::thread([&m, turned] { m.SetFeedOverride(turned); });
        while (!m.IsCommandPending())
            std::this_thread::yield();
    }
    // Runs the program to its end and lets the operator's thread go.
    void RunToTheEnd(PlanMachine& m, const std::string& text)
    {
        RunText(text);
        EXPECT_TRUE(AwaitIdle());
        m.beforePoll = nullptr;
        if (stopper_.joinable())
            stopper_.join();
    }
    // The window's thread runs `stop` once the `count`th position is handed over.
    void StopAtTheSend(std::size_t count, std::function<void()> stop)
    {
        PlanMachine& m = *plan_;
        m.onSend = [this, &m, count, stop] {
            if (stopper_.joinable() || m.SentCount() != count)
                return;
            stopper_ = std::thread(stop);
            while (!m.IsCommandPending())
                std::this_thread::yield();
        };
    }
    // The operator stops when `when` holds at a position handed over.
    void StopWhen(std::function<bool()> when)
    {
        PlanMachine& m = *plan_;
        m.onSend = [this, &m, when] {
            if (stopper_.joinable() || !when())
                return;
            stopper_ = std::thread([this] { plan_->Stop(false); });
            while (!m.IsCommandPending())
                std::this_thread::yield();
        };
    }
    // A stop-mask record (11) with these masks was sent.
    bool MasksSent(std::uint32_t select, std::uint32_t estop)
    {
        for (const auto& d : RecordsOf(11)) {
            if (d.size() < 9)
                continue;
            const std::uint32_t s = d[0] | d[1] << 8 | d[2] << 16;
            const std::uint32_t e = d[6] | d[7] << 8 | d[8] << 16;
            if (s == select && e == estop)
                return true;
        }
        return false;
    }
    // The module enforces the machine's standard condition.
    void ExpectStandardMasks()
    {
        Settle();
        const emu::StopMasks masks = Module(0).Masks();
        StopCondition& standard = plan_->MachineStopCondition();
        EXPECT_EQ(masks.select, standard.selectMasks[0]);
        EXPECT_EQ(masks.estopSelect, standard.estopSelectMasks[0]);
        EXPECT_EQ(masks.state, standard.stateMasks[0]);
    }
    bool Printed(const std::string& text) { return CountMessages(text) > 0; }

    std::array<AxisRecord, 9> savedAxes_;
    std::thread stopper_;
};

// ---- probing ---------------------------------------------------------------------------------------

TEST_F(ProbingHomingTest, MoveAxisToProbeStopsPastTheSurfaceOrRunsItsLength)
{
    struct Case {
        const char* name;
        double surface; // the probe touches at Z <= surface
        bool cut;
        double end;
    };
    const Case cases[] = {
        {"already touching: no move", 1, true, 0},
        {"never triggered", -10, false, -5},
        {"triggered on the way", -2, true, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        PlanMachine& m = StartOn();
        Switch(2, SwitchRole::kProbe, c.surface, -1);
        StopCondition probe(kProbeSignal, false, false);
        EXPECT_EQ(m.MoveAxisToProbe(2, -5, 10, probe), c.cut);
        EXPECT_NEAR(Travel(2), c.end, 0.05 + 1e-9);
        EXPECT_NEAR(Actual()[2], Travel(2), 1e-9);
        EXPECT_NEAR(m.NominalPosition()[2], Actual()[2], 1e-9);
        ExpectStandardMasks();
        EXPECT_EQ(m.GetFlags() & (kRunBreakRequested | kRunNoBreakException), 0);
    }
}

TEST_F(ProbingHomingTest, UntilMoveProbesAndTheProgramGoesOn)
{
    PlanMachine& m = StartOn();
    Switch(2, SwitchRole::kProbe, -2, -1);
    RunText("%\nG1 Z-5 F600 UNTIL #I9=1\nG1 X1 F600\nM30\n");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_NEAR(Travel(2), -2, 0.051);
    EXPECT_NEAR(Travel(0), 1, 1e-9);
    EXPECT_EQ(m.GetFlags() & kRunError, 0);
    // The probe stops it, the limits stay in force.
    const StopCondition& standard = m.MachineStopCondition();
    EXPECT_TRUE(MasksSent(standard.selectMasks[0] | 1u << 12, standard.estopSelectMasks[0]));
    ExpectStandardMasks();
}

TEST_F(ProbingHomingTest, OperatorStopDuringAnUntilMoveHoldsTheModuleAndEndsTheRun)
{
    PlanMachine& m = StartOn();
    StopWhen([&] { return m.SentCount() == 20; });
    RunText("%\nG1 Z-5 F600 UNTIL #I9=1\nG1 X1 F600\nM30\n");
    ASSERT_TRUE(AwaitIdle());
    m.onSend = nullptr;
    const std::vector<int> overrides = Words(6);
    EXPECT_NE(std::find(overrides.begin(), overrides.end(), 0), overrides.end()) << "held at 0 %";
    EXPECT_GT(Travel(2), -5);
    EXPECT_NEAR(Travel(0), 0, 1e-9) << "the run ended";
    EXPECT_NE(m.GetFlags() & kRunBreakRequested, 0);
    ExpectStandardMasks();
}

// An e-stop pressed and released between two reads (a bouncing contact): the module stops on
// it by itself. The run ends with the e-stop, never as a probe touch or a limit, and the machine
// reports the e-stop until the window has shown it; then the next move runs.
TEST_F(ProbingHomingTest, AnEstopPulseEndsTheRunAsAnEstop)
{
    const struct {
        const char* name;
        const char* program;
    } cases[] = {
        {"probing move", "%\nG1 Z-5 F600 UNTIL #I9=1\nG1 X1 F600\nM30\n"},
        {"straight move", "%\nG1 Z-5 F600\nG1 X1 F600\nM30\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        PlanMachine& m = StartWithEstop(true);
        // Once the module is under way, between two of the machine's reads.
        std::atomic<bool> pulsed{false};
        std::atomic<double> at{0};
        m.beforePoll = [&] {
            if (!pulsed && Travel(2) < -1) {
                pulsed = true;
                at = Travel(2);
                PulseEstop();
            }
        };
        RunText(c.program);
        ASSERT_TRUE(AwaitIdle());
        m.beforePoll = nullptr;
        ASSERT_TRUE(pulsed);
        EXPECT_EQ(parser_.GetErrorCode(), kErrEmergencyStop);
        // Told as a stop input too brief to read, or as the e-stop where a reply happened to fall
        // inside the pulse.
        const std::string told = parser_.GetErrorMessage();
        EXPECT_TRUE(told.rfind(ErrorText(Error_t(kErrEmergencyStop).SetArg(kEstopUnread)), 0) == 0 ||
                    told.rfind(ErrorText(Error_t(kErrEmergencyStop)), 0) == 0)
            << told;
        EXPECT_NE(m.GetFlags() & kRunError, 0);
        EXPECT_NEAR(Travel(2), at.load(), 1e-9) << "stopped where the e-stop came";
        EXPECT_NEAR(Travel(0), 0, 1e-9) << "the program did not go on";

        FreshInputs();
        EXPECT_EQ(m.GetState(), 1) << "the e-stop is shown";
        m.AcknowledgeEstop();
        ASSERT_TRUE(AwaitReal([&] {
            FreshInputs();
            return m.GetState() == 0;
        }));
        RunText("%\nG1 X1 F600\nM30\n");
        ASSERT_TRUE(AwaitIdle());
        EXPECT_EQ(m.GetFlags() & kRunError, 0) << "no stale stop";
        EXPECT_NEAR(Travel(0), 1, 1e-9);
    }
}

// An e-stop pulse that latches the module after the machine's last read of it, just before the
// machine replaces the stop condition (here: the start of a probing move, and the standard
// condition again after one): the new condition would clear the latch unread and the rest of the
// program would run. The run ends with the e-stop.
TEST_F(ProbingHomingTest, AnEstopPulseBeforeANewConditionIsNeverLost)
{
    const struct {
        const char* name;
        const char* program;
        double pulseAtX; // the pulse once X stands here, before the probing move's condition changes
    } cases[] = {
        {"probing move's start", "%\nG1 X1 F600\nG1 Z-5 F600 UNTIL #I9=1\nG1 X2 F600\nM30\n", 1},
        {"probing move's end", "%\nG1 Z-1.5 F600 UNTIL #I9=1\nG1 X1 F600\nM30\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlanMachine& m = RestartWithProbeBelowZ();
        const std::size_t conditions = RecordsOf(11).size();
        std::atomic<bool> pulsed{false};
        m.beforePoll = [&] {
            if (pulsed || Module(0).Status() & 0x01)
                return;
            const bool atStart = c.pulseAtX > 0 && Travel(0) > c.pulseAtX - 1e-6 && RecordsOf(11).size() == conditions;
            const bool atEnd = c.pulseAtX == 0 && Travel(2) < -1.5 + 1e-6 && RecordsOf(11).size() == conditions + 1;
            if (!atStart && !atEnd)
                return;
            pulsed = true;
            PulseEstop();
        };
        RunText(c.program);
        ASSERT_TRUE(AwaitIdle());
        m.beforePoll = nullptr;
        ASSERT_TRUE(pulsed);
        EXPECT_EQ(parser_.GetErrorCode(), kErrEmergencyStop);
        EXPECT_NE(m.GetFlags() & kRunError, 0);
        EXPECT_LT(Travel(0), c.pulseAtX + 0.5) << "the program did not go on";
    }
}

// Where a touch ends a probing move or a homing move, the module's buffer is cleared and its
// switches taken off its masks; an e-stop pulse in the poll that follows, before the next
// condition, latches the module all the same: the e-stop stays in its masks.
TEST_F(ProbingHomingTest, AnEstopPulseAfterATouchOrBetweenHomingMovesIsNeverLost)
{
    const auto lastSelect = [this] {
        const auto records = RecordsOf(11);
        const auto& d = records.back();
        return d.empty() ? 0u : static_cast<std::uint32_t>(d[0] | d[1] << 8 | d[2] << 16);
    };
    for (const bool homing : {false, true}) {
        SCOPED_TRACE(homing ? "between homing moves" : "after a touch");
        PlanMachine& m = RestartHomingOnX();
        Switch(2, SwitchRole::kProbe, -1, -1);
        Switch(0, SwitchRole::kHome, -3, -1);
        FreshInputs();
        // Once a condition watching a switch was sent and taken off again.
        std::atomic<bool> watched{false}, pulsed{false};
        m.beforePoll = [&] {
            if (pulsed)
                return;
            if (lastSelect() != 0) {
                watched = true;
            } else if (watched) {
                pulsed = true;
                PulseEstop();
            }
        };
        if (homing) {
            m.Home(1);
            ASSERT_TRUE(AwaitReal([&] { return (m.GetFlags() & kRunExecuting) == 0; }));
            Settle();
            EXPECT_FALSE(Printed("Homing offset"));
            EXPECT_EQ(m.GetHomedMask(), 0);
        } else {
            RunText("%\nG1 Z-5 F600 UNTIL #I9=1\nG1 X1 F600\nM30\n");
            ASSERT_TRUE(AwaitIdle());
            EXPECT_EQ(parser_.GetErrorCode(), kErrEmergencyStop);
            EXPECT_NEAR(Travel(0), 0, 1e-9) << "the program did not go on";
        }
        m.beforePoll = nullptr;
        EXPECT_TRUE(pulsed);
    }
}

// The e-stop pressed as the probe touches, or once the module holds the e-stop alone, while the
// machine still waits for the module to stand: the run ends with the e-stop, held or let go once
// read, never as a limit; a limit pressed there is still the limit.
TEST_F(ProbingHomingTest, AnEstopRightAfterATouchIsTheEstop)
{
    enum class Press { kEstopHeld, kEstopReadOnce, kLimit };
    const struct {
        const char* name;
        bool estopOnly; // pressed once the switches are off the module, else as it latches
        Press press;
        int error;
    } cases[] = {
        {"e-stop held", false, Press::kEstopHeld, kErrEmergencyStop},
        {"e-stop let go once read", false, Press::kEstopReadOnce, kErrEmergencyStop},
        {"e-stop held, switches off", true, Press::kEstopHeld, kErrEmergencyStop},
        {"limit", false, Press::kLimit, kErrLimitSwitch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlanMachine& m = RestartWithProbeBelowZ();
        std::atomic<bool> latched{false}, pressed{false}, released{false};
        m.beforePoll = [&] {
            const std::uint32_t select = Module(0).Masks().select;
            if (!pressed) {
                // The module latched on the probe, before the machine read it.
                latched = latched || ((Module(0).Status() & 0x08) != 0 && (select & 1u << 12) != 0);
                if (!latched || (c.estopOnly && select != 0))
                    return;
                pressed = true;
                if (c.press == Press::kLimit)
                    Switch(0, SwitchRole::kLimitMinus, 100, -1);
                else
                    Module(0).SetInputs(0);
            } else if (c.press == Press::kEstopReadOnce && !released && m.GetInput(safety_signal::kInEstop)) {
                released = true;
                Module(0).SetInputs(kEstopReleased);
            }
        };
        RunText("%\nG1 Z-5 F600 UNTIL #I9=1\nG1 Y1 F600\nM30\n");
        ASSERT_TRUE(AwaitIdle());
        m.beforePoll = nullptr;
        ASSERT_TRUE(pressed);
        EXPECT_EQ(c.press == Press::kEstopReadOnce, released.load());
        EXPECT_EQ(parser_.GetErrorCode(), c.error) << parser_.GetErrorMessage();
        EXPECT_NE(m.GetFlags() & kRunError, 0);
        EXPECT_NEAR(Travel(2), -2, 0.051) << "stopped on the touch";
        EXPECT_EQ(Travel(1), 0) << "the program did not go on";
    }
}

// The e-stop first read by the poll that starts a probing move: the move is not made, and the run
// ends with the e-stop, not as a limit.
TEST_F(ProbingHomingTest, AnEstopReadAsAProbingMoveStartsIsTheEstop)
{
    PlanMachine& m = StartWithEstop(true);
    FreshInputs();
    std::atomic<bool> pressed{false};
    m.beforePoll = [&] {
        if (pressed || CountLog("MoveToProbe") == 0)
            return;
        pressed = true;
        Module(0).SetInputs(0);
        Settle(); // answered before the poll reads it
    };
    RunText("%\nG1 Z-5 F600 UNTIL #I9=1\nG1 Y1 F600\nM30\n");
    ASSERT_TRUE(AwaitIdle());
    m.beforePoll = nullptr;
    ASSERT_TRUE(pressed);
    EXPECT_EQ(parser_.GetErrorCode(), kErrEmergencyStop) << parser_.GetErrorMessage();
    EXPECT_EQ(Travel(2), 0);
    EXPECT_EQ(Travel(1), 0) << "the program did not go on";
}

// The same in homing: the e-stop pressed as the module stops on the home switch, or once it holds
// the e-stop alone, ends the homing with the e-stop.
TEST_F(ProbingHomingTest, AnEstopRightAfterAHomeSwitchIsTheEstop)
{
    for (const bool estopOnly : {false, true}) {
        SCOPED_TRACE(estopOnly ? "switches off" : "as it latches");
        PlanMachine& m = RestartHomingOnX();
        Switch(0, SwitchRole::kHome, -3, -1);
        FreshInputs();
        std::atomic<bool> latched{false}, pressed{false};
        m.beforePoll = [&] {
            const std::uint32_t select = Module(0).Masks().select;
            latched = latched || ((Module(0).Status() & 0x08) != 0 && (select & kHomeBits[0]) != 0);
            if (pressed || !latched || (estopOnly && select != 0))
                return;
            pressed = true;
            Module(0).SetInputs(0);
        };
        m.Home(1);
        ASSERT_TRUE(AwaitReal([&] { return (m.GetFlags() & kRunExecuting) == 0; }));
        Settle();
        m.beforePoll = nullptr;
        ASSERT_TRUE(pressed);
        EXPECT_EQ(m.GetHomingError(), kErrEmergencyStop);
        EXPECT_NEAR(Travel(0), -3, 0.051) << "no move after the switch";
        EXPECT_TRUE(Printed(ErrorText(Error_t(kErrEmergencyStop))));
        EXPECT_EQ(m.GetHomedMask(), 0);
    }
}

// After a touch the standard condition goes out once: each sending is a round trip in which a
// latch would be cleared unread.
TEST_F(ProbingHomingTest, AfterATouchTheStandardConditionIsSentOnce)
{
    PlanMachine& m = StartWithEstop(true);
    Switch(2, SwitchRole::kProbe, -1, -1);
    FreshInputs();
    RunText("%\nG1 Z-5 F600 UNTIL #I9=1\nM30\n");
    ASSERT_TRUE(AwaitIdle());
    ASSERT_EQ(m.GetFlags() & kRunError, 0);
    ExpectStandardMasks();
    const emu::StopMasks standard = Module(0).Masks();
    const auto records = RecordsOf(11);
    // From the probing move's condition (the one watching the probe) on.
    auto at = std::find_if(records.begin(), records.end(), [](const auto& d) { return d.size() >= 9 && (d[1] & 0x10); });
    ASSERT_NE(at, records.end());
    int standards = 0;
    for (; at != records.end(); ++at) {
        const auto& d = *at;
        const std::uint32_t select = d[0] | d[1] << 8 | d[2] << 16;
        const std::uint32_t estop = d[6] | d[7] << 8 | d[8] << 16;
        standards += select == standard.select && estop == standard.estopSelect;
    }
    EXPECT_EQ(standards, 1);
}

// A limit switch that stops a run and stays pressed: the module reports it among its e-stop
// inputs (the standard condition watches the limits that way), but the run ends with the limit,
// and the machine standing on it is one stop, not a stop sent again every few polls.
TEST_F(ProbingHomingTest, AHeldLimitIsOneLimitStop)
{
    PlanMachine& m = StartOn();
    Switch(0, SwitchRole::kLimitPlus, 1, 1);
    RunText("%\nG1 X3 F600\nM30\n");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(parser_.GetErrorCode(), kErrLimitSwitch);
    EXPECT_LT(Travel(0), 1.1);
    ASSERT_TRUE(Module(0).Status() & 0x02) << "the limit is held";
    // The stop taken once: halted, the module's buffer dropped.
    ASSERT_TRUE(AwaitReal([&] {
        FreshInputs();
        return m.Safety().MotionState() == SafetyPlc::kCleared;
    }));
    const std::size_t stops = RecordsOf(10).size() + RecordsOf(5).size();
    for (int k = 0; k < 50; ++k) {
        FreshInputs();
        EXPECT_NE(m.GetState(), 1) << "no e-stop shown";
    }
    EXPECT_EQ(RecordsOf(10).size() + RecordsOf(5).size(), stops) << "no stop sent again";
    EXPECT_EQ(m.Safety().MotionState(), SafetyPlc::kCleared);
}

// A limit that stopped a move and is then let go: once the stop is taken, the module's latch goes
// with the condition sent again, and the next move runs (each ended "limit or home switch
// triggered" without moving, until a jog sent a condition of its own).
TEST_F(ProbingHomingTest, AReleasedLimitLetsTheNextMoveRun)
{
    PlanMachine& m = StartOn();
    Switch(0, SwitchRole::kLimitPlus, 1, 1);
    RunText("%\nG1 X3 F600\nM30\n");
    ASSERT_TRUE(AwaitIdle());
    ASSERT_EQ(parser_.GetErrorCode(), kErrLimitSwitch);
    const double stopped = Travel(0);
    Switch(0, SwitchRole::kLimitPlus, 100, 1); // let go
    // The stop taken, the latch goes with the condition sent again.
    ASSERT_TRUE(AwaitReal([&] {
        FreshInputs();
        return m.Safety().MotionState() == SafetyPlc::kIdle && (Module(0).Status() & 0x08) == 0;
    }));
    RunText("%\nG91 G1 X-0.5 F600\nG90\nM30\n");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(m.GetFlags() & kRunError, 0) << parser_.GetErrorMessage();
    EXPECT_NEAR(Travel(0), stopped - 0.5, 1e-6);
    ExpectStandardMasks();
}

// A rapid waits for the motion ahead before it starts: the override turned while it waits is the
// one it runs at (it took the one in force when the worker reached it), either way.
TEST_F(ProbingHomingTest, ARapidRunsAtTheOverrideInForceWhenItStarts)
{
    for (const double turned : {1.0, 100.0}) {
        SCOPED_TRACE(turned);
        Restart();
        PlanMachine& m = StartOn();
        m.SetFeedOverride(turned == 1.0 ? 100 : 1);
        FreshInputs();
        std::atomic<bool> changed{false};
        std::atomic<int> duringRapid{-1};
        m.beforePoll = [&] {
            TurnOverrideAtTheRapid(m, turned, changed);
            if (Travel(2) > 0.5 && duringRapid < 0)
                duringRapid = Module(0).FeedOverride();
        };
        RunToTheEnd(m, "%\nG1 X2 F600\nG0 Z1\nM30\n");
        EXPECT_EQ(m.GetFlags() & kRunError, 0);
        ASSERT_TRUE(changed);
        EXPECT_EQ(duringRapid.load(), static_cast<int>(std::lround(turned * 10.24)));
        EXPECT_NEAR(Travel(2), 1, 1e-9);
    }
}

// While a rapid waits for the feed moves ahead, an override turned reaches them with their own
// factor (they were sent at 1.5 times their feed): their velocity is the override set.
TEST_F(ProbingHomingTest, AnOverrideTurnedWhileARapidWaitsReachesTheFeedMovesAtTheirFactor)
{
    for (const auto& [before, turned] : {std::pair{100.0, 80.0}, std::pair{150.0, 100.0}}) {
        SCOPED_TRACE(std::to_string(before) + " to " + std::to_string(turned));
        Restart();
        PlanMachine& m = StartOn();
        m.SetFeedOverride(before);
        FreshInputs();
        std::atomic<bool> changed{false};
        m.beforePoll = [&] { TurnOverrideAtTheRapid(m, turned, changed); };
        // The feed move runs for two seconds after the rapid is reached: the turn is taken while
        // the rapid waits for it.
        RunToTheEnd(m, "%\nG1 X2 F60\nG0 Z1\nM30\n");
        EXPECT_EQ(m.GetFlags() & kRunError, 0);
        ASSERT_TRUE(changed);
        char sent[64];
        std::snprintf(sent, sizeof sent, "ChangeFeedOvr eff=%f fact=%f", turned * 2 / 3, 2.0 / 3.0);
        EXPECT_EQ(CountLog(sent), 1) << sent;
        EXPECT_NEAR(Travel(2), 1, 1e-9);
    }
}

// Connected with the e-stop pressed: its latch goes with the release, and the first move runs.
TEST_F(ProbingHomingTest, AReleasedEstopLeavesNoStaleStop)
{
    PlanMachine& m = StartWithEstop(false);
    FreshInputs();
    ASSERT_EQ(m.GetState(), 1);
    ASSERT_TRUE(Module(0).Status() & 0x08) << "latched on the e-stop";
    Module(0).SetInputs(kEstopReleased);
    ASSERT_TRUE(AwaitReal([&] {
        FreshInputs();
        return !m.GetInput(safety_signal::kInEstop);
    }));
    m.AcknowledgeEstop(); // the window has shown it
    RunText("%\nG1 X1 F600\nM30\n");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(m.GetFlags() & kRunError, 0) << CountLog("Execute catch");
    EXPECT_NEAR(Travel(0), 1, 1e-9);
}

// The module stops taking positions during the probing move: its wait ends after the stall
// bound with the network error, and the program does not go on.
TEST_F(ProbingHomingTest, AStalledModuleEndsAnUntilMoveWithTheNetworkError)
{
    PlanMachine& m = StartOn();
    m.onSend = [&] {
        if (m.SentCount() == 20)
            bench_->emulator->SetTimeScale(1e-9);
    };
    RunText("%\nG1 Z-5 F600 UNTIL #I9=1\nG1 X1 F600\nM30\n");
    ASSERT_TRUE(AwaitIdle());
    m.onSend = nullptr;
    EXPECT_EQ(parser_.GetErrorCode(), kErrNetwork);
    EXPECT_NEAR(Travel(0), 0, 1e-9) << "the program did not go on";
    ExpectStandardMasks();
}

// The module stops answering during a switch search of homing or a probing move: the move ends
// with the network error as soon as the driver finds the link bad, instead of waiting inside the
// driver until it gives the link up. The driver's time runs from repeat to repeat only until the
// link is bad, and stands from then on.
TEST_F(ProbingHomingTest, ALinkGoneBadEndsASearchOrProbeWithTheNetworkErrorAtOnce)
{
    const std::string network = ErrorText(Error_t(kErrNetwork));
    for (const bool homing : {true, false}) {
        SCOPED_TRACE(homing ? "homing" : "probing move");
        PlanMachine& m = RestartHomingOnX(false);
        TalvDriver& driver = *bench_->driver;
        const std::uint32_t id = GetIoMapping().FirstModule()->GetModuleId();
        Silence silent;
        SilenceAfterSends(m, 50, silent);
        RepeatClock repeats(driver, driverClock_, id, [&] { return silent.on.load(); });
        const auto running = [&] { return (m.GetFlags() & (kRunExecuting | kRunHold)) != 0; };
        if (homing) {
            FreshInputs();
            m.Home(1);
        } else {
            RunText("%\nG1 X-9 F1200 UNTIL #I9=1\nG1 Y1\nM30\n");
        }
        // Ended, or standing on a bad link that only the driver's giving up would end.
        EXPECT_TRUE(AwaitReal([&] { return !running() || driver.IsConnectionBad(id); }));
        EXPECT_FALSE(running()) << "still waiting on the bad link";
        // Whatever happened, the driver may give up now, so that the machine is free again.
        repeats.Release();
        ASSERT_TRUE(AwaitReal([&] { return !running(); }));
        m.onSend = nullptr;
        EXPECT_EQ(m.GetState(), 2);
        if (homing) {
            EXPECT_EQ(m.GetHomingError(), kErrNetwork);
            EXPECT_EQ(CountMessages(network), 1) << "told once";
        } else {
            EXPECT_EQ(parser_.GetErrorCode(), kErrNetwork);
            EXPECT_EQ(Travel(1), 0) << "the program did not go on";
        }
    }
}

// The module is quiet for a second during a switch search of homing or a probing move, the
// machine polling it every 50 ms meanwhile: the link is not bad yet, and the move goes on once
// the module answers again. The driver's time runs from repeat to repeat while the machine waits
// inside the driver, until the second is over.
TEST_F(ProbingHomingTest, AQuietSecondDuringASearchOrProbeIsRiddenOut)
{
    for (const bool homing : {true, false}) {
        SCOPED_TRACE(homing ? "homing" : "probing move");
        PlanMachine& m = RestartHomingOnX(false);
        if (homing)
            Switch(0, SwitchRole::kHome, -3, -1);
        else
            Switch(2, SwitchRole::kProbe, -2, -1);
        TalvDriver& driver = *bench_->driver;
        const std::uint32_t id = GetIoMapping().FirstModule()->GetModuleId();
        Silence silent;
        SilenceAfterSends(m, 50, silent);
        if (homing) {
            FreshInputs();
            m.Home(1);
        } else {
            RunText("%\nG1 Z-5 F600 UNTIL #I9=1\nG1 X1 F600\nM30\n");
        }
        ASSERT_TRUE(AwaitReal([&] { return silent.on.load(); }));
        ModuleInfo* link = driver.Core().LookUp(id);
        ASSERT_NE(link, nullptr);
        const std::int64_t second = silent.at + 1000000;
        const auto connected = [&] { return link->GetState() == STAT_CONNECTED; };
        // The machine waits inside the driver, the next repeat ahead.
        std::int64_t due = 0;
        const auto waits = [&] {
            due = link->TimerDeadline(LinkTimer::kNoAck);
            return link->Snapshot().waiting > 0 && due > driverClock_.Now();
        };
        for (;;) {
            ASSERT_TRUE(AwaitReal([&] { return waits() || driverClock_.Now() >= second || !connected(); }));
            if (driverClock_.Now() >= second || !connected() || due > second)
                break;
            const int nack = link->Snapshot().nack;
            driverClock_.Set(due);
            ASSERT_TRUE(AwaitReal([&] { return link->Snapshot().nack != nack || !connected(); }));
        }
        EXPECT_TRUE(connected()) << "given up " << (driverClock_.Now() - silent.at) / 1000 << " ms into the silence";
        EXPECT_FALSE(driver.IsConnectionBad(id));
        if (driverClock_.Now() < second)
            driverClock_.Set(second);
        Module(0).SetSilent(false);
        // The next repeat reaches the module again, and it answers.
        ASSERT_TRUE(AwaitReal(waits));
        driverClock_.Set(due);
        ASSERT_TRUE(AwaitReal([&] { return link->Snapshot().nack == 0 || !connected(); }));
        ASSERT_TRUE(AwaitIdle());
        m.onSend = nullptr;
        EXPECT_EQ(CountMessages(ErrorText(Error_t(kErrNetwork))), 0) << "not told";
        if (homing) {
            EXPECT_EQ(m.GetHomingError(), kOk);
            EXPECT_EQ(m.GetHomedMask() & 1, 1);
        } else {
            EXPECT_EQ(parser_.GetErrorCode(), kOk);
            EXPECT_NEAR(Travel(2), -2, 0.051);
            EXPECT_NEAR(Travel(0), 1, 1e-9) << "the program went on";
        }
    }
}

TEST_F(ProbingHomingTest, ALimitIsNoMeasurement)
{
    // On the primary module the module stops on the limit by itself (among its e-stop inputs);
    // the stop is the limit's all the same.
    {
        PlanMachine& m = StartOn();
        Switch(2, SwitchRole::kLimitMinus, -2, -1);
        RunText("%\nG1 Z-5 F600 UNTIL #I9=1\nG1 X1 F600\nM30\n");
        ASSERT_TRUE(AwaitIdle());
        EXPECT_EQ(CountLog("Execute catch, error=-102"), 1);
        EXPECT_NEAR(Travel(0), 0, 1e-9);
        EXPECT_NE(m.GetFlags() & kRunError, 0);
    }
    // On a second module the software check stops with -102, which must not read as probed;
    // nor may a limit pressed before the move.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "pressed before" : "during the move");
        Restart();
        // NetWix2 pin 21 (global 61) reads bit 3.
        PlanMachine& m = StartOn({letters::X, letters::Y, letters::Z, letters::A}, true, [](IoMapping& mapping) {
            EXPECT_TRUE(mapping.AssignInputPin(22, PinOf(61), false, "limit- Z"));
        });
        if (before)
            Module(1).SetInputs(1u << 3);
        else
            m.onSend = [&] {
                if (m.SentCount() == 30)
                    Module(1).SetInputs(1u << 3);
            };
        ClearMessages();
        RunText("%\nG1 Z-5 F600 UNTIL #I9=1\nG1 X1 F600\nM30\n");
        ASSERT_TRUE(AwaitIdle());
        m.onSend = nullptr;
        EXPECT_EQ(CountLog("Execute catch, error=-102"), 1);
        EXPECT_NE(m.GetFlags() & kRunError, 0);
        EXPECT_NEAR(Travel(0), 0, 1e-9) << "the program did not go on";
        if (before) {
            EXPECT_NEAR(Travel(2), 0, 1e-9);
        }
    }
}

// ---- homing -----------------------------------------------------------------------------------------

TEST_F(ProbingHomingTest, HomingOrderVisitsTheLettersInUse)
{
    const std::pair<int, const char*> orders[] = {
        {0, "ZXYABC"}, {1, "ZYXABC"}, {2, "ZABCXY"}, {3, "XYABCZ"}, {4, "ZXYABC"}, {5, "XZYABC"}, {6, "XYZABC"},
    };
    for (const auto& [order, expected] : orders) {
        SCOPED_TRACE(order);
        Restart();
        GetAxisParameters().HomingOrder = order;
        PlanMachine& m = StartOn({letters::X, letters::Y, letters::Z, letters::A, letters::B, letters::C});
        m.ExecuteHome(-1, 0);
        std::string visited;
        for (const std::string& line : LogLines()) {
            const auto at = line.find("Skipping axis i=");
            const auto end = line.find_last_not_of(" \r\n");
            if (at != std::string::npos && end != std::string::npos)
                visited += line[end];
        }
        EXPECT_EQ(visited, expected);
        EXPECT_EQ(CountLog("Skipping unused axis"), 3);
        EXPECT_EQ(m.GetHomedMask(), 0x3F);
    }
}

TEST_F(ProbingHomingTest, HomeSwitchModesSetDirectionEndAndGuards)
{
    struct Case {
        int mode;
        int dir;
        double end;
        std::uint32_t same;
        std::uint32_t opposite;
    };
    const Case cases[] = {
        {0, 0, 2, 0, 0},
        {1, -1, -10, kMinusBits[0], kPlusBits[0]},
        {2, 1, 10, kPlusBits[0], kMinusBits[0]},
        {3, -1, 2, kMinusBits[0], kPlusBits[0]},
        {4, 1, 2, kPlusBits[0], kMinusBits[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Restart();
        ClearMessages();
        Axis(0).HomeSwitchMode = c.mode;
        Axis(0).HomePosition = 2;
        PlanMachine& m = StartOn();
        Switch(0, SwitchRole::kHome, c.dir >= 0 ? 3 : -3, c.dir >= 0 ? 1 : -1);
        Home(1);
        EXPECT_EQ(m.GetHomedMask(), 1);
        EXPECT_NEAR(Actual()[0], c.end, 1e-9);
        if (c.mode == 0) {
            EXPECT_EQ(Travel(0), 0);
            EXPECT_FALSE(Printed("Homing axis X"));
            continue;
        }
        // The switch released within one inching step, then the offset back from it.
        EXPECT_NEAR(Travel(0), c.dir * 2.495, 0.006);
        EXPECT_TRUE(MasksSent(kHomeBits[0], c.same)) << "the approach guarded by its own side's limit";
        EXPECT_TRUE(MasksSent(0, c.opposite)) << "the offset move guarded by the other side's";
        ExpectStandardMasks();
    }
    // Above 4 the axis is neither searched nor reset, and the homing ends.
    Restart();
    ClearMessages();
    Axis(0).HomeSwitchMode = 5;
    Axis(1).HomeSwitchMode = 1;
    PlanMachine& m = StartOn();
    Switch(1, SwitchRole::kHome, -3, -1);
    Home(3);
    EXPECT_TRUE(Printed("Home switch mode 5 of axis X is not known"));
    EXPECT_EQ(m.GetHomedMask(), 0);
    EXPECT_EQ(Travel(0), 0);
    EXPECT_EQ(Travel(1), 0) << "Y comes after X and is not visited";
}

TEST_F(ProbingHomingTest, APressedSwitchIsClearedFirst)
{
    Axis(0).HomeSwitchMode = 1;
    PlanMachine& m = StartOn();
    Switch(0, SwitchRole::kHome, 0.5, -1);
    Home(1);
    EXPECT_EQ(CountLog("Homing: clear switch"), 1);
    // Off by RefTolerance (it releases at once), then by RefOffset, then searched again.
    EXPECT_EQ(CountLog("MoveToProbe s=1.000"), 2) << "the second is the inching";
    EXPECT_EQ(CountLog("MoveToProbe s=0.500"), 2);
    EXPECT_NEAR(Travel(0), 1.005, 0.006);
    EXPECT_EQ(m.GetHomedMask(), 1);
}

TEST_F(ProbingHomingTest, GantrySquaresBothSidesOnTheirOwnSwitches)
{
    for (const bool gantryMode : {true, false}) {
        SCOPED_TRACE(gantryMode ? "GantryHomeMode" : "separate switches");
        Restart();
        GetAxisParameters().GantryHomeMode = gantryMode;
        Axis(0).HomeSwitchMode = 1;
        PlanMachine& m = StartOn({letters::X, letters::Y, letters::Z, letters::X});
        // The slave's switch is hit first.
        Switch(0, SwitchRole::kHome, -3.2, -1);
        Switch(3, SwitchRole::kHome, -3.0, -1);
        Home(1);
        EXPECT_EQ(m.GetHomedMask(), 1);
        // Each side RefOffset (0.5) and SlaveOffset (0.4) off its own switch's edge.
        EXPECT_NEAR(Travel(0), -2.695, 0.006);
        EXPECT_NEAR(Travel(3), -2.595, 0.006);
        EXPECT_EQ(Module(0).AxisCount(0), -10 * kCounts);
        EXPECT_EQ(Module(0).AxisCount(3), -10 * kCounts);
        EXPECT_EQ(GetAxisMap().AxisOfChannel(0), 0);
        EXPECT_EQ(GetAxisMap().AxisOfChannel(3), 0);
        if (gantryMode) {
            EXPECT_EQ(CountLog("Homing: clear switch"), 0);
        }
    }
}

TEST_F(ProbingHomingTest, AnOperatorStopInAGantryOffsetMoveLeavesBothSidesAttached)
{
    Axis(0).HomeSwitchMode = 1;
    PlanMachine& m = StartOn({letters::X, letters::Y, letters::Z, letters::X});
    Switch(0, SwitchRole::kHome, -3.2, -1);
    Switch(3, SwitchRole::kHome, -3.0, -1);
    // The slave moves alone last (master detached).
    StopWhen([] { return GetAxisMap().AxisOfChannel(0) < 0; });
    Home(1);
    m.onSend = nullptr;
    EXPECT_EQ(CountLog("Homing: move offset (gantry slave)"), 1);
    EXPECT_EQ(GetAxisMap().AxisOfChannel(0), 0);
    EXPECT_EQ(GetAxisMap().AxisOfChannel(3), 0);
    EXPECT_EQ(m.GetHomedMask(), 0);
    EXPECT_TRUE(Printed(ErrorText(Error_t(kErrUserBreak))));
    ExpectStandardMasks();
}

TEST_F(ProbingHomingTest, XAndYSearchTogetherThenEachOnItsOwn)
{
    GetAxisParameters().HomingOrder = 4;
    Axis(0).HomeSwitchMode = 1;
    Axis(1).HomeSwitchMode = 1;
    PlanMachine& m = StartOn();
    Switch(0, SwitchRole::kHome, -3, -1);
    Switch(1, SwitchRole::kHome, -2, -1);
    Home(3);
    EXPECT_EQ(CountLog("Homing: X+Y simultanously"), 1);
    EXPECT_TRUE(MasksSent(kHomeBits[0] | kHomeBits[1], kMinusBits[0] | kMinusBits[1]));
    EXPECT_EQ(m.GetHomedMask(), 3);
    EXPECT_NEAR(Travel(0), -2.495, 0.006);
    EXPECT_NEAR(Travel(1), -1.495, 0.006);
}

TEST_F(ProbingHomingTest, ExcludedAndNoMoveAxesAreSetWhereTheyStand)
{
    // All axes: X excluded is set at its end; asked for alone it is searched.
    Axis(0).HomeSwitchMode = 1;
    Axis(0).HomeExclude = true;
    PlanMachine& m = StartOn();
    Switch(0, SwitchRole::kHome, -3, -1);
    Home(-1);
    EXPECT_EQ(Travel(0), 0);
    EXPECT_EQ(Module(0).AxisCount(0), -10 * kCounts);
    EXPECT_EQ(m.GetHomedMask(), 0xF);
    Home(1);
    EXPECT_NEAR(Travel(0), -2.495, 0.006);

    // G74 with R: set without moving.
    Restart();
    Axis(0).HomeExclude = false;
    PlanMachine& g = StartOn();
    Switch(0, SwitchRole::kHome, -3, -1);
    RunText("%\nG74 X0 R1\nM30\n");
    ASSERT_TRUE(AwaitIdle());
    Settle();
    EXPECT_EQ(Travel(0), 0);
    EXPECT_EQ(Module(0).AxisCount(0), -10 * kCounts);
    EXPECT_EQ(g.GetHomedMask(), 1);
}

TEST_F(ProbingHomingTest, OffsetsAreReportedInInchesWithDisplayInch)
{
    GetMachineSettings().DisplayInch = true;
    Axis(0).HomeSwitchMode = 1;
    StartOn();
    Switch(0, SwitchRole::kHome, -3, -1);
    Home(1);
    const double travel = Travel(0);
    EXPECT_TRUE(Printed(FormatTranslated("Homing offset = %f", (travel + 10) / 25.4)));
}

TEST_F(ProbingHomingTest, SuccessMarksTheMachineHomed)
{
    Axis(0).HomeSwitchMode = 1;
    PlanMachine& m = StartOn();
    Switch(0, SwitchRole::kHome, -3, -1);
    Home(-1);
    EXPECT_EQ(m.GetHomedMask(), 0xF);
    EXPECT_TRUE(RealState().TestModalBit(9));
    EXPECT_TRUE(m.GetOutput(safety_signal::kOutHomed));
    EXPECT_EQ(CountLog("AllFlags=F"), 1);
}

TEST_F(ProbingHomingTest, AFailureLeavesTheHomedStateAndTheAxesAfterIt)
{
    struct Case {
        const char* message;
        std::function<void()> place;
    };
    const Case cases[] = {
        {"Home switch not reached", [] {}},
        {"Error clearing home switch", [this] { Switch(0, SwitchRole::kHome, 100, -1); }},
        {"Limit triggered during homing",
         [this] {
             Switch(0, SwitchRole::kHome, -3, -1);
             // Pressed only from the switch on, so still where the inching ends: the offset
             // move is not made.
             Switch(0, SwitchRole::kLimitPlus, -2.985, -1);
         }},
        // The limit before the switch: the module stops on it by itself and ends the search.
        {"Limit triggered during homing", [this] { Switch(0, SwitchRole::kLimitMinus, -3, -1); }},
    };
    for (const Case& c : cases) {
        const std::string message = c.message;
        SCOPED_TRACE(message);
        Restart();
        ClearMessages();
        Axis(0).HomeSwitchMode = 1;
        Axis(1).HomeSwitchMode = 1;
        PlanMachine& m = StartOn();
        c.place();
        Switch(1, SwitchRole::kHome, -3, -1);
        Home(-1);
        EXPECT_TRUE(Printed(message));
        // Z (first) was set; X failed; Y after it was not visited.
        EXPECT_EQ(m.GetHomedMask(), 1 << 2);
        EXPECT_FALSE(Printed("Homing axis Y"));
        EXPECT_EQ(Travel(1), 0);
        EXPECT_FALSE(RealState().TestModalBit(9));
        EXPECT_FALSE(m.GetOutput(safety_signal::kOutHomed));
        ExpectStandardMasks();
    }
}

// In a program or an MDI line the homing's failure is the run's error: the run stops there.
TEST_F(ProbingHomingTest, AFailedHomingEndsTheRunWithItsError)
{
    struct Case {
        const char* reason; // printed by the homing
        std::function<void()> place;
        int error;
    };
    const Case cases[] = {
        {"Home switch not reached", [] {}, kErrLimitSwitch},
        {"Error clearing home switch", [this] { Switch(0, SwitchRole::kHome, 100, -1); }, kErrLimitSwitch},
        {"Limit triggered during homing", [this] { Switch(0, SwitchRole::kLimitMinus, -3, -1); }, kErrLimitSwitch},
    };
    for (const Case& c : cases) {
        const std::string text = ErrorText(Error_t(c.error));
        SCOPED_TRACE(c.reason[0] ? c.reason : text);
        PlanMachine& m = RestartHomingOnX(false);
        c.place();
        RunText("%\nG74 X0\nG1 Y1 F600\nM30\n");
        ASSERT_TRUE(AwaitIdle());
        Settle();
        EXPECT_EQ(parser_.GetErrorCode(), c.error);
        EXPECT_NE(m.GetFlags() & kRunError, 0);
        EXPECT_EQ(Travel(1), 0) << "the line after the homing did not run";
        EXPECT_EQ(m.GetHomedMask(), 0);
        EXPECT_EQ(m.GetHomingError(), c.error);
        if (c.reason[0]) {
            EXPECT_TRUE(Printed(c.reason));
        }
        EXPECT_FALSE(Printed(text)) << "the run reports it, not the homing as well";
        EXPECT_EQ(parser_.GetErrorMessage().rfind(text + " line", 0), 0u) << parser_.GetErrorMessage();
        ExpectStandardMasks();
    }

    // An MDI line: its interpreter reports the error as the line ends.
    Restart();
    ClearMessages();
    Axis(0).HomeSwitchMode = 1;
    PlanMachine& m = StartOn();
    FreshInputs();
    m.ExecuteMdi("G74 X0");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_NE(m.GetFlags() & kRunError, 0);
    EXPECT_EQ(m.GetFlags() & kRunBreakRequested, 0);
    EXPECT_TRUE(Printed("Home switch not reached"));
    EXPECT_TRUE(Printed(ErrorText(Error_t(kErrLimitSwitch))));
}

// A homing the window stops for the open door: a G74 line leaves the telling to the line's end,
// which names the cause; the Home button's homing names it itself, once. The operator's stop is
// a user break on both roads.
TEST_F(ProbingHomingTest, AHomingStoppedForTheDoorNamesItsCause)
{
    for (const bool button : {false, true}) {
        for (const int cause : {0, static_cast<int>(kErrSafetyDoorOpen)}) {
            SCOPED_TRACE(std::string(button ? "Home button " : "G74 line ") + std::to_string(cause));
            Restart();
            ClearMessages();
            Axis(0).HomeSwitchMode = 1;
            PlanMachine& m = StartOn();
            StopAtTheSend(20, [this, cause, button] {
                if (button && cause != 0)
                    plan_->StopJogFor(cause);
                else if (button)
                    plan_->StopJog();
                else if (cause != 0)
                    plan_->StopFor(cause);
                else
                    plan_->Stop(false);
            });
            if (button) {
                Home(1);
            } else {
                FreshInputs();
                m.ExecuteMdi("G74 X0");
                ASSERT_TRUE(AwaitIdle());
                EXPECT_NE(m.GetFlags() & kRunBreakRequested, 0);
            }
            ASSERT_TRUE(stopper_.joinable());
            stopper_.join();
            m.onSend = nullptr;
            EXPECT_EQ(m.GetHomedMask(), 0);
            EXPECT_EQ(Printed(ErrorText(Error_t(kErrUserBreak))), cause == 0);
            if (cause != 0) {
                EXPECT_EQ(CountMessages(ErrorText(Error_t(cause))), button ? 1 : 0);
            }
            EXPECT_EQ(m.TakeStopCause(), button ? 0 : cause) << "told once, or left for the line's end";
        }
    }
    // A cause the window gave for a stop that found nothing running is no later homing's: the
    // operator's own stop of it is told as the operator's.
    Restart();
    ClearMessages();
    Axis(0).HomeSwitchMode = 1;
    PlanMachine& m = StartOn();
    m.StopJogFor(kErrSafetyDoorOpen);
    StopAtTheSend(20, [this] { plan_->StopJog(); });
    Home(1);
    ASSERT_TRUE(stopper_.joinable());
    stopper_.join();
    m.onSend = nullptr;
    EXPECT_TRUE(Printed(ErrorText(Error_t(kErrUserBreak))));
    EXPECT_EQ(CountMessages(ErrorText(Error_t(kErrSafetyDoorOpen))), 0);
}

// The Home button's homing says how it ended, and a later success clears an earlier failure.
TEST_F(ProbingHomingTest, TheHomingErrorTellsHowTheLastHomingEnded)
{
    Axis(0).HomeSwitchMode = 1;
    PlanMachine& m = StartOn();
    Home(1);
    EXPECT_EQ(m.GetHomingError(), kErrLimitSwitch);
    EXPECT_EQ(m.GetFlags() & kRunError, 0) << "no run failed";
    // A switch short of where the failed search ended.
    Switch(0, SwitchRole::kHome, Travel(0) - 3, -1);
    Home(1);
    EXPECT_EQ(m.GetHomedMask(), 1);
    EXPECT_EQ(m.GetHomingError(), kOk);
}

TEST_F(ProbingHomingTest, HomingInAProgramStopKeepsTheHold)
{
    Axis(1).HomeSwitchMode = 1;
    PlanMachine& m = StartOn();
    Switch(1, SwitchRole::kHome, -3, -1);
    RunText("%\nG1 X1 F600\nM0\nG1 X2\nM30\n");
    ASSERT_TRUE(AwaitReal([&] { return (m.GetFlags() & kRunHold) != 0; }));
    m.Home(2);
    ASSERT_TRUE(AwaitReal([&] { return m.GetHomedMask() == 2 && (m.GetFlags() & kRunExecuting) == 0; }));
    EXPECT_NE(m.GetFlags() & kRunHold, 0);
    EXPECT_NEAR(Travel(0), 1, 1e-9);
    m.Resume();
    ASSERT_TRUE(AwaitIdle());
    Settle();
    EXPECT_NEAR(Travel(0), 2, 1e-9);
    EXPECT_EQ(m.GetFlags() & kRunError, 0);
}

} // namespace
} // namespace talvex::test
