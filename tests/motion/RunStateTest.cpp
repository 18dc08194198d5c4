// The worker's run states, the same table on both back ends: the real machine on an emulated
// module over the in-process wire and the simulation, each in virtual time. Starts while busy,
// the hold of a program stop and what may run in it, stop and resume, the error of a command
// taken inside a run, the end macros and a quit.
#include "PlannerBench.h"

#include "motion/Simulation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace talvex::test {
namespace {

// A worker command no back end knows; the test machines fail it.
constexpr std::int32_t kFailingCode = 99;

// The real machine on one emulated CncBrik.
class RealMachineRig : public PlannerBench {
protected:
    // Adds one failing command to the real machine. Code 99 throws here, before the base class
    // sees it, so a row can test what an error in the command handler does to a run without
    // depending on how a genuine command fails.
    class Machine : public PlanMachine {
    public:
        using PlanMachine::PlanMachine;
        void ExecuteCommand(WorkCmd& command, bool& replied) override
        {
            if (command.code == kFailingCode)
                throw Error_t(kErrNumberOutOfRange);
            PlanMachine::ExecuteCommand(command, replied);
        }
    };

    // Builds a fresh machine for one row or test. The module and the list must exist before the
    // machine is made, and the machine gets view_ before Init. Backend() can be used from here
    // until End().
    void Begin()
    {
        Add({0x101});
        OpenList();
        plan_ = std::make_unique<Machine>(parser_, clock_);
        plan_->SetMachineState(&view_);
        ASSERT_TRUE(plan_->Init());
        ASSERT_TRUE(plan_->InitInOut());
        // Its jogs and moves give a bad link up at once.
        HoldDriverTimeToModules();
    }
    WorkerBackEnd& Backend() { return *plan_; }
    // State 2: no connection.
    bool LinkUp() { return !plan_->LinkFailed() && plan_->GetState() != 2; }
    // The machine goes, and the wire with it.
    void End() { Restart(); }
    // Virtual milliseconds, read on the test thread while the worker's sleeps move them on.
    std::int64_t Now() const { return clock_.now.load(); }
};

// Virtual time: every sleep only adds to the count and gives the processor away for a moment.
class CountingClock : public SimulationClock {
public:
    // Adds the whole sleep to the count, then waits about 20 real microseconds whatever the
    // length. A Sleep(10) is 10 ms for the simulation but a fraction of that for the test, and the
    // short real wait lets the test thread get in between.
    void Sleep(int milliseconds) override
    {
        now += milliseconds;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    // Atomic because the worker adds to it while the test thread reads it through Now().
    std::atomic<std::int64_t> now{0};
};

// Offers the same members as RealMachineRig (Begin, Backend, LinkUp, End, Now), so the typed tests
// below compile against either one.
class SimulationRig : public InterpreterFixture {
protected:
    class Machine : public Simulation {
    public:
        using Simulation::Simulation;
        void ExecuteCommand(WorkCmd& command, bool& replied) override
        {
            if (command.code == kFailingCode)
                throw Error_t(kErrNumberOutOfRange);
            Simulation::ExecuteCommand(command, replied);
        }
    };

