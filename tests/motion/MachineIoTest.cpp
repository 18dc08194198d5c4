// The real machine's I/O service against emulated modules on the in-process wire: the set-up of
// the primary module per module type, the failure ends, the shutdown, the signal writes and the
// lost link.
#include "MachineIoBench.h"

#include "core/ParaFile.h"
#include "driver/NetworkBuffer.h"
#include "machine/MachineSettings.h"
#include "motionrules/LogicArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace talvex::test {
namespace {

using Pair = std::pair<std::uint8_t, std::uint8_t>;

bool HasPair(const std::vector<Pair>& routing, Pair pair)
{
    return std::find(routing.begin(), routing.end(), pair) != routing.end();
}

IoPin ModulePinRef(int number)
{
    return IoPin(IoPin::kModulePin, number, 0, 0, 0);
}

IoPin ModbusRef(int device, int reg, int bit)
{
    return IoPin(IoPin::kModbus, 0, device, reg, bit);
}

// ---- InitInOut per module type ------------------------------------------------------------

TEST_F(MachineIoBench, InitInOutSetsUpEachModuleType)
{
    struct Case {
        const char* what;
        EmulatedSpec primary;
        ChannelLetters axes;
        std::function<void(IoMapping&)> map;
        bool invertPwm;
        double pwmFreq;
        std::vector<Pair> pairs;  // sent, among others
        std::vector<Pair> absent; // not sent
        int axisCount;
        std::map<std::uint16_t, std::int32_t> params;
        std::uint16_t pwmDuty;
    };
    const ChannelLetters xyza = {kX, kY, kZ, kA};
    const ChannelLetters xyzab = {kX, kY, kZ, kA, kB};
    const auto output22 = [](IoMapping& m) { ASSERT_TRUE(m.AddOutputSignal(150, 22, "aux")); };
    const Pair pwmOff[] = {{0x2A, 0}, {0x1B, 17}, {0x1F, 37}, {0x18, 1}};
    const std::vector<Pair> pwm17 = {{0x1B, 0}, {0x2A, 17}, {0x1F, 37}, {0x18, 1}, {43, 2}};
    const Case cases[] = {
        {"type 2, axis 4 unused, pin 22 an output", {0x101}, xyza, output22, false, 0,
         {pwmOff[0], pwmOff[1], {32, 22}, {33, 0}, {45, 0}, {46, 0}}, {{32, 0}}, 6, {}, 0},
        {"type 2, axis 4 used", {0x101}, xyzab, output22, false, 0, {{32, 0}, {45, 22}, {46, 0}}, {{32, 22}}, 6, {}, 0},
        {"PWM on pin 17, PwmFreq 0", {0x101}, xyza, [](IoMapping& m) { ASSERT_TRUE(m.AddOutputSignal(5, 17, "")); },
         false, 0, pwm17, {pwmOff[0]}, 6, {}, 0},
        {"PWM on pin 17 inverted at 0.5 Hz", {0x101}, xyza,
         [](IoMapping& m) { ASSERT_TRUE(m.AddOutputSignal(5, 17, "")); }, true, 0.5, {{0x2A, 17}, {43, 20}}, {{43, 2}},
         6, {}, 0xFFFF},
        {"charge pump on pin 16", {0x101}, xyza, [](IoMapping& m) { ASSERT_TRUE(m.AddOutputSignal(6, 16, "")); },
         false, 0, {{0x1A, 0}, {0x28, 16}}, {{0x1E, 0}}, 6, {}, 0},
        {"charge pump on pin 36", {0x101}, xyza, [](IoMapping& m) { ASSERT_TRUE(m.AddOutputSignal(6, 36, "")); },
         false, 0, {{0x1E, 0}, {0x29, 36}}, {{0x1A, 0}}, 6, {}, 0},
        {"type 7 with PWM on pin 17 and an inverted servo-ready input", {0x101, kNetWix2Name}, xyza,
         [](IoMapping& m) {
             ASSERT_TRUE(m.AddOutputSignal(5, 17, ""));
             for (int id = 10; id < 14; ++id)
                 m.GetInputSignal(id)->Invert = id == 11;
         },
         false, 0, pwm17, {{45, 0}}, 6, {{2, 0b1111}, {3, 0b0010}}, 0},
        {"type 3: four axes, no set-up of its own", {0x101, kNetWixName}, xyza, nullptr, false, 0,
         {pwmOff[0]}, {{45, 0}}, 4, {{2, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Add(c.primary);
        GetAxisMap().Build(c.axes);
        GetMachineSettings().InvertPwm = c.invertPwm;
        GetMachineSettings().PwmFreq = c.pwmFreq;
        OpenList();
        if (c.map)
            c.map(GetIoMapping());
        ASSERT_TRUE(Ready());
        RunStream();
        const std::vector<Pair> routing = Module(0).Routing();
        for (const Pair& p : c.pairs)
            EXPECT_TRUE(HasPair(routing, p)) << int(p.first) << ", " << int(p.second);
        for (const Pair& p : c.absent)
            EXPECT_FALSE(HasPair(routing, p)) << int(p.first) << ", " << int(p.second);
        const std::vector<std::vector<std::uint8_t>> positions = RecordsOf(2);
        ASSERT_EQ(positions.size(), 1u) << "the first position";
        EXPECT_EQ(positions[0].size(), 2u + 2u * c.axisCount);
        for (const auto& [index, value] : c.params)
            EXPECT_EQ(Module(0).Param(index), value) << "parameter " << index;
        EXPECT_EQ(Module(0).PwmDuty(), c.pwmDuty);
        EXPECT_NE(machine_->GetState(), 2) << "connected";
    }
}

TEST_F(MachineIoBench, AReadyModuleHasTheEstopAndLimitMasksBothOverridesAndATraceRing)
{
    Add({0x101});
    OpenList();
    IoMapping& mapping = GetIoMapping();
    // Limit inputs on the CncBrik's pins 10 and 12 (input bits 0 and 2), the e-stop on its pin
    // 11 (bit 1), active low as a machine wires it.
    mapping.UnassignInput(20);
    mapping.UnassignInput(40);
    mapping.UnassignInput(safety_signal::kInEstop);
    ASSERT_TRUE(mapping.AssignInputPin(20, ModulePinRef(10), false, ""));
    ASSERT_TRUE(mapping.AssignInputPin(40, ModulePinRef(12), true, ""));
    ASSERT_TRUE(mapping.AssignInputPin(safety_signal::kInEstop, ModulePinRef(11), true, ""));
    ASSERT_TRUE(mapping.AddOutputSignal(2, 14, "")); // current low, bit 1
    Module(0).SetInputs(0b110);                        // e-stop and limits where all is well
    ASSERT_TRUE(Ready());
    RunStream();
    const emu::StopMasks masks = Module(0).Masks();
    // The module stops on the e-stop by itself, also when the host has sent all of the motion.
    EXPECT_EQ(masks.estopSelect & 7u, 7u) << "emergency stops";
    EXPECT_EQ(masks.select & 7u, 0u);
    EXPECT_EQ(masks.state & 7u, 1u) << "the raw level that fires: high, and low for the inverted ones";
    EXPECT_NE(machine_->GetState(), 1) << "released";
    EXPECT_EQ(Module(0).FeedOverride(), 1024);
    EXPECT_EQ(Module(0).SpindleOverride(), 1024);
    EXPECT_EQ(Module(0).OutputEnable(1), std::optional<std::uint8_t>(1)) << "current low";
    ASSERT_NE(machine_->Trace(), nullptr);
    EXPECT_EQ(machine_->Trace()->Size(), 1024) << "buffer 512 - 112 = 400 entries";
    EXPECT_EQ(static_cast<std::int16_t>(machine_->RefNum()), Module(0).LastRef());
}

// ---- InitInOut failure ends --------------------------------------------------------------------

TEST_F(MachineIoBench, WithoutAModuleInitInOutFails)
{
    ASSERT_FALSE(Ready());
    EXPECT_EQ(machine_->GetState(), 2);
    EXPECT_EQ(machine_->Trace(), nullptr);
}

TEST_F(MachineIoBench, ALinkLostDuringTheSetUpLeavesTheMachineNotReady)
{
    emu::EmulatedModule& module = Add({0x101});
    OpenList();
    module.SetSilent(true);
    // The driver's clock runs, so that the link is given up.
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        while (!done) {
            driverClock_.Advance(5000);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const bool ready = Ready();
    done = true;
    ticker.join();
    EXPECT_FALSE(ready);
    EXPECT_EQ(machine_->GetState(), 2);
    EXPECT_TRUE(machine_->LinkFailed());
    // Never ready: nothing to report to the operator.
    EXPECT_EQ(CountMessages(ErrorText(Error_t(kErrNetwork))), 0);
    EXPECT_EQ(GetIoMapping().FirstModule()->GetModuleId(), 0u) << "open again at the next InitInOut";
}

// ---- ShutdownInOut ------------------------------------------------------------------------------

TEST_F(MachineIoBench, ShutdownSwitchesEverythingOffAndClosesTheModules)
{
    Add({0x101, kNetWix2Name, "Sw V1.42"});
    Add({0x102});
    GetModbus().AddRegister(1, "drive", 0x11, "load", 100, false, false);
    OpenList();
    IoMapping& mapping = GetIoMapping();
    // NetWix2 pins 1..4 are output bits 0..3; the CncBrik follows from global pin 50.
    ASSERT_TRUE(mapping.AddOutputSignal(17, 2, ""));      // servo enable inverted, bit 1
    ASSERT_TRUE(mapping.AddOutputSignal(3, 3, ""));       // spindle, bit 2
    ASSERT_TRUE(mapping.AddOutputSignal(11, 4, ""));      // safety loop, bit 3
    ASSERT_TRUE(mapping.AddOutputSignal(150, 50 + 16, "")); // second module, bit 2
    mapping.GetOutputSignal(11)->SafetyLevel = 1;
    ASSERT_TRUE(mapping.AssignInputPin(155, ModbusRef(1, 0x11, 0), false, "load"));
    ASSERT_TRUE(Ready());
    RunStream();
    EXPECT_EQ(Module(0).Param(6), 9600) << "Modbus on at the line's rate";
    EXPECT_GT(GetModbus().ScheduledCount(), 0);
    for (const int id : {3, 11, 150})
        machine_->SetOutput(id, true, false);
    RunStream();
    ASSERT_EQ(Module(0).OutputEnable(2), std::optional<std::uint8_t>(1));

    machine_->ShutdownInOut();
    EXPECT_EQ(Module(0).Outputs(), 0) << "every output off, the safety loop too";
    EXPECT_EQ(Module(1).Outputs(), 0);
    EXPECT_EQ(Module(0).OutputEnable(1), std::optional<std::uint8_t>(1)) << "servo enable inverted on";
    EXPECT_FALSE(mapping.GetOutputSignal(11)->IsOn);
    EXPECT_EQ(GetModbus().ScheduledCount(), 0) << "Modbus off";
    EXPECT_TRUE(bench_->emulator->WaitFor([&] { return !Module(0).LinkOpen() && !Module(1).LinkOpen(); }));
    EXPECT_EQ(machine_->Trace(), nullptr);
    EXPECT_EQ(machine_->GetState(), 2);
}

// ---- signals ------------------------------------------------------------------------------------

class MachineSignalBench : public MachineIoBench {
protected:
    void SetUp() override
    {
        MachineIoBench::SetUp();
        Add({0x101});
        Add({0x102, kNetWix2Name});
        GetModbus().AddRegister(1, "drive", 0x20, "control", 0, true, false);
        GetModbus().AddRegister(1, "drive", 0x21, "speed", 0, true, false);
        OpenList();
        IoMapping& mapping = GetIoMapping();
        // CncBrik pin 16 is output bit 2, pin 17 bit 3; the NetWix2's pin 2 (global 42) bit 1.
        ASSERT_TRUE(mapping.AddOutputSignal(150, 16, "both"));
        ASSERT_TRUE(mapping.AddOutputSignal(150, 42, "both"));
        ASSERT_TRUE(mapping.AddOutputSignal(151, 17, "one"));
        ASSERT_TRUE(mapping.AssignOutputPin(152, ModbusRef(1, 0x20, 3), "register bit"));
        ASSERT_TRUE(mapping.AssignOutputPin(153, IoPin(IoPin::kLogicNet, 3, 0, 0, 0), "net"));
        ASSERT_TRUE(mapping.AssignOutputModbus(160, ModbusRef(1, 0x21, 0), 0, 10, 0, 1000, "speed"));
        ASSERT_TRUE(mapping.AssignOutputModbus(161, ModbusRef(1, 0x21, 0), 2, 2, 100, 900, "flat"));
        ASSERT_TRUE(Ready());
        RunStream();
    }
    std::vector<std::uint8_t> Record24(int module) { return Module(static_cast<std::size_t>(module)).LastRecord(24); }
};

TEST_F(MachineSignalBench, AnUnchangedOutputIsSentAgainOnlyWhenImmediate)
{
    machine_->SetOutput(151, true, false);
    RunStream();
    ASSERT_EQ(Module(0).OutputEnable(3), std::optional<std::uint8_t>(1));
    const std::size_t streamWrites = RecordsOf(24).size();
    machine_->SetOutput(151, true, false);
    Settle();
    EXPECT_EQ(RecordsOf(24).size(), streamWrites) << "unchanged: nothing sent";
    machine_->SetOutput(151, true, true);
    Settle();
    EXPECT_EQ(Module(0).OutputBits() & (1u << 3), 1u << 3) << "immediate: sent at once";
    // An immediate write makes the next stream write go out whatever its state.
    machine_->SetOutput(151, true, false);
    Settle();
    EXPECT_EQ(RecordsOf(24).size(), streamWrites + 1);
}

TEST_F(MachineSignalBench, ASecondModulesPinWaitsForStandstillOnlyInTheWorker)
{
    // From the worker: the primary's pin in the stream with the reference number, the second
    // module's after the machine stood, without one.
    machine_->SetOutputBuffered(150, true);
    EXPECT_EQ(machine_->waits.load(), 1);
    RunStream();
    EXPECT_EQ(Module(0).OutputEnable(2), std::optional<std::uint8_t>(1));
    EXPECT_EQ(Module(1).OutputEnable(1), std::optional<std::uint8_t>(1));
    const std::vector<std::uint8_t> primary = Record24(0);
    ASSERT_EQ(primary.size(), 4u);
    EXPECT_EQ(primary[0] | primary[1] << 8, machine_->RefNum());

    // From another thread: at once, no wait there.
    machine_->SetOutput(150, false, false);
    EXPECT_EQ(machine_->waits.load(), 1);
    RunStream();
    EXPECT_EQ(Module(0).OutputEnable(2), std::optional<std::uint8_t>(0));
    EXPECT_EQ(Module(1).OutputEnable(1), std::optional<std::uint8_t>(0));
    EXPECT_FALSE(machine_->GetOutput(150));
}

TEST_F(MachineSignalBench, RegisterAndNetOutputs)
{
    IoMapping& mapping = GetIoMapping();
    // Polling is off (no Modbus on a CncBrik): the register is not written and the next write
    // must go out.
    machine_->SetOutput(152, true, false);
    EXPECT_TRUE(mapping.GetOutputSignal(152)->ForceNext);
    EXPECT_EQ(GetModbus().FindRegister(ModbusRegisterKey(1, 0x20, true))->value, 0);
    EXPECT_EQ(GetModbus().ScheduledCount(), 0);
    EXPECT_TRUE(machine_->GetOutput(152));

    const std::size_t writes = RecordsOf(24).size() + RecordsOf(17).size();
    machine_->SetOutput(153, true, false);
    EXPECT_TRUE(machine_->GetOutput(153));
    Settle();
    EXPECT_EQ(RecordsOf(24).size() + RecordsOf(17).size(), writes) << "a net is the logic array's";
}

TEST_F(MachineSignalBench, AnAnalogOutputWritesItsRegisterScaledAndClamped)
{
    const ModbusRegister* reg = GetModbus().FindRegister(ModbusRegisterKey(1, 0x21, true));
    struct Case {
        int signal;
        double value;
        std::int32_t raw;
    };
    // Equal value limits give the lower register limit, never a division by zero.
    const Case cases[] = {{160, 2.5, 250}, {160, 20, 1000}, {160, -3, 0}, {161, 5, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signal << " = " << c.value);
        machine_->SetAnalogOutput(c.signal, c.value);
        EXPECT_EQ(reg->value, c.raw);
    }
}

// The window edits the mapping while the worker polls: it remaps an input the safety logic
// reads at every poll and lists further modules (not open, so they are not polled).
TEST_F(MachineIoBench, ThePollGoesOnWhileTheWindowEditsTheMapping)
{
    Add({0x101});
    OpenList();
    ASSERT_TRUE(Ready());
    IoMapping& mapping = GetIoMapping();
    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::thread window([&] {
        while (!stop) {
            machine_->PollIdle();
            ++polls;
        }
    });
    for (int i = 0; i < 300; ++i) {
        mapping.UnassignInput(safety_signal::kInAlarm1);
        mapping.AssignInputPin(safety_signal::kInAlarm1, ModulePinRef(10), false, "");
        if (i % 10 == 0) {
            auto record = std::make_unique<IoModule>();
            record->address = ParseMac("00:00:00:00:01:" + std::to_string(10 + i / 10));
            mapping.AddModule(std::move(record));
        }
    }
    EXPECT_TRUE(Await([&] { return polls.load() > 20; }));
    stop = true;
    window.join();
    EXPECT_EQ(mapping.ModuleCount(), 31);
    EXPECT_EQ(mapping.FirstModule()->GetModuleId(), 0x101u);
    EXPECT_NE(machine_->GetState(), 2) << "still connected";
}

// ---- the lost link ------------------------------------------------------------------------------

// The link turns bad between the window's check and the worker's poll, which reads it bad. The
// window stops its polls while the link is bad; once the module answers again its polls go on,
// and the reading with them.
TEST_F(MachineIoBench, APollThatReadTheLinkBadDoesNotStopTheWindowsPollsForGood)
{
    Add({0x101});
    OpenList();
    ASSERT_TRUE(Ready());
    TalvDriver& driver = *bench_->driver;
    ModuleInfo& link = *driver.Core().LookUp(0x101);
    // The driver's time to the no-acknowledge expiry due, once it has acted.
    const auto nextExpiry = [&] {
        const int nack = link.Snapshot().nack;
        std::int64_t due = 0;
        if (!Await([&] {
                due = link.TimerDeadline(LinkTimer::kNoAck);
                return due > driverClock_.Now();
            }))
            return false;
        driverClock_.Set(due);
        return Await([&] { return link.Snapshot().nack != nack; });
    };
    // Answering again whatever happens: the machine's shutdown waits for its last keep-alive.
    const std::unique_ptr<emu::EmulatedModule, void (*)(emu::EmulatedModule*)> silent(
        &Module(0), [](emu::EmulatedModule* m) { m->SetSilent(false); });
    Settle(); // no answer still on its way
    Module(0).SetSilent(true);
    driverClock_.Advance(50000);
    machine_->PollIdle(); // its keep-alive goes unanswered
    ASSERT_GT(link.Snapshot().used, 0);
    while (link.Snapshot().nack < NetworkBuffer::kNackBad)
        ASSERT_TRUE(nextExpiry());
    ASSERT_FALSE(machine_->IsConnectionBad());
    machine_->beforePoll = [&] { ASSERT_TRUE(nextExpiry()); };
    machine_->PollIdle();
    machine_->beforePoll = nullptr;
    ASSERT_TRUE(driver.IsConnectionBad(0x101));
    ASSERT_TRUE(machine_->IsConnectionBad());

    // The next repeat is answered.
    Module(0).SetSilent(false);
    ASSERT_TRUE(nextExpiry());
    ASSERT_TRUE(Await([&] { return !driver.IsConnectionBad(0x101); }));
    machine_->PollIdle();
    EXPECT_FALSE(machine_->IsConnectionBad()) << "the window's polls stand still";
}

// A module gone quiet while idle (a cable pulled): the window's idle polls fill the send window
// with their keep-alives within eight polls. An output a later poll switches never makes the poll
// (and the window, which waits for it) wait for room: it is owed, and goes out once the module
// answers again, in order.
class QuietModuleBench : public MachineIoBench {
protected:
    void TearDown() override
    {
        if (link_ && machine_)
            Answer(); // the machine's shutdown waits for its last keep-alive
        clock_.settle = nullptr;
        ParaFile none(ParaFile::kUpdate);
        GetLogicArray().Load(none);
        MachineIoBench::TearDown();
    }
    // The module stops answering; idle polls 50 ms apart until eight packets are unanswered
    // (400 ms into the silence: the link is bad after some 1.8 s).
    void Quiet(std::size_t module, std::uint32_t id)
    {
        quiet_ = module;
        link_ = bench_->driver->Core().LookUp(id);
        ASSERT_NE(link_, nullptr);
        Settle();
        Module(module).SetSilent(true);
        while (link_->Snapshot().used < NetworkBuffer::kWindow)
            ASSERT_TRUE(PollReturns()) << link_->Snapshot().used << " packets unanswered";
    }
    // One idle poll 50 ms after the last. False when it waits in the driver: an answer of the
    // module lets it go then.
    bool PollReturns()
    {
        driverClock_.Advance(50000);
        auto poll = std::async(std::launch::async, [&] { machine_->PollIdle(); });
        EXPECT_TRUE(Await([&] {
            return poll.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
                   link_->Snapshot().waiting > 0;
        }));
        if (poll.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            return true;
        Answer();
        poll.get();
        return false;
    }
    // The module answers the next repeat again, and every packet is acknowledged.
    void Answer()
    {
        Module(quiet_).SetSilent(false);
        std::int64_t due = 0;
        ASSERT_TRUE(Await([&] {
            due = link_->TimerDeadline(LinkTimer::kNoAck);
            return link_->Snapshot().used == 0 || due > driverClock_.Now();
        }));
        if (link_->Snapshot().used > 0)
            driverClock_.Set(due);
        ASSERT_TRUE(Await([&] { return link_->Snapshot().used == 0; }));
    }
    // The data of the records of this code the modules received from `from` on.
    std::vector<std::vector<std::uint8_t>> RecordsSince(std::size_t from, std::uint8_t code)
    {
        std::vector<std::vector<std::uint8_t>> found;
        const auto records = bench_->emulator->Records();
        for (std::size_t i = from; i < records.size(); ++i)
            if (records[i].size() >= 2 && records[i][0] == code)
                found.emplace_back(records[i].begin() + 2, records[i].end());
        return found;
    }

    ModuleInfo* link_ = nullptr;
    std::size_t quiet_ = 0;
    // Seen at a sleep of the machine while the module answered: the brake (bit 1) engaged and the
    // drives (bit 2) still enabled.
    std::atomic<bool> brakeBeforeDrives_{false};
};

TEST_F(QuietModuleBench, AnIdlePollNeverWaitsForRoomAndItsOutputsGoOutLaterInOrder)
{
    using Records = std::vector<std::vector<std::uint8_t>>;
    // The records of output bit `bit` (immediate, code 17) from the silence on.
    std::size_t since = 0;
    const auto bitRecords = [&](std::uint8_t bit) {
        Records found;
        for (const auto& r : RecordsSince(since, 17))
            if (r.size() == 2 && r[0] == bit)
                found.push_back(r);
        return found;
    };
    struct Case {
        const char* what;
        std::vector<EmulatedSpec> modules; // the first is the primary one
        std::function<void(IoMapping&)> map;
        std::function<void()> prepare; // before the silence
        std::function<void()> start;   // once the window is full
        int polls;                     // while the module is quiet
        // Once the module answered again and the window polled on.
        std::function<void()> check;
        std::size_t quiet = 0; // the module that goes quiet
    };
    const Case cases[] = {
        {"a lubrication pulse, on at one poll and off at the next (CncBrik pin 16 is bit 2)",
         {{0x101}},
         [](IoMapping& m) { ASSERT_TRUE(m.AddOutputSignal(19, 16, "lubrication")); },
         nullptr,
         [&] { machine_->StartLubePulse(); },
         3,
         [&] {
             EXPECT_EQ(bitRecords(2), (Records{{2, 1}, {2, 0}}));
             EXPECT_EQ(Module(0).OutputBits() & 4u, 0u);
         }},
        {"a timed output of the logic array, on from its third pass (pin 17 is bit 3)",
         {{0x101}},
         [](IoMapping& m) { ASSERT_TRUE(m.AddOutputSignal(150, 17, "timed")); },
         nullptr,
         [] {
             ParaFile file(ParaFile::kUpdate);
             file.AddLine("DEL,#O150,!,2");
             GetLogicArray().Load(file);
         },
         4,
         [&] {
             const Records written = bitRecords(3);
             ASSERT_FALSE(written.empty());
             EXPECT_EQ(written.front(), (std::vector<std::uint8_t>{3, 1}));
             EXPECT_EQ(Module(0).OutputBits() & 8u, 8u);
         }},
        {"the current lowered five polls after a move, in the stream (pin 14 is bit 1)",
         {{0x101}},
         [](IoMapping& m) { ASSERT_TRUE(m.AddOutputSignal(safety_signal::kOutCurrentLow, 14, "")); },
         [&] { machine_->SetOutput(safety_signal::kOutCurrentLow, false, false); },
         [&] { machine_->EndMotion(); },
         RealMachine::kCurrentLowTicks + 1,
         [&] {
             const Records stream = RecordsSince(since, 24);
             ASSERT_EQ(stream.size(), 1u);
             EXPECT_EQ((Records{{stream[0][2], stream[0][3]}}), (Records{{1, 1}})) << "bit 1 on";
             EXPECT_EQ(stream[0][0] | stream[0][1] << 8, machine_->RefNum()) << "its reference number";
             EXPECT_EQ(Module(0).OutputEnable(1), std::optional<std::uint8_t>(1));
         }},
        {"the current lowered on a second module: at once, the machine stands (its pin 54 is bit 1)",
         {{0x101}, {0x102}},
         [](IoMapping& m) { ASSERT_TRUE(m.AddOutputSignal(safety_signal::kOutCurrentLow, 40 + 14, "")); },
         [&] { machine_->SetOutput(safety_signal::kOutCurrentLow, false, false); },
         [&] { machine_->EndMotion(); },
         RealMachine::kCurrentLowTicks + 1,
         [&] { EXPECT_EQ(Module(1).OutputEnable(1), std::optional<std::uint8_t>(1)); }},
        {"the servos off at the end of the motion: the drives let go a brake delay after the brake",
         {{0x101}},
         [&](IoMapping& m) {
             ASSERT_TRUE(m.AddOutputSignal(safety_signal::kOutBrake, 14, "brake"));
             ASSERT_TRUE(m.AddOutputSignal(safety_signal::kOutServoEnable, 16, "enable"));
             m.UnassignInput(safety_signal::kInServoReady + 2);
             ASSERT_TRUE(m.AssignInputPin(safety_signal::kInServoReady + 2, ModulePinRef(10), false, "Z ready"));
             GetMachineSettings().BrakeDelay = 0.2;
             // The machine's sleeps: the brake delay's is the one that sees the module as it is
             // while the drives wait for the brake.
             clock_.settle = [this] {
                 if (Module(0).Silent())
                     return;
                 Settle();
                 if (Module(0).OutputEnable(1) == std::optional<std::uint8_t>(0) &&
                     Module(0).OutputEnable(2) == std::optional<std::uint8_t>(1))
                     brakeBeforeDrives_ = true;
             };
         },
         [&] {
             Module(0).SetInputs(1); // Z ready: the safety logic releases the brake
             machine_->SetOutput(safety_signal::kOutServoEnable, true, false);
             machine_->SafetyLogic().SetDoorState(SafetyPlc::kDoorReady);
             machine_->PollIdle();
         },
         [&] {
             machine_->EndMotion();
             for (int i = 1; i < RealMachine::kServosOffTicks - 1; ++i)
                 machine_->EndMotionTick();
         },
         4,
         [&] {
             EXPECT_TRUE(brakeBeforeDrives_.load());
             EXPECT_EQ(Module(0).OutputEnable(1), std::optional<std::uint8_t>(0)) << "the brake engaged";
             EXPECT_EQ(Module(0).OutputEnable(2), std::optional<std::uint8_t>(0)) << "the drives let go";
             EXPECT_EQ(machine_->Safety().DoorState(), SafetyPlc::kDoorLocked);
         }},
        {"the handwheel module gone quiet: its keep-alive at every poll, then its display text",
         {{0x101}, {0x102, "NetRask4 Drevant"}},
         [](IoMapping&) { GetMachineSettings().HandwheelSource = 1; }, // from the module
         nullptr,
         [&] { machine_->SetHandwheelText("Z"); },
         4,
         [&] {
             EXPECT_TRUE(Await([&] {
                 machine_->PollIdle();
                 Settle();
                 return !RecordsSince(since, 27).empty();
             }));
             EXPECT_EQ(RecordsSince(since, 27).size(), 1u);
         },
         1},
        {"the lubrication on a Modbus register bit, written by the module's Modbus line",
         {{0x101, kNetWix2Name, "Sw V1.42"}},
         [](IoMapping& m) {
             ASSERT_TRUE(m.AssignOutputPin(19, ModbusRef(1, 0x20, 3), "lubrication"));
             GetMachineSettings().LubePulsSecs = 2;
         },
         nullptr,
         [&] { machine_->StartLubePulse(); },
         4,
         [&] {
             EXPECT_TRUE(Await([&] {
                 machine_->PollIdle();
                 Settle();
                 return Module(0).ModbusRegister(1, 0x20) == 8;
             }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link_ = nullptr;
        Fresh();
        clock_.settle = nullptr;
        brakeBeforeDrives_ = false;
        for (const EmulatedSpec& spec : c.modules)
            Add(spec);
        Module(0).AddModbusDevice(1);
        GetModbus().AddRegister(1, "drive", 0x20, "control", 0, true, false);
        OpenList();
        c.map(GetIoMapping());
        ASSERT_TRUE(Ready());
        if (c.prepare)
            c.prepare();
        RunStream();
        Quiet(c.quiet, c.modules[c.quiet].id);
        since = bench_->emulator->Records().size();
        const int waits = machine_->waits.load();
        c.start();
        int waited = 0; // the poll that waited for room
        for (int i = 1; i <= c.polls && waited == 0; ++i)
            waited = PollReturns() ? 0 : i;
        EXPECT_EQ(waited, 0) << "an idle poll waited for room in the window";
        EXPECT_EQ(machine_->waits.load(), waits) << "an idle poll waited for the machine to stand";
        if (waited == 0) {
            EXPECT_EQ(link_->Snapshot().used, NetworkBuffer::kWindow) << "the module stayed quiet";
            EXPECT_FALSE(machine_->IsConnectionBad());
        }

        Answer();
        machine_->PollIdle();
        Settle();
        c.check();
        EXPECT_NE(machine_->GetState(), 2) << "still connected";
        ParaFile none(ParaFile::kUpdate);
        GetLogicArray().Load(none);
    }
}

// A stop's switch-off of every output comes after an output the idle poll owes: the owed write
// never switches on again what the switch-off switched off.
TEST_F(QuietModuleBench, AnOwedOutputNeverOutlivesASwitchOffOfEveryOutput)
{
    Fresh();
    Add({0x101});
    OpenList();
    ASSERT_TRUE(GetIoMapping().AddOutputSignal(150, 17, "timed")); // bit 3
    ASSERT_TRUE(Ready());
    RunStream();
    Quiet(0, 0x101);
    {
        ParaFile file(ParaFile::kUpdate);
        file.AddLine("DEL,#O150,!,2");
        GetLogicArray().Load(file);
    }
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(PollReturns()) << "poll " << i;
    ParaFile none(ParaFile::kUpdate);
    GetLogicArray().Load(none);
    // The window's switch-off waits for room until the module answers.
    std::thread window([] { GetIoMapping().AllOutputsOff(false); });
    Answer();
    window.join();
    machine_->PollIdle();
    Settle();
    machine_->PollIdle();
    Settle();
    EXPECT_EQ(Module(0).OutputBits() & 8u, 0u) << "the owed output came on after the switch-off";
}

TEST_F(MachineIoBench, ALostLinkIsReportedOnceAndClosesTheModule)
{
    Add({0x101});
    OpenList();
    ASSERT_TRUE(GetIoMapping().AddOutputSignal(151, 17, ""));
    ASSERT_TRUE(Ready());
    // The module goes away under the machine: the next write fails.
    ASSERT_TRUE(bench_->driver->CloseModule(0x101));
    machine_->SetOutput(151, true, true);
    EXPECT_EQ(CountMessages(ErrorText(Error_t(kErrNetwork))), 1);
    EXPECT_EQ(machine_->GetState(), 2);
    machine_->SetOutput(151, false, true);
    machine_->ForceClose();
    EXPECT_EQ(CountMessages(ErrorText(Error_t(kErrNetwork))), 1) << "once";

    // Open again, then closed by force.
    ASSERT_TRUE(machine_->InitInOut());
    EXPECT_NE(machine_->GetState(), 2);
    machine_->ForceClose();
    EXPECT_EQ(CountMessages(ErrorText(Error_t(kErrNetwork))), 2);
    EXPECT_EQ(machine_->GetState(), 2);
    EXPECT_FALSE(machine_->IsConnectionBad());
    EXPECT_TRUE(bench_->emulator->WaitFor([&] { return !Module(0).LinkOpen(); }));
}

// A module that stops answering: the poll's reading of the driver says so while the driver still
// tries, and no longer once it answers again; given up, the link is reported once and the reading
// is gone with the module.
TEST_F(MachineIoBench, TheConnectionIsBadWhileTheDriverStillTries)
{
    Add({0x101});
    OpenList();
    ASSERT_TRUE(Ready());
    // The driver's time runs on its own; the window polls now and then, leaving the driver's
    // send window room.
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        while (!done) {
            driverClock_.Advance(5000);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const auto pollLater = [&] {
        const std::int64_t next = driverClock_.Now() + 250000;
        while (driverClock_.Now() < next)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        machine_->PollIdle();
    };
    // The window's polls until their reading is `bad`, which must come before the link is given
    // up (some 1.8 s into a silence, against some 11 s).
    const auto pollUntil = [&](bool bad) {
        EXPECT_TRUE(Await([&] {
            pollLater();
            return machine_->IsConnectionBad() == bad || machine_->GetState() == 2;
        }));
        return machine_->IsConnectionBad() == bad;
    };
    const std::string network = ErrorText(Error_t(kErrNetwork));

    Module(0).SetSilent(true);
    EXPECT_TRUE(pollUntil(true));
    Module(0).SetSilent(false);
    EXPECT_TRUE(pollUntil(false)) << "good again";
    EXPECT_EQ(CountMessages(network), 0);
    EXPECT_NE(machine_->GetState(), 2);

    Module(0).SetSilent(true);
    EXPECT_TRUE(pollUntil(true));
    // The poll now waits in the driver until the link is given up.
    EXPECT_TRUE(Await([&] {
        pollLater();
        return machine_->GetState() == 2;
    }));
    done = true;
    ticker.join();
    EXPECT_EQ(CountMessages(network), 1);
    EXPECT_FALSE(machine_->IsConnectionBad());
    machine_->ForceClose();
    EXPECT_EQ(CountMessages(network), 1) << "once";
}

// The worker's poll finds the link failed just as the window forces it closed: one of them reports
// it and closes the module, whichever comes first.
class LinkRaceMachine : public BenchMachine {
public:
    using BenchMachine::BenchMachine;
    bool PollModule(bool keepAlive, ModulePoll& poll) override
    {
        if (!race)
            return RealMachine::PollModule(keepAlive, poll);
        inPoll = true;
        while (!LinkFailed()) {
        }
        CheckConnection();
        return false;
    }
    std::atomic<bool> race{false};
    std::atomic<bool> inPoll{false};
};

TEST_F(MachineIoBench, ALostLinkFoundByTheWorkerAndForcedClosedIsActedOnOnce)
{
    Add({0x101});
    OpenList();
    auto owned = std::make_unique<LinkRaceMachine>(parser_, clock_);
    LinkRaceMachine& m = *owned;
    machine_ = std::move(owned);
    m.SetMachineState(&view_);
    ASSERT_TRUE(m.Init());
    const DriverStatistics& stats = bench_->driver->Core().Stats();
    const std::string network = ErrorText(Error_t(kErrNetwork));
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        m.race = false;
        m.inPoll = false;
        ASSERT_TRUE(m.InitInOut());
        const std::uint32_t closed = StatRead(stats.modulesClosed);
        m.race = true;
        std::thread poller([&] { m.PollIdle(); });
        EXPECT_TRUE(Await([&] { return m.inPoll.load(); }));
        m.ForceClose();
        poller.join();
        EXPECT_EQ(CountMessages(network), round);
        EXPECT_EQ(StatRead(stats.modulesClosed), closed + 1);
        EXPECT_EQ(m.GetState(), 2);
    }
}

} // namespace
} // namespace talvex::test
