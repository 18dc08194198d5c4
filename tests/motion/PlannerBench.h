#pragma once
// The real machine with its look-ahead, profiles and stop synchronisation on an emulated CncBrik
// over the in-process wire, in virtual time: the machine's sleeps move the wire's clock, so the
// module runs while the machine waits. The machine is whole (no stand-ins); it counts its polls
// and keeps every position it hands to the driver.
#include "MachineIoBench.h"

#include "core/Logging.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/SurfaceMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvex::test {

class PlanMachine : public RealMachine {
public:
    PlanMachine(GCodeParser& parser, MachineClock& clock) : RealMachine(parser, &clock) {}
    ~PlanMachine() override
    {
        ShutdownInOut();
        Quit();
    }
    using RealMachine::AccelerationSent;
    using RealMachine::CatchBreak;
    using RealMachine::ChangeQueue;
    using RealMachine::DoPollIo;
    using RealMachine::FilterTime;
    using RealMachine::HasPendingSegment;
    using RealMachine::InternalWaitStop;
    using RealMachine::IsCommandPending;
    using RealMachine::Lookahead;
    using RealMachine::ApplyMachineStopCondition;
    using RealMachine::MachineStopCondition;
    using RealMachine::NominalPosition;
    using RealMachine::Pending;
    using RealMachine::RefNum;
    using RealMachine::RemainingStep;
    using RealMachine::SetNominalPosition;
    using RealMachine::Trace;
    using RealMachine::VelocitySent;
    using RealMachine::WaitStopSync;
    using RealMachine::ExecuteHome;
    using RealMachine::MoveAxisToProbe;
    using RealMachine::ProbeMove;

    bool PollModule(bool keepAlive, ModulePoll& poll) override
    {
        ++polls;
        if (beforePoll)
            beforePoll();
        return RealMachine::PollModule(keepAlive, poll);
    }
    void SendPosition(const AxisSteps& counts, int mode) override
    {
        {
            std::lock_guard lock(sentMutex);
            sent.push_back(counts);
        }
        if (onSend)
            onSend();
        RealMachine::SendPosition(counts, mode);
        if (afterSend)
            afterSend();
    }
    std::size_t SentCount()
    {
        std::lock_guard lock(sentMutex);
        return sent.size();
    }

    std::atomic<int> polls{0};
    std::function<void()> beforePoll;
    std::function<void()> onSend;
    std::function<void()> afterSend; // once the position went out, unless that threw
    std::mutex sentMutex;
    std::vector<AxisSteps> sent;
};

inline AxisVector PlanAt(double x, double y = 0, double z = 0)
{
    return PointAt(x, y, z);
}

class PlannerBench : public MachineIoBench {
protected:
    // Waits in real time (at most 60 s) until the condition holds.
    static bool AwaitReal(const std::function<bool()>& condition)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    void SetUp() override
    {
        MachineIoBench::SetUp();
        ThousandCountsPerUnit();
        MachineSettings& settings = GetMachineSettings();
        settings.TrajectTol = 0.01;
        settings.CvAcceler = 1000;
        settings.MaxBendAngle = 120;
        settings.MaxStopAngle = 120;
        clock_.wire = &driverClock_;
        log_ = std::make_unique<LogCapture>(6, 0x800 | 0x20 | 0x10 | 0x40);
    }
    void TearDown() override
    {
        plan_.reset();
        MachineIoBench::TearDown();
        log_.reset();
        MachineSettings& settings = GetMachineSettings();
        settings.MachineType = kMillingMachine;
        settings.SCurveSpeed = settings.SCurveRate = settings.SCurveTime = 0;
        settings.AtcHasKeepout = false;
        settings.HomeAfterStop = 0;
        SetTangentialToolActive(false);
    }
    // The primary module falls silent once the machine has sent its `sends`th position; `at` is
    // the driver's time then.
    struct Silence {
        std::atomic<bool> on{false};
        std::atomic<std::int64_t> at{0};
    };
    void SilenceAfterSends(PlanMachine& m, std::size_t sends, Silence& silence)
    {
        m.onSend = [this, &m, sends, &silence] {
            if (m.SentCount() == sends && !silence.on) {
                Module(0).SetSilent(true);
                silence.at = driverClock_.Now();
                silence.on = true;
            }
        };
    }
    // A new wire: the machine on the old one goes first, so it says nothing on the new one.
    void Restart()
    {
        plan_.reset();
        Fresh();
    }
    // One CncBrik (the profile mode on request), opened, the machine ready at the origin.
    PlanMachine& Start(bool profile = false, const std::function<void(IoMapping&)>& map = {})
    {
        Add({0x101});
        if (profile)
            Module(0).SetProfileMode(true);
        OpenList();
        if (map)
            map(GetIoMapping());
        plan_.reset();
        plan_ = std::make_unique<PlanMachine>(parser_, clock_);
        plan_->SetMachineState(&view_);
        EXPECT_TRUE(plan_->Init());
        EXPECT_TRUE(plan_->InitInOut());
        clock_.TakeSleeps();
        plan_->polls = 0;
        ClearLog();
        return *plan_;
    }
    // Starts the program text (or the one loaded) on the started machine.
    void RunText(const std::string& program)
    {
        parser_.NewMainFile(dir_.Write("prog.nc", program).string());
        RunLoadedProgram();
    }
    void RunLoadedProgram()
    {
        parser_.SetRunRange(0, 0);
        parser_.Attach(plan_.get(), &view_);
        parser_.Rewind();
        plan_->RunProgram();
    }
    // Runs the program text and waits (at most 120 s) until it ended without an error.
    void RunToEnd(const std::string& program)
    {
        RunText(program);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while ((plan_->GetFlags() & kRunExecuting) != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
    }
    // A 3 x 3 surface map over 0..100 that falls 2 per cell in X and Y, in force on G54 (no
    // offset) of the machine's look-ahead.
    static void MapLookaheadSurface(PlanMachine& m)
    {
        SurfaceMapping& map = GetSurfaceMapping();
        ASSERT_TRUE(map.SetBoundaries(0, 0, 100, 100, 3, 3));
        for (int iy = 0; iy < 3; ++iy)
            for (int ix = 0; ix < 3; ++ix)
                map.SetValue(ix, iy, -(ix + iy) * 2.0);
        GetAxisParameters().Offsets[0] = PlanAt(0);
        GetAxisParameters().Level(1).Recalculate();
        MachineState& view = m.Lookahead();
        view.SetCurrOffsetFromFile(1);
        view.SetSurfaceMapping(true);
        view.SetCurrOffsetFromFile(1);
        ASSERT_TRUE(view.GetCurrTransformation().IsMappingActive());
    }
    int CountLog(const std::string& text) { return log_->Count(text); }
    std::vector<std::string> LogLines() { return log_->Lines(); }
    void ClearLog() { log_->Clear(); }
    // The velocity words (record 4) and overrides (record 6, 1024 = 100 %) the module received.
    std::vector<int> Words(std::uint8_t code)
    {
        std::vector<int> words;
        for (const auto& data : RecordsOf(code))
            if (data.size() >= 2)
                words.push_back(code == 6 ? static_cast<std::int16_t>(data[0] | data[1] << 8) : data[0] | data[1] << 8);
        return words;
    }
    // What a velocity in units per second is as a word, with vmax 100.
    static int VelocityWordOf(double v) { return static_cast<int>(v / 100 * 65535); }

    std::unique_ptr<PlanMachine> plan_;

private:
    std::unique_ptr<LogCapture> log_;
};

} // namespace talvex::test