    // The simulation was built on the fixture's parser_ and has its view_, so it goes before the
    // fixture takes its own things down. After End() the pointer is already empty and the reset
    // does nothing.
    void TearDown() override
    {
        sim_.reset();
        InterpreterFixture::TearDown();
    }
    void Begin()
    {
        sim_ = std::make_unique<Machine>(parser_, &clock_);
        sim_->SetMachineState(&view_);
        ASSERT_TRUE(sim_->Init());
    }
    WorkerBackEnd& Backend() { return *sim_; }
    // The simulation has no wire to lose. The constant lets the shared tests ask the question of
    // both rigs.
    static bool LinkUp() { return true; }
    void End() { sim_.reset(); }
    std::int64_t Now() const { return clock_.now.load(); }

private:
    // Declared before sim_, so it is destroyed after it: the simulation holds a pointer to this
    // clock.
    CountingClock clock_;
    std::unique_ptr<Machine> sim_;
};

enum class Act {
    kRun,     // the row's program
    kMdi,     // an MDI line
    kStepJog, // Y+ by 5
    kJogOn,   // Y+ until stopped
    kMove,    // a direct move
    kStop,
    kResume,
    kFail,      // a command that fails
    kEndMacros, // the run phase of the end macros, and back to normal
    kNormal,
    kPass,      // 200 ms of virtual time
    kAwaitHold, // held, nothing executing
    kAwaitIdle, // neither executing nor held
    kExpect,    // the flags under the mask
};

// One step of a row. The mask and the flags are read by kExpect alone; other acts leave them at 0.
struct Step {
    Act act;
    std::uint32_t mask = 0;
    std::uint32_t flags = 0;
};

// The default mask. Under it Expect(kRunDone) says not only that the done bit is set but also that
// the other six are clear.
constexpr std::uint32_t kAll = kRunExecuting | kRunBreakRequested | kRunHold | kRunDone | kRunError |
                               kRunNoBreakException | kRunDeferredBreak;

// Takes the flags first, while Step stores the mask first. A flag outside the mask could not
// match, because the word is masked before it is compared.
Step Expect(std::uint32_t flags, std::uint32_t mask = kAll)
{
    return {Act::kExpect, mask, flags};
}

// A script for one fresh machine. An empty program means the row starts none, and then the error
// is not compared.
struct Row {
    const char* what;
    const char* program;
    std::vector<Step> steps;
    int error = kOk; // of the program's interpreter at the end
};

// Virtual time runs as fast as the worker goes, and a busy machine may leave the test thread
// waiting a long while: a run that only a stop may end lasts minutes of it.
const char* const kLongRun = "%\nG1 X100 F60\n";
// F600 is 10 mm/s, so the first millimetre takes about 0.1 s before M0 holds the program. The move
// to X2 is left for after Resume, which gives the hold something to continue with.
const char* const kHeldRun = "%\nG1 X1 F600\nM0\nG1 X2\n";

// Two patterns recur. A program ended by a stop shows kRunBreakRequested and kRunError without
// kRunDone, and its interpreter keeps kErrUserBreak. In a hold, kRunExecuting beside kRunHold
// means that a jog is running under the held program, and the hold bit alone means that nothing
// moves.
const Row kRows[] = {
    {"a run ends done", "%\nG1 X1 F600\n", {{Act::kRun}, {Act::kAwaitIdle}, Expect(kRunDone)}},
    {"a stop breaks a run",
     kLongRun,
     {{Act::kRun}, {Act::kPass}, {Act::kStop}, {Act::kAwaitIdle}, Expect(kRunBreakRequested | kRunError)},
     kErrUserBreak},
    {"starts while a run executes are ignored",
     kLongRun,
     {{Act::kRun},
      {Act::kPass},
      {Act::kStepJog},
      {Act::kMove},
      {Act::kMdi},
      {Act::kRun},
      Expect(kRunExecuting),
      {Act::kStop},
      {Act::kAwaitIdle},
      Expect(kRunBreakRequested | kRunError)},
     kErrUserBreak},
    {"a program stop holds until Resume",
     kHeldRun,
     {{Act::kRun}, {Act::kAwaitHold}, Expect(kRunHold), {Act::kResume}, {Act::kAwaitIdle}, Expect(kRunDone)}},
    {"a stop in the hold ends the program with the break",
     kHeldRun,
     {{Act::kRun},
      {Act::kAwaitHold},
      {Act::kStop},
      {Act::kAwaitIdle},
      Expect(kRunBreakRequested | kRunError)},
     kErrUserBreak},
    {"a jog in the hold keeps it, a stop ends only the jog, no run starts under it",
     kHeldRun,
     {{Act::kRun},
      {Act::kAwaitHold},
      {Act::kStepJog},
      {Act::kAwaitHold},
      Expect(kRunHold),
      {Act::kJogOn},
      Expect(kRunExecuting | kRunHold),
      {Act::kResume},
      Expect(kRunExecuting | kRunHold),
      {Act::kStop},
      {Act::kAwaitHold},
      Expect(kRunHold),
      {Act::kMdi},
      {Act::kRun},
      Expect(kRunHold),
      {Act::kResume},
      {Act::kAwaitIdle},
      Expect(kRunDone)}},
    {"stop and resume with nothing running change nothing",
     "",
     {{Act::kStop}, Expect(0), {Act::kResume}, Expect(0)}},
    {"an MDI line with an error ends done with the error bit",
     "",
     {{Act::kMdi}, {Act::kAwaitIdle}, Expect(kRunDone | kRunError)}},
    {"a command that fails inside a run leaves the run executing",
     kLongRun,
     {{Act::kRun},
      {Act::kPass},
      {Act::kFail},
      {Act::kPass},
      Expect(kRunExecuting),
      {Act::kStop},
      {Act::kAwaitIdle},
      Expect(kRunBreakRequested | kRunError)},
     kErrUserBreak},
    {"a command that fails inside a jog in the hold leaves both",
     kHeldRun,
     {{Act::kRun},
      {Act::kAwaitHold},
      {Act::kJogOn},
      {Act::kFail},
      Expect(kRunExecuting | kRunHold),
      {Act::kStop},
      {Act::kAwaitHold},
      {Act::kResume},
      {Act::kAwaitIdle},
      Expect(kRunDone)}},
    {"a stop does not break the end macros",
     kLongRun,
     {{Act::kRun},
      {Act::kPass},
      {Act::kEndMacros},
      {Act::kStop},
      {Act::kPass},
      Expect(kRunExecuting | kRunBreakRequested, kRunExecuting | kRunBreakRequested),
      {Act::kNormal},
      {Act::kStop},
      {Act::kAwaitIdle},
      Expect(kRunBreakRequested, kRunExecuting | kRunBreakRequested)},
     kErrUserBreak},
};

// The rig is a base class that depends on the template parameter, so its members have to be
// reached through this->.
template <class Rig> class RunStateTest : public Rig {
protected:
    std::uint32_t Flags() { return static_cast<std::uint32_t>(this->Backend().GetFlags()); }
    // Real time, with a bound that only catches a hang: the worker runs in its own thread.
    static bool WaitFor(const std::function<bool()>& done)
    {
        // The condition is tested before the clock, so one that already holds returns without a
        // pause. After 60 real seconds the result is false, which callers turn into a failure with
        // ASSERT_TRUE.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Loads the text as the parser's main file, connects the parser to the back end and the view,
    // and rewinds it before the start. It does not wait for the end of the run: a row does that
    // with kAwaitIdle or kAwaitHold.
    void RunProgram(const std::string& program)
    {
        this->parser_.NewMainFile(this->dir_.Write("prog.nc", program).string());
        this->parser_.SetRunRange(0, 0);
        this->parser_.Attach(&this->Backend(), &this->view_);
        this->parser_.Rewind();
        this->Backend().RunProgram();
    }
    // Carries out a row's steps in order on the test thread. A failed ASSERT leaves Play and drops
    // the remaining steps, but the calling test goes on to its own checks. A failed EXPECT lets
    // the steps continue.
    void Play(const Row& row)
    {
        WorkerBackEnd& m = this->Backend();
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            const Step& step = row.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i);
            switch (step.act) {
            case Act::kRun:
                RunProgram(row.program);
                break;
            case Act::kMdi:
                // A line that must fail: the row about the MDI error expects kRunDone together
                // with kRunError from it.
                m.ExecuteMdi("G999");
                break;
            case Act::kStepJog:
                // Axis 1 is Y. A step of 5 ends by itself, so kAwaitHold can follow without a
                // stop.
                m.Jog(1, true, 5, 50, false);
                break;
            case Act::kJogOn:
                // With a step of 0 the jog has no end of its own, and at the low speed it is still
                // running when the row looks at the flags or sends its stop.
                m.Jog(1, true, 0, 1, false);
                break;
            case Act::kMove:
                m.MoveTo(PointAt(0, 20), 0, 0, true);
                break;
            case Act::kStop:
                m.Stop(false);
                break;
            case Act::kResume:
                m.Resume();
                break;
            case Act::kFail: {
                // The message count is taken first and compared right after SendCommand, without a
                // wait. The command must therefore count as sent although it failed, and its error
                // must have been reported exactly once by the time the call returns.
                const std::size_t told = this->Messages().size();
                WorkCmd failing(kFailingCode);
                ASSERT_TRUE(m.SendCommand(failing));
                ASSERT_EQ(this->Messages().size(), told + 1);
                EXPECT_EQ(this->Messages().back(), ErrorText(Error_t(kErrNumberOutOfRange)));
                break;
            }
            case Act::kEndMacros:
                m.SetRunPhase(2);
                break;
            case Act::kNormal:
                m.SetRunPhase(0);
                break;
            case Act::kPass: {
                // Waits for at least 200 ms more of virtual time. At F60, which is 1 mm/s, a
                // program moves about 0.2 mm in that time, so the long run is well under way but
                // far from its end.
                const std::int64_t from = this->Now();
                ASSERT_TRUE(WaitFor([&] { return this->Now() >= from + 200; }));
                break;
            }
            case Act::kAwaitHold:
                // Both bits come from one read. Waiting for kRunHold alone would succeed at once
                // while a jog runs in the hold, since that state has both bits set.
                ASSERT_TRUE(WaitFor([&] { return (Flags() & (kRunHold | kRunExecuting)) == kRunHold; }))
                    << std::hex << Flags();
                break;
            case Act::kAwaitIdle:
                // A held program is not idle, so both bits must be clear. How the run ended is
                // left to the kExpect that follows.
                ASSERT_TRUE(WaitFor([&] { return (Flags() & (kRunHold | kRunExecuting)) == 0; }))
                    << std::hex << Flags();
                break;
            case Act::kExpect:
                // The comparison uses the masked bits, while the failure text shows the whole word
                // from a second read.
                EXPECT_EQ(Flags() & step.mask, step.flags) << std::hex << Flags();
                break;
            }
        }
    }
};

using Rigs = testing::Types<RealMachineRig, SimulationRig>;
TYPED_TEST_SUITE(RunStateTest, Rigs);

TYPED_TEST(RunStateTest, TheRunStateTable)
{
    // Each row gets its own machine, so flags left by one run cannot satisfy or spoil the next
    // row. The row that expects 0 after a stop and a resume depends on that.
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        this->Begin();
        this->Play(row);
        if (*row.program) {
            EXPECT_EQ(this->parser_.GetErrorCode(), row.error) << this->parser_.GetErrorMessage();
        }
        this->End();
        // view_ outlives the machine, so the position reached in this row is put back to zero
        // before the next one begins.
        this->view_.SetPosition(PointAt(0));
    }
}

