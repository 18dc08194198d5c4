#pragma once
// The real machine on emulated modules over the in-process wire: the process's mapping lists
// the modules, the driver is the process's while the bench lives, and the machine's seams of
// the later stages (pending segment, stop waits, homing) only count their calls.
#include "core/Logging.h"
#include "driver/ModuleInfo.h"
#include "driver/TalvDriver.h"
#include "interp/InterpreterFixture.h"
#include "io/Modbus.h"
#include "io/ModuleLine.h"
#include "motion/RealMachine.h"
#include "motionrules/TraceBuffer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <algorithm>
#include <vector>

namespace talvex::test {

// A machine position on X, Y and Z.
inline AxisVector PointAt(double x, double y = 0, double z = 0)
{
    AxisVector p;
    p[0] = x;
    p[1] = y;
    p[2] = z;
    return p;
}

// Keeps the log lines of the categories asked for while it lives; the log's level, mask and
// sink are as before afterwards.
class LogCapture {
public:
    LogCapture(int level, int mask) : level_(GetLogLevel()), mask_(GetLogMask())
    {
        SetLogLevel(level);
        SetLogMask(mask);
        saved_ = SetLogSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogCapture()
    {
        SetLogSink(saved_);
        SetLogLevel(level_);
        SetLogMask(mask_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // The lines that hold the text.
    int Count(const std::string& text)
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    int level_;
    int mask_;
    LogSink saved_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

inline const char* const kNetWixName = "NetWix Fennick-Electronics";
inline const char* const kNetWix2Name = "NetWix2 Fennick-Electronics";

// Waits (in real time, at most 30 s) until `condition` holds: the worker and the wire run in
// their own threads.
inline bool Await(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The machine's waits only move the time: its own, and the wire's when `wire` is set, so that
// the emulated modules run as the machine waits. Every sleep is recorded.
class BenchMachineClock : public MachineClock {
public:
    std::int64_t Milliseconds() override { return now.load(); }
    void Sleep(int milliseconds) override
    {
        {
            std::lock_guard lock(mutex_);
            sleeps_.push_back(milliseconds);
        }
        if (settle)
            settle();
        now += milliseconds;
        if (ManualClock* clock = wire.load())
            clock->Advance(std::int64_t{milliseconds} * 1000);
        if (settle)
            settle();
        std::this_thread::yield();
    }
    std::vector<int> TakeSleeps()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(sleeps_, {});
    }
    std::atomic<std::int64_t> now{0};
    std::atomic<ManualClock*> wire{nullptr};
    // Set before the machine starts: brings the modules up to what was sent before and after
    // the time moves, so that a run depends on the machine's sleeps alone, not on when the
    // wire's threads got to run.
    std::function<void()> settle;

private:
    std::mutex mutex_;
    std::vector<int> sleeps_;
};

// While one lives and `from` holds, the driver's time jumps from repeat to repeat of a module's
// link, but only until the link is bad (for good once released): a move waiting on a bad link
// ends when the link is found bad, or not at all.
class RepeatClock {
public:
    RepeatClock(TalvDriver& driver, ManualClock& clock, std::uint32_t id, std::function<bool()> from = {})
        : thread_([this, &driver, &clock, id, from = std::move(from)] {
              while (!done_) {
                  ModuleInfo* link = driver.Core().LookUp(id);
                  if ((!from || from()) && link && (released_ || !driver.IsConnectionBad(id))) {
                      const std::int64_t due = link->TimerDeadline(LinkTimer::kNoAck);
                      if (due > clock.Now())
                          clock.Set(due);
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          })
    {
    }
    ~RepeatClock()
    {
        done_ = true;
        thread_.join();
    }
    RepeatClock(const RepeatClock&) = delete;
    RepeatClock& operator=(const RepeatClock&) = delete;
    void Release() { released_ = true; }

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> released_{false};
    std::thread thread_;
};

class BenchMachine : public RealMachine {
public:
    BenchMachine(GCodeParser& parser, MachineClock& clock) : RealMachine(parser, &clock) {}
    ~BenchMachine() override
    {
        ShutdownInOut();
        Quit();
    }

    using RealMachine::ChangeQueue;
    using RealMachine::ChangeSpindleOvr;
    using RealMachine::InterpreterView;
    using RealMachine::Lookahead;
    using RealMachine::ApplyMachineStopCondition;
    using RealMachine::MachineStopCondition;
    using RealMachine::RefNum;
    using RealMachine::RefreshParameters;
    using RealMachine::SafetyLogic;
    using RealMachine::SetThcVoltage;
    using RealMachine::Trace;
    using RealMachine::UpdatePwm;

    bool HasPendingSegment() const override { return pending.load(); }
    void DoLastMove(bool flush) override
    {
        ++lastMoves;
        RealMachine::DoLastMove(flush);
    }
    void InternalWaitStop(bool) override { ++waits; }
    // The synchronising wait is the wait for standstill and then the position taken.
    void WaitStopSync(bool force) override
    {
        if (force)
            ++forcedSyncs;
        InternalWaitStop(force);
    }
    void ExecuteHome(int axisMask, int) override { homedMask = axisMask; }
    bool PollModule(bool keepAlive, ModulePoll& poll) override
    {
        if (beforePoll)
            beforePoll();
        return RealMachine::PollModule(keepAlive, poll);
    }
    using RealMachine::LaserMode;
    using RealMachine::MistHalfWidth;
    using RealMachine::StepScale;

    std::atomic<bool> pending{false};
    std::atomic<int> lastMoves{0};
    std::atomic<int> waits{0};
    std::atomic<int> forcedSyncs{0};
    std::atomic<int> homedMask{-1};
    // Runs in the worker as a poll begins.
    std::function<void()> beforePoll;
};

class MachineIoBench : public InterpreterFixture {
protected:
    static constexpr int kB = 5;
    static constexpr std::int32_t kScanCycle = 200000;

    void SetUp() override
    {
        InterpreterFixture::SetUp();
        Fresh();
    }
    void TearDown() override
    {
        Clear();
        InterpreterFixture::TearDown();
    }
    // 1000 counts per unit on every axis (a step of 0.004), the position tolerance 0.0005.
    static void ThousandCountsPerUnit()
    {
        for (AxisRecord& axis : GetAxisParameters().Axes)
            axis.Resolution = 250;
        GetAxisParameters().PositionTolerance = 0.0005;
    }
    // No machine, no modules, no Modbus registers, a new wire.
    void Fresh()
    {
        Clear();
        answering_.clear();
        bench_ = std::make_unique<DriverBench>(driverClock_, 0, kScanCycle);
        SetActiveDriver(bench_->driver.get());
    }
    emu::EmulatedModule& Add(const EmulatedSpec& spec)
    {
        if (!spec.silent)
            answering_.push_back(emu::EmulatorMac(spec.id));
        return AddListed(*bench_, GetIoMapping(), spec);
    }
    // The modules opened and the predefined signals in place, for the test to map. The
    // e-stop has no pin and is not inverted: an inverted one without a pin reads pressed.
    void OpenList()
    {
        // Finding and opening a module give it a few scan cycles of real time to answer, and on
        // a busy machine the wire's thread may answer later: the modules that answer are opened
        // however many rounds that takes.
        for (int round = 0; round < 20; ++round) {
            GetIoMapping().CheckModulesOpen();
            if (AnsweringOpen())
                break;
        }
        GetIoMapping().BuildDefaultSignals();
        GetIoMapping().AssignInputPin(safety_signal::kInEstop, IoPin(), false, "emergency stop");
    }
    // A new machine with its worker, then InitInOut.
    bool Ready()
    {
        machine_.reset();
        machine_ = std::make_unique<BenchMachine>(parser_, clock_);
        machine_->SetMachineState(&view_);
        if (!machine_->Init())
            return false;
        return machine_->InitInOut();
    }
    // Every module has what was sent; the stream records behind the positions sent so far have
    // run (each position lasts 5 ms).
    void RunStream()
    {
        Settle();
        driverClock_.Advance(50000);
        Settle();
    }
    void Settle() { test::Settle(*bench_->driver, GetIoMapping()); }
    // The driver's time moves only once the modules executed all that was sent, so that a wire
    // thread kept from the processor for a while is not taken for a module gone quiet. Not while
    // a module is silent: nothing would ever be answered, and the test moves the time itself.
    void HoldDriverTimeToModules()
    {
        clock_.settle = [this] {
            for (std::size_t i = 0; i < bench_->emulator->ModuleCount(); ++i)
                if (Module(i).Silent())
                    return;
            Settle();
        };
    }
    emu::EmulatedModule& Module(std::size_t i) { return bench_->Module(i); }
    // The data of every record of this code the modules received, in order.
    std::vector<std::vector<std::uint8_t>> RecordsOf(std::uint8_t code)
    {
        std::vector<std::vector<std::uint8_t>> found;
        for (const auto& record : bench_->emulator->Records())
            if (record.size() >= 2 && record[0] == code)
                found.emplace_back(record.begin() + 2, record.end());
        return found;
    }
    int CountMessages(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : Messages())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    ManualClock driverClock_;
    std::unique_ptr<DriverBench> bench_;
    BenchMachineClock clock_;
    std::unique_ptr<BenchMachine> machine_;

private:
    std::vector<MacBytes> answering_;

    bool AnsweringOpen() const
    {
        const IoMapping& mapping = GetIoMapping();
        return std::all_of(answering_.begin(), answering_.end(), [&](const MacBytes& mac) {
            for (const IoModule* m = mapping.FirstModule(); m; m = mapping.NextModule(m)) {
                MacBytes bytes{};
                m->address.CopyTo(bytes.data());
                if (m->address.valid && bytes == mac)
                    return m->GetModuleId() != 0;
            }
            return true;
        });
    }

    void Clear()
    {
        machine_.reset();
        GetIoMapping().ClearModules();
        GetModbus().ClearAll();
        SetActiveDriver(nullptr);
        bench_.reset();
    }
};

} // namespace talvex::test
