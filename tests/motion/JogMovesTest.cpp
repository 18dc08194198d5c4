// The real machine's jogs and direct moves against an emulated CncBrik in virtual time: the
// stop condition a jog watches, how a continuous jog ends, the keep-out box and mapped levels,
// the detour over the safe height, the door-open speed, the lubrication pulse, the trace entry
// at the end and a jog during a program stop.
#include "PlannerBench.h"

#include "driver/TalvDriver.h"
#include "machine/AxisMap.h"
#include "machine/MachineSettings.h"
#include "motion/SafetyPlc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

namespace talvex::test {
namespace {

using namespace safety_signal;

constexpr int kLubricationOutput = 19;

// Limit inputs of drive channels 0 (X) and 1 (Y), on the module's input bits 0 to 3.
constexpr int kLimitMinusX = 20;
constexpr int kLimitPlusX = 40;
constexpr int kLimitMinusY = 21;
constexpr int kLimitPlusY = 41;
constexpr std::uint32_t kBitMinusX = 1;
constexpr std::uint32_t kBitPlusX = 2;
constexpr std::uint32_t kBitMinusY = 4;

class JogMovesTest : public PlannerBench {
protected:
    // A jog gives a bad link up at once: a wire thread late under load must not look like one.
    void SetUp() override
    {
        PlannerBench::SetUp();
        HoldDriverTimeToModules();
    }
    PlanMachine& StartWithLimits()
    {
        return Start(false, [](IoMapping& mapping) {
            ASSERT_TRUE(mapping.AddInputSignal(kLimitMinusX, 10, false, "limit- X"));
            ASSERT_TRUE(mapping.AddInputSignal(kLimitPlusX, 11, false, "limit+ X"));
            ASSERT_TRUE(mapping.AddInputSignal(kLimitMinusY, 12, false, "limit- Y"));
            ASSERT_TRUE(mapping.AddInputSignal(kLimitPlusY, 13, false, "limit+ Y"));
        });
    }
    // Waits in real time (at most 60 s) until nothing runs in the worker.
    bool AwaitIdle()
    {
        return Await([&] { return (plan_->GetFlags() & kRunExecuting) == 0; });
    }
    void Poll()
    {
        plan_->PollIdle();
        Settle();
    }
    // Polls until the machine reads the input signal as active (the module's new inputs come
    // with its next answer).
    bool PollUntil(int signal)
    {
        return Await([&] {
            Poll();
            return plan_->GetInput(signal);
        });
    }
    AxisVector Actual()
    {
        AxisVector p;
        plan_->GetActPos(p);
        return p;
    }
    // The inputs each stop condition the module received watches, in order.
    std::vector<std::uint32_t> WatchedMasks()
    {
        std::vector<std::uint32_t> masks;
        for (const auto& data : RecordsOf(11)) {
            const auto u24 = [&](std::size_t i) {
                return static_cast<std::uint32_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16);
            };
            masks.push_back(u24(0) | (data.size() >= 9 ? u24(6) : 0));
        }
        return masks;
    }
    // The longest step between two positions sent, in units.
    double LongestStep(PlanMachine& m)
    {
        double longest = 0;
        for (std::size_t i = 1; i < m.sent.size(); ++i) {
            double d2 = 0;
            for (int a = 0; a < 4; ++a) {
                const double d = (m.sent[i][a] - m.sent[i - 1][a]) / 1000.0;
                d2 += d * d;
            }
            longest = std::max(longest, std::sqrt(d2));
        }
        return longest;
    }
    // A fresh machine at F600, nothing told yet: opening the module under load may take a round
    // that tells of it, which is not the move's.
    PlanMachine& RestartForALostLink()
    {
        Restart();
        PlanMachine& m = Start();
        messages_.Clear();
        view_.SetVarByLetter('F', 600);
        return m;
    }
    // The driver's time run from repeat to repeat of the primary module once `from` says so.
    std::unique_ptr<RepeatClock> RepeatsOfThePrimary(std::function<bool()> from)
    {
        return std::make_unique<RepeatClock>(*bench_->driver, driverClock_,
                                             GetIoMapping().FirstModule()->GetModuleId(), std::move(from));
    }
};

// ---- jogs ---------------------------------------------------------------------------------------

TEST_F(JogMovesTest, OnALimitSwitchTheJogWatchesOnlyTheLimitsAheadOfEachMovingAxis)
{
    const struct {
        const char* what;
        int axis2;
        bool positive;
        std::uint32_t watched;
        AxisVector end;
    } cases[] = {
        {"X+ off the limit- X", -1, true, kBitPlusX, PlanAt(1)},
        {"X+ and Y-", 1, true, kBitPlusX | kBitMinusY, PlanAt(1, -1)},
        {"X- onto the limit- X", -1, false, kBitMinusX, PlanAt(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        PlanMachine& m = StartWithLimits();
        Module(0).SetInputs(kBitMinusX);
        ASSERT_TRUE(PollUntil(kLimitMinusX));
        const std::vector<std::uint32_t> standard = WatchedMasks();
        ASSERT_FALSE(standard.empty());
        ASSERT_EQ(standard.back() & 0xF, 0xFu) << "the standard condition watches every limit";
        const int messages = static_cast<int>(Messages().size());
        if (c.axis2 < 0)
            m.Jog(0, c.positive, 1, 10, false);
        else
            m.JogTwoAxes(0, c.positive, c.axis2, false, 1, 10, false);
        ASSERT_TRUE(AwaitIdle());
        Settle();
        const std::vector<std::uint32_t> masks = WatchedMasks();
        ASSERT_GE(masks.size(), standard.size() + 2);
        EXPECT_EQ(masks[standard.size()] & 0xF, c.watched) << "the jog's own condition";
        EXPECT_EQ(masks.back(), standard.back()) << "the standard condition back after the jog";
        const AxisVector p = Actual();
        for (int i = 0; i < 2; ++i) {
            // Onto the switch the module stops at its first position.
            EXPECT_NEAR(p[i], c.end[i], c.positive ? 1e-9 : 0.1) << i;
            EXPECT_NEAR(m.NominalPosition()[i], p[i], 1e-9) << "the position taken from the machine";
        }
        EXPECT_EQ(static_cast<int>(Messages().size()) > messages, !c.positive)
            << "only the limit is told: " << (Messages().empty() ? "" : Messages().back());
    }
}

TEST_F(JogMovesTest, AStepJogWithNoSwitchKeepsTheStandardConditionAndEndsWithFeed0)
{
    PlanMachine& m = StartWithLimits();
    Poll();
    const std::size_t conditions = WatchedMasks().size();
    std::atomic<double> feedOnTheWay{0};
    m.beforePoll = [&] { feedOnTheWay = std::max(feedOnTheWay.load(), m.GetFeed()); };
    m.Jog(1, true, 10, 10, false);
    ASSERT_TRUE(AwaitIdle());
    m.beforePoll = nullptr;
    Settle();
    EXPECT_EQ(WatchedMasks().size(), conditions) << "nothing sent when no switch is active";
    EXPECT_NEAR(Actual()[1], 10, 1e-9);
    EXPECT_NEAR(LongestStep(m), 10 * 0.005, 1e-3);
    EXPECT_GT(feedOnTheWay, 0);
    Poll();
    EXPECT_EQ(m.GetFeed(), 0) << "the trace entry at the end";
}

TEST_F(JogMovesTest, AContinuousJogEndsOnStopJogWithTheModuleHeldAndNoMessage)
{
    PlanMachine& m = Start();
    view_.SetVarByLetter('F', 600);
    m.Jog(0, true, 0, 20, false);
    ASSERT_TRUE(Await([&] { return m.SentCount() >= 200; }));
    m.StopJog();
    ASSERT_TRUE(AwaitIdle());
    Settle();
    const std::vector<int> overrides = Words(6);
    EXPECT_NE(std::find(overrides.begin(), overrides.end(), 0), overrides.end()) << "held through the override";
    EXPECT_EQ(Module(0).FeedOverride(), 1024) << "the override back afterwards";
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(view_.GetVarByLetter('F'), 0);
    const AxisVector p = Actual();
    EXPECT_GT(p[0], 0.5);
    // How far the module got before the hold depends on how soon the worker ran; a jog that
    // the stop did not end runs on to the limit.
    EXPECT_LT(p[0], view_.GetAxisMaxLimit(0) - 10) << "stopped before the soft limit";
    EXPECT_NEAR(m.NominalPosition()[0], p[0], 1e-9);
    EXPECT_EQ(Module(0).Gauge(), 0);

    // The next jog starts from there.
    m.Jog(0, true, 1, 20, false);
    ASSERT_TRUE(AwaitIdle());
    EXPECT_NEAR(Actual()[0], p[0] + 1, 1e-9);
}

// A mapped jog is laid as a mapped move: on a first start's trajectory settings (no CV-mode
// angle limit or acceleration written) it runs at its speed, and its release is no break.
TEST_F(JogMovesTest, AMappedJogRunsAtItsSpeedOnAFirstStartsSettingsAndItsReleaseSaysNothing)
{
    MachineSettings& settings = GetMachineSettings();
    settings.MaxBendAngle = 0;
    settings.CvAcceler = 0;
    PlanMachine& m = Start();
    view_.SetVarByLetter('F', 600);
    MapLookaheadSurface(m);
    ASSERT_FALSE(HasFatalFailure());
    const double from = Actual()[0];
    m.Jog(0, true, 6, 20, false);
    ASSERT_TRUE(AwaitIdle());
    EXPECT_NEAR(Actual()[0], from + 6, 1e-3);
    // 0.3 s at 20 units/s, in steps of 5 ms, with its ramps.
    EXPECT_LT(m.SentCount(), 120u) << "crawled";

    const std::size_t before = m.SentCount();
    m.Jog(0, true, 0, 20, false);
    ASSERT_TRUE(Await([&] { return m.SentCount() >= before + 100; }));
    m.StopJog();
    ASSERT_TRUE(AwaitIdle());
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    m.Lookahead().SetSurfaceMapping(false);
}

TEST_F(JogMovesTest, TheKeepOutBoxAndAMappedPieceOutsideTheLimitsEndTheJogWithF0)
{
    MachineSettings& settings = GetMachineSettings();
    const struct {
        const char* what;
        bool mapped;
        int messages; // the -1008 text
    } cases[] = {
        {"into the keep-out box from its face", false, 0},
        {"mapped past the X limit", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        PlanMachine& m = Start();
        // The interpreter's view lets the jog go anywhere; the box and the look-ahead's limits
        // remain.
        view_.SetSoftLimits(false);
        view_.SetVarByLetter('F', 600);
        settings.AtcHasKeepout = !c.mapped;
        settings.AtcKeepoutMin = {0, -5, -50};
        settings.AtcKeepoutMax = {2, 5, 50};
        view_.SetModalFlag(kModalToolLength, !c.mapped);
        if (c.mapped) {
            MapLookaheadSurface(m);
            ASSERT_FALSE(HasFatalFailure());
        }
        m.Jog(0, true, c.mapped ? 600 : 1, 20, false);
        ASSERT_TRUE(AwaitIdle());
        EXPECT_TRUE(m.sent.empty()) << "no motion";
        EXPECT_EQ(CountMessages(ErrorText(Error_t(kErrNumberOutOfRange))), c.messages);
        EXPECT_EQ(static_cast<int>(Messages().size()), c.messages);
        EXPECT_EQ(view_.GetVarByLetter('F'), 0);
        m.Lookahead().SetSurfaceMapping(false);
        view_.SetModalFlag(kModalToolLength, false);
    }
}

// ---- direct moves -------------------------------------------------------------------------------

TEST_F(JogMovesTest, ADirectMoveGoesOverTheSafeHeightWithWNeverLoweredBeforeItsLastMove)
{
    constexpr int kChannelW = 3;
    GetMachineSettings().TreatWasZ = true;
    const struct {
        const char* what;
        bool direct;
        double targetW;
        double wOnTheWay; // W while X and Y move
    } cases[] = {
        {"W comes down last", false, -5, 0},
        {"W rises with Z", false, 7, 7},
        {"direct", true, -5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        GetAxisMap().Build({kX, kY, kZ, kW}, kMillingMachine, GetAxisParameters());
        PlanMachine& m = Start();
        const int w = GetAxisMap().IndexOfLetter('W');
        ASSERT_GE(w, 0);
        AxisVector target = PlanAt(10, 5, -2);
        target[w] = c.targetW;
        m.MoveTo(target, 50, 20, c.direct);
        ASSERT_TRUE(AwaitIdle());
        ASSERT_FALSE(m.sent.empty());
        bool xyMoved = false;
        double highestZ = -1e9;
        for (const AxisSteps& counts : m.sent) {
            highestZ = std::max(highestZ, counts[2] / 1000.0);
            if (c.direct || (counts[0] == 0 && counts[1] == 0))
                continue;
            if (!xyMoved) {
                xyMoved = true;
                EXPECT_EQ(counts[2], 20000) << "X and Y move at the safe height";
                EXPECT_EQ(counts[kChannelW], std::lround(c.wOnTheWay * 1000));
            }
            if (counts[0] != 10000 || counts[1] != 5000) {
                EXPECT_EQ(counts[2], 20000);
            }
        }
        if (c.direct)
            EXPECT_LE(highestZ, 0.0);
        else
            EXPECT_EQ(highestZ, 20.0);
        const AxisVector p = Actual();
        EXPECT_NEAR(p[0], 10, 1e-9);
        EXPECT_NEAR(p[1], 5, 1e-9);
        EXPECT_NEAR(p[2], -2, 1e-9);
        EXPECT_NEAR(p[w], c.targetW, 1e-9);
    }
}

TEST_F(JogMovesTest, ADirectMoveWithoutAVelocityRunsAtThreeTimesTheFastestAxisAsTheAxesAllow)
{
    PlanMachine& m = Start();
    // X and Y together: each at its 100 units/s, 141 along the path (a single axis would cap 300
    // at 100 and not show the factor).
    m.MoveTo(PlanAt(100, 100), 0, 0, true);
    ASSERT_TRUE(AwaitIdle());
    EXPECT_NEAR(LongestStep(m), 100 * std::sqrt(2.0) * 0.005, 1e-3);
    EXPECT_NEAR(Actual()[0], 100, 1e-9);
}

// ---- services -----------------------------------------------------------------------------------

TEST_F(JogMovesTest, WithTheDoorOpenInMode3AJogRunsAtTheReducedSpeed)
{
    MachineSettings& settings = GetMachineSettings();
    settings.SafetyDoorMode = 3;
    settings.ReducedSpeed = 600;
    PlanMachine& m = Start(false, [](IoMapping& mapping) {
        ASSERT_TRUE(mapping.AddInputSignal(kInDoorOpen1, 12, false, "door open"));
    });
    Module(0).SetInputs(4);
    ASSERT_TRUE(PollUntil(kInDoorOpen1));
    m.Jog(0, true, 1, 50, false);
    ASSERT_TRUE(AwaitIdle());
    EXPECT_NEAR(Actual()[0], 1, 1e-9);
    EXPECT_NEAR(LongestStep(m), 10 * 0.005, 1e-3) << "50 units/s at 600 per minute";
    EXPECT_EQ(CountLog("Door open, reducing jog speed"), 1);
    settings.SafetyDoorMode = 0;
}

TEST_F(JogMovesTest, TheLubricationPulseLastsItsSecondsInPolls)
{
    const struct {
        double seconds;
        int polls;
    } cases[] = {{0, 2}, {2, 51}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Restart();
        PlanMachine& m = Start(false, [](IoMapping& mapping) {
            ASSERT_TRUE(mapping.AddOutputSignal(kLubricationOutput, 14, "lubrication"));
        });
        GetMachineSettings().LubePulsSecs = c.seconds;
        m.StartLubePulse();
        int on = 0;
        for (int poll = 0; poll < 100; ++poll) {
            m.DoPollIo(true);
            if (!m.GetOutput(kLubricationOutput))
                break;
            ++on;
        }
        EXPECT_EQ(on, c.polls - 1) << "on from the first poll, off at the last";
    }
}

// ---- in a program stop --------------------------------------------------------------------------

TEST_F(JogMovesTest, AJogInAProgramStopKeepsTheHoldAndResumeContinuesTheProgram)
{
    PlanMachine& m = Start();
    RunText("%\nG1 X1 F600\nM0\nG1 X2\n");
    ASSERT_TRUE(Await([&] { return (m.GetFlags() & kRunHold) != 0; }));
    m.Jog(1, true, 1, 10, false);
    ASSERT_TRUE(Await([&] { return (m.GetFlags() & kRunExecuting) == 0; }));
    EXPECT_NE(m.GetFlags() & kRunHold, 0) << "the hold stays";
    EXPECT_NEAR(Actual()[1], 1, 1e-9);
    m.Resume();
    ASSERT_TRUE(Await([&] { return (m.GetFlags() & (kRunExecuting | kRunHold)) == 0; }));
    EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
    const AxisVector p = Actual();
    EXPECT_NEAR(p[0], 2, 1e-9);
    EXPECT_NEAR(p[1], 0, 1e-9) << "from the jogged position to the programmed point";
}

// ---- a link lost on the way ---------------------------------------------------------------------

// The module stops answering during a jog or a direct move, the worker waiting inside the driver
// with its window full: the move ends with the network error, told once, as soon as the driver
// finds the link bad, not when its repeats run out some ten seconds later. The driver's time
// runs from repeat to repeat only until the link is bad, and stands from then on.
TEST_F(JogMovesTest, ALinkGoneBadEndsAJogOrDirectMoveWithTheNetworkErrorToldOnce)
{
    const std::string network = ErrorText(Error_t(kErrNetwork));
    const struct {
        const char* what;
        double step; // a jog's; below 0 a move to (100, 0, 0)
        bool direct;
    } cases[] = {
        {"held jog", 0, false},
        {"step jog", 50, false},
        {"direct move", -1, true},
        {"move over the safe height", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlanMachine& m = RestartForALostLink();
        Silence silent;
        SilenceAfterSends(m, 50, silent);
        const auto repeats = RepeatsOfThePrimary([&] { return silent.on.load(); });
        if (c.step >= 0)
            m.Jog(0, true, c.step, 20, false);
        else
            m.MoveTo(PlanAt(100), 20, 20, c.direct);
        // The driver's time stands once the link is bad: only a move that ends then ends at all.
        EXPECT_TRUE(AwaitIdle()) << "still waiting on the bad link";
        // The machine's own waits move the driver's time too: the link is bad some 2 s after the
        // last answer, given up by the repeats only after some 11 s.
        EXPECT_LT(driverClock_.Now() - silent.at, 5000000) << "ended when the link was given up, not when it was bad";
        repeats->Release();
        ASSERT_TRUE(AwaitIdle());
        m.onSend = nullptr;
        EXPECT_TRUE(silent.on);
        EXPECT_EQ(CountMessages(network), 1) << "told once";
        EXPECT_EQ(Messages().size(), 1u) << "nothing else";
    }
}

// The jog's stop reaches the worker before the network error: the window stops a held jog once
// the link is closed (its greyed button gets no release), or the operator lets go as the module
// goes quiet. However the jog ends, the lost link is told, once.
TEST_F(JogMovesTest, AJogStoppedAsItsLinkIsLostStillTellsTheLostLinkOnce)
{
    const std::string network = ErrorText(Error_t(kErrNetwork));
    const struct {
        const char* what;
        double step;
        bool onceClosed; // stopped when the link is closed, else as the module goes quiet
    } cases[] = {
        {"held jog, its button greyed", 0, true},
        {"step jog, its button greyed", 50, true},
        {"held jog, let go", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlanMachine& m = RestartForALostLink();
        std::atomic<bool> silent{false};
        std::thread stopper;
        // The stop waits in the worker's mailbox before the worker goes on.
        const auto stop = [&] {
            if (stopper.joinable())
                return;
            stopper = std::thread([&] { m.StopJog(); });
            while (!m.IsCommandPending())
                std::this_thread::yield();
        };
        m.onSend = [&] {
            if (m.SentCount() != 50 || silent)
                return;
            Module(0).SetSilent(true);
            silent = true;
            if (!c.onceClosed)
                stop();
        };
        m.afterSend = [&] {
            if (c.onceClosed && m.LinkFailed())
                stop();
        };
        const auto repeats = RepeatsOfThePrimary([&] { return silent.load(); });
        m.Jog(0, true, c.step, 20, false);
        EXPECT_TRUE(AwaitIdle()) << "still waiting on the bad link";
        repeats->Release();
        const bool idle = AwaitIdle();
        if (stopper.joinable())
            stopper.join();
        ASSERT_TRUE(idle);
        m.onSend = nullptr;
        m.afterSend = nullptr;
        EXPECT_TRUE(m.LinkFailed());
        EXPECT_EQ(CountMessages(network), 1) << "told once";
        EXPECT_EQ(Messages().size(), 1u) << "nothing else";
    }
}

} // namespace
} // namespace talvex::test