TYPED_TEST(RunStateTest, AQuitEndsARunAtOnceAlsoInTheEndMacros)
{
    this->Begin();
    WorkerBackEnd& m = this->Backend();
    AxisVector start;
    m.GetActPos(start);
    this->RunProgram("%\nG1 X100 F60\n"); // 100 s
    // An unnamed row with no program, because the run was started above. The stop sent in the end
    // macros must leave it executing, so that Quit meets a run which an ordinary stop did not end.
    this->Play({"",
                "",
                {{Act::kPass},
                 {Act::kEndMacros},
                 {Act::kStop},
                 {Act::kPass},
                 Expect(kRunExecuting, kRunExecuting)}});
    m.Quit(); // returns once the worker has ended
    AxisVector reached;
    m.GetActPos(reached);
    // The full move is 100 mm at 1 mm/s. Some distance is covered during the two passes and while
    // the test thread waits for its turn, so the bound is generous: half the path instead of an
    // exact position.
    EXPECT_LT(reached[0] - start[0], 50.0) << "the move did not run on";
    this->End();
}

// ---- requests the worker refuses -------------------------------------------------------------

TYPED_TEST(RunStateTest, JogsAndMovesToNoNumberOrBeyondTheSoftLimitsAreRefused)
{
    // Comparisons with NaN are false, so a plain check against a maximum would let it through.
    // That is why it has cases of its own beside infinity.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void(WorkerBackEnd&)> request;
    };
    // The limit cases lie 0.01 outside: X ends at 500 and Z runs from -200 to 100. The moves after
    // the loop go to exactly X 500 and Z -200, which must be accepted.
    const Case cases[] = {
        {"a jog at a speed of no number", [&](WorkerBackEnd& m) { m.Jog(0, true, 5, nan, false); }},
        {"a jog at an infinite speed", [&](WorkerBackEnd& m) { m.Jog(0, true, 5, inf, false); }},
        {"a jog by a step of no number",
         [&](WorkerBackEnd& m) { m.JogTwoAxes(0, true, 1, true, nan, 10, false); }},
        {"a jog by an infinite step", [&](WorkerBackEnd& m) { m.Jog(0, true, inf, 10, false); }},
        {"a move to no number", [&](WorkerBackEnd& m) { m.MoveTo(PointAt(nan, 1), 10, 0, true); }},
        {"a move to infinity", [&](WorkerBackEnd& m) { m.MoveTo(PointAt(1, -inf), 10, 0, true); }},
        {"a move at a speed of no number", [&](WorkerBackEnd& m) { m.MoveTo(PointAt(1), nan, 0, true); }},
        {"a move over an infinite safe height",
         [&](WorkerBackEnd& m) { m.MoveTo(PointAt(1), 10, inf, false); }},
        {"a move beyond X max", [&](WorkerBackEnd& m) { m.MoveTo(PointAt(500.01), 10, 0, true); }},
        {"a move below Z min", [&](WorkerBackEnd& m) { m.MoveTo(PointAt(1, 0, -200.01), 10, 0, true); }},
        {"a move over a safe height above Z max",
         [&](WorkerBackEnd& m) { m.MoveTo(PointAt(1), 10, 100.01, false); }},
    };
    this->Begin();
    WorkerBackEnd& m = this->Backend();
    AxisVector start;
    m.GetActPos(start);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one machine, so the new message is found by counting from here.
        const std::size_t told = this->Messages().size();
        c.request(m);
        // The request may still be with the worker when the call returns, so the flags are judged
        // once nothing executes. They must then be 0 as a whole: a refusal leaves neither the done
        // bit nor the error bit.
        ASSERT_TRUE(this->WaitFor([&] { return (this->Flags() & kRunExecuting) == 0; }));
        EXPECT_EQ(this->Flags(), 0u) << "nothing started";
        ASSERT_EQ(this->Messages().size(), told + 1);
        EXPECT_EQ(this->Messages().back(), ErrorText(Error_t(kErrNumberOutOfRange)));
        AxisVector p;
        m.GetActPos(p);
        // Compared exactly, since a refused request may not move an axis by even a rounding step.
        EXPECT_EQ(p[0], start[0]);
        EXPECT_EQ(p[1], start[1]);
        EXPECT_EQ(p[2], start[2]);
        EXPECT_TRUE(this->LinkUp());
    }
    // The machine moves on afterwards, to the limit and, with the soft limits off, beyond it.
    m.MoveTo(PointAt(500, 0, -200), 0, 0, true);
    ASSERT_TRUE(this->WaitFor([&] { return (this->Flags() & kRunExecuting) == 0; }));
    // X 501 is 1 mm past the limit that refused 500.01 above. The check is turned on again only
    // after the wait has seen the move end.
    this->view_.SetSoftLimits(false);
    m.MoveTo(PointAt(501, 2), 0, 0, true);
    ASSERT_TRUE(this->WaitFor([&] { return (this->Flags() & kRunExecuting) == 0; }));
    this->view_.SetSoftLimits(true);
    AxisVector p;
    // Y tells the two moves apart: the first ended at Y 0 and the second goes to Y 2. Waiting for
    // Y makes sure that the X checked below belongs to the second move.
    ASSERT_TRUE(this->WaitFor([&] {
        m.GetActPos(p);
        return std::fabs(p[1] - 2) < 1e-9;
    }));
    EXPECT_NEAR(p[0], 501, 1e-9);
    EXPECT_TRUE(this->LinkUp());
}

} // namespace
} // namespace talvex::test
