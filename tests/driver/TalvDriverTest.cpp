// The driver interface against emulated modules on the in-process wire: scans, the registry,
// open and close, records and replies, error records and the link lost under a waiting call.
// Driver and modules share a clock the test moves, so the module's motion is exact.
#include "DriverBench.h"
#include "LinkBench.h"
#include "TraceCapture.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kId = 0x101;

int RescomsTo(emu::ModuleEmulator& emulator, const MacBytes& destination)
{
    int n = 0;
    for (const emu::HostFrame& f : emulator.Frames())
        n += static_cast<uint16_t>(f.header.llpLen) == kRescomLength && f.header.destination == destination;
    return n;
}

// The sn of the first host packet to the module that carries a record of this code.
int PacketWith(emu::ModuleEmulator& emulator, uint8_t code)
{
    for (const emu::HostFrame& f : emulator.Frames()) {
        if (f.header.llpLen <= 0)
            continue;
        for (size_t at = kLinkHeaderSize; at + 2 <= f.bytes.size(); at += 2 + f.bytes[at + 1]) {
            if (f.bytes[at] == code)
                return f.header.sn;
        }
    }
    return -1;
}

class DriverTest : public ::testing::Test {
protected:
    void Open(bool noNop = false) { ASSERT_EQ(bench.ScanAndOpen(noNop), kId); }
    ModuleInfo& Info() { return *driver.Core().LookUp(kId); }
    DriverErrorRecord Error(uint32_t id)
    {
        DriverErrorRecord record;
        driver.GetError(id, &record);
        return record;
    }
    // Moves the clock through the link's silent expiries until it is lost.
    void LoseLink()
    {
        ModuleInfo& m = Info();
        for (int i = 0; i < 60 && m.GetState() != STAT_BROKEN; ++i) {
            int64_t due = 0;
            ASSERT_TRUE(LinkBench::Eventually([&] {
                due = m.TimerDeadline(LinkTimer::kNoAck);
                return due > clock.Now() || m.GetState() == STAT_BROKEN;
            }));
            if (m.GetState() != STAT_BROKEN)
                clock.Set(due);
        }
        ASSERT_EQ(m.GetState(), STAT_BROKEN);
    }

    ManualClock clock;
    DriverBench bench{clock};
    TalvDriver& driver = *bench.driver;
    emu::ModuleEmulator& emulator = *bench.emulator;
    emu::EmulatedModule& module = bench.Module();
};

TEST(DriverScanTest, EmptyScanTakesThreeCycles)
{
    ManualClock clock;
    DriverBench bench(clock, 0, 20000);
    EXPECT_EQ(bench.driver->SearchFreeModule(), 0u);
    // The last cycle's frame may still be on its way to the emulator on a loaded machine.
    bench.emulator->WaitFor([&] { return RescomsTo(*bench.emulator, kBroadcastMac) >= 3; });
    EXPECT_EQ(RescomsTo(*bench.emulator, kBroadcastMac), 3);
    DriverErrorRecord record;
    EXPECT_FALSE(bench.driver->GetError(0, &record));
    EXPECT_EQ(record.code, 0);
}

TEST(DriverScanTest, BroadcastRegistersEveryModuleFree)
{
    ManualClock clock;
    DriverBench bench(clock, 2);
    TraceCapture trace(2);
    TalvDriver& driver = *bench.driver;
    EXPECT_EQ(driver.SearchFreeModule(), 0x101u);
    EXPECT_EQ(driver.NextFreeModule(0x101), 0x102u);
    EXPECT_EQ(driver.NextFreeModule(0x102), 0u);
    EXPECT_GE(RescomsTo(*bench.emulator, kBroadcastMac), 3);
    EXPECT_TRUE(trace.Contains("New Module registered: 02:00:02:01:00:00 "));
    // The registering ENDCOM closed the modules' links.
    EXPECT_TRUE(bench.emulator->WaitFor([&] { return !bench.Module(0).LinkOpen() && !bench.Module(1).LinkOpen(); }));

    ModuleInfoRecord info;
    ASSERT_TRUE(driver.GetModuleInfo(0x102, &info));
    EXPECT_EQ(info.id, 0x102u);
    EXPECT_STREQ(info.name, "CncBrik Fennick-Electronics");
    EXPECT_STREQ(info.hwVersion, "Hw V1.00");
    EXPECT_STREQ(info.swVersion, "Sw V1.35");
    EXPECT_EQ(info.mac, emu::EmulatorMac(0x102));
    EXPECT_EQ(info.state, STAT_FREE);
    EXPECT_EQ(info.bufferSize, 512u);
    EXPECT_STREQ(info.adapterName, "mem0");

    // An unknown id: error 1 and the record's id cleared.
    info.id = 77;
    EXPECT_FALSE(driver.GetModuleInfo(0x999, &info));
    EXPECT_EQ(info.id, 0u);
    DriverErrorRecord error;
    ASSERT_TRUE(driver.GetError(0, &error));
    EXPECT_EQ(error.code, 1);
    EXPECT_STREQ(error.text, "module not found");
}

struct GreetingCase {
    bool noNop;
    int firstCommand;
};

class DriverGreetingTest : public DriverTest, public ::testing::WithParamInterface<GreetingCase> {};

TEST_P(DriverGreetingTest, FirstCommandFollowsTheGreeting)
{
    Open(GetParam().noNop);
    EXPECT_EQ(driver.Core().LookUp(kId)->GetState(), STAT_CONNECTED);
    ASSERT_TRUE(driver.ResetPosition(kId, 2, 1234));
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    EXPECT_EQ(PacketWith(emulator, kCmdSetCounter), GetParam().firstCommand);
    EXPECT_EQ(module.AxisCount(2), 1234);
}

INSTANTIATE_TEST_SUITE_P(Driver, DriverGreetingTest,
                         ::testing::Values(GreetingCase{false, 2}, GreetingCase{true, 1}),
                         [](const auto& info) { return info.param.noNop ? "WithoutNop" : "WithNop"; });

TEST_F(DriverTest, OpenModuleOnAConnectedModuleScansNothing)
{
    Open();
    const int rescoms = RescomsTo(emulator, module.Identity().mac);
    EXPECT_FALSE(driver.OpenModule(kId, false));
    EXPECT_EQ(Error(kId).code, 2);
    EXPECT_EQ(RescomsTo(emulator, module.Identity().mac), rescoms);
    // Closed, it is free again and opens anew.
    ASSERT_TRUE(driver.CloseModule(kId));
    EXPECT_TRUE(emulator.WaitFor([&] { return !module.LinkOpen(); }));
    EXPECT_FALSE(driver.CloseModule(kId));
    EXPECT_EQ(Error(kId).code, 2);
    EXPECT_TRUE(driver.OpenModule(kId, false));
}

// Found by a scan, then no answer to the open's RESCOMs (switched off, or its answers lost):
// the module stays free, keeps no link on either side, and the reason waits in its record.
TEST_F(DriverTest, OpenWithoutAnAnswerLeavesTheModuleFree)
{
    const std::pair<const char*, std::function<void(bool)>> faults[] = {
        {"switched off", [&](bool on) { module.SetSilent(on); }},
        {"answers lost", [&](bool on) { emulator.SetAnswering(!on); }},
    };
    for (const auto& [what, fault] : faults) {
        SCOPED_TRACE(what);
        ASSERT_EQ(driver.SearchFreeModule(), kId);
        ASSERT_TRUE(emulator.WaitFor([&] { return !module.LinkOpen(); })); // the scan's ENDCOM
        fault(true);
        EXPECT_FALSE(driver.OpenModule(kId, false));
        const DriverErrorRecord error = Error(kId);
        EXPECT_EQ(error.code, 4);
        EXPECT_STREQ(error.text, "no answer when opening the module");
        EXPECT_EQ(Info().GetState(), STAT_FREE);
        EXPECT_FALSE(Info().HoldsAdapter());
        EXPECT_EQ(driver.Core().Adapter(0).Users(), 0);
        EXPECT_TRUE(emulator.WaitFor([&] { return !module.LinkOpen(); }));
        fault(false);
        EXPECT_TRUE(driver.OpenModule(kId, false));
        ASSERT_TRUE(driver.CloseModule(kId));
    }
}

// A board with a copied address next to the module: both answer every RESCOM. The address is
// refused with both identifications named, neither keeps a link, and once the second board is
// gone the module opens again.
TEST_F(DriverTest, AnAddressTwoModulesAnswerWithIsRefused)
{
    struct Case {
        const char* what;
        const char* name;
        const char* answers;
    };
    const Case cases[] = {
        {"another module", "NetWix2 Drevant",
         "two modules answer with this address (CncBrik Fennick-Electronics Hw V1.00 Sw V1.35 and "
         "NetWix2 Drevant Hw V1.00 Sw V1.35)"},
        // Found at first (one doubled answer may be the wire's), refused by the open's scan.
        {"an identical one", "CncBrik Fennick-Electronics",
         "two modules answer with this address (both CncBrik Fennick-Electronics Hw V1.00 Sw V1.35)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        DriverBench bench(clock);
        emu::ModuleIdentity identity;
        identity.name = c.name;
        identity.mac = bench.Module().Identity().mac;
        emu::EmulatedModule& twin = bench.emulator->AddModuleSharingAddress(identity);
        TalvDriver& driver = *bench.driver;
        TraceCapture trace;

        ASSERT_EQ(driver.SearchModule(identity.mac), kId);
        EXPECT_FALSE(driver.OpenModule(kId, false));
        DriverErrorRecord error;
        ASSERT_TRUE(driver.GetError(kId, &error));
        EXPECT_EQ(error.code, 5);
        EXPECT_STREQ(error.text, c.answers);
        EXPECT_TRUE(trace.Contains("Two modules answer with the address 02:00:01:01:00:00"));
        ModuleInfoRecord info;
        ASSERT_TRUE(driver.GetModuleInfo(kId, &info));
        EXPECT_EQ(info.state, STAT_DOWN);
        EXPECT_EQ(driver.Core().Adapter(0).Users(), 0);
        EXPECT_TRUE(bench.emulator->WaitFor([&] { return !bench.Module().LinkOpen() && !twin.LinkOpen(); }));
        // Asked again, it is refused again.
        EXPECT_EQ(driver.SearchModule(identity.mac), kId);
        EXPECT_FALSE(driver.OpenModule(kId, false));
        EXPECT_TRUE(driver.GetError(kId, &error));
        EXPECT_EQ(error.code, 5);

        twin.SetSilent(true);
        ASSERT_EQ(driver.SearchModule(identity.mac), kId);
        EXPECT_TRUE(driver.OpenModule(kId, false));
        EXPECT_TRUE(driver.KeepAlive(kId, true));
    }
}

TEST_F(DriverTest, SearchModuleMissScansOnce)
{
    const MacBytes stranger = emu::EmulatorMac(0x7777);
    // An empty registry: three cycles.
    EXPECT_EQ(driver.SearchModule(stranger), 0u);
    EXPECT_EQ(RescomsTo(emulator, stranger), 3);
    // A known module is found without a scan, and ends the next miss after one cycle.
    EXPECT_EQ(driver.SearchModule(module.Identity().mac), kId);
    EXPECT_EQ(RescomsTo(emulator, module.Identity().mac), 1);
    EXPECT_EQ(driver.SearchModule(module.Identity().mac), kId);
    EXPECT_EQ(RescomsTo(emulator, module.Identity().mac), 1);
    EXPECT_EQ(driver.SearchModule(stranger), 0u);
    EXPECT_EQ(RescomsTo(emulator, stranger), 4);
}

TEST_F(DriverTest, FreeModuleSilentForThirtySecondsIsForgotten)
{
    Open();
    ASSERT_TRUE(driver.CloseModule(kId));
    module.SetSilent(true);
    clock.Advance(29000000);
    EXPECT_EQ(driver.SearchFreeModule(), kId);
    clock.Advance(2000000);
    EXPECT_EQ(driver.SearchFreeModule(), 0u);
    ModuleInfoRecord info;
    EXPECT_FALSE(driver.GetModuleInfo(kId, &info));
    EXPECT_EQ(StatRead(driver.Core().Stats().modulesPurged), 1u);

    module.SetSilent(false);
    EXPECT_EQ(driver.SearchFreeModule(), kId);
    EXPECT_TRUE(driver.OpenModule(kId, false));
}

TEST_F(DriverTest, PositionsStreamAndComeBackAsAxisCounts)
{
    Open();
    ASSERT_TRUE(driver.SetAccParams(kId, 100, 50, 0.02, 200, 0.01));
    uint16_t ref = 0;
    int level = -1;
    for (int i = 1; i <= 100; ++i) {
        const int32_t values[3] = {i * 1000, -i, 30000 * i};
        ASSERT_TRUE(driver.NextPosition(kId, values, 3, &ref, &level)) << i;
    }
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    EXPECT_EQ(module.Gauge(), 100);
    ASSERT_TRUE(driver.GetStatus(kId, &level, nullptr));
    EXPECT_EQ(level, 100);
    EXPECT_EQ(module.LastRecord(kCmdAccParams), (Bytes{0x8F, 0x02, 16, 0, 8, 0, 0x1E, 0x05}));

    // 100 positions of 5 ms; the module's counts follow the low 16 bits across their wraps.
    clock.Advance(100 * 5000);
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    int32_t pos[6] = {};
    int16_t lastRef = 0;
    ASSERT_TRUE(driver.GetActPos(kId, pos, 3, &lastRef));
    EXPECT_EQ(pos[0], 100000);
    EXPECT_EQ(pos[1], -100);
    EXPECT_EQ(pos[2], 3000000);
    EXPECT_EQ(static_cast<uint16_t>(lastRef), ref);
    ASSERT_TRUE(driver.GetStatus(kId, &level, nullptr));
    EXPECT_EQ(level, 0);
}

TEST_F(DriverTest, ParametersAreWrittenAndReadBack)
{
    Open();
    const int32_t values[2] = {7, -8};
    ASSERT_TRUE(driver.WriteParams(kId, 4, values, 2));
    int32_t read[6] = {1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(driver.ReadParams(kId, 4, read, 3));
    EXPECT_EQ(read[0], 7);
    EXPECT_EQ(read[1], -8);
    EXPECT_EQ(read[2], 0);
    EXPECT_EQ(read[3], 1);
    EXPECT_EQ(module.Param(5), -8);
}

// The link is lost while the read waits: failure, and the old values stay where they were.
TEST_F(DriverTest, ParameterReadAfterALostLinkFails)
{
    Open();
    module.SetParam(2, 42);
    int32_t first[1] = {};
    ASSERT_TRUE(driver.ReadParams(kId, 2, first, 1));
    EXPECT_EQ(first[0], 42);

    module.SetSilent(true);
    int32_t second[1] = {-1};
    auto read = std::async(std::launch::async, [&] { return driver.ReadParams(kId, 2, second, 1); });
    LoseLink();
    ASSERT_EQ(read.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(read.get());
    EXPECT_EQ(second[0], -1);
    EXPECT_EQ(Error(kId).code, 2);
    EXPECT_FALSE(driver.ReadParams(kId, 2, second, 1));
}

TEST_F(DriverTest, ForcedKeepAliveAfterALostLinkFails)
{
    Open();
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    module.SetSilent(true);
    auto keepAlive = std::async(std::launch::async, [&] { return driver.KeepAlive(kId, true); });
    LoseLink();
    ASSERT_EQ(keepAlive.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(keepAlive.get());
    EXPECT_EQ(Error(kId).code, 2);
    // A lost module may still be asked for its status and closed.
    int level = -1;
    EXPECT_TRUE(driver.GetStatus(kId, &level, nullptr));
    EXPECT_TRUE(driver.CloseModule(kId));
    EXPECT_EQ(Info().GetState(), STAT_DOWN);
}

// The window's idle poll keeps a module alive every 50 ms, and the window waits for the poll.
// Once eight keep-alives went unanswered the link asks for an answer by itself: a keep-alive that
// may not wait is left out, rather than wait (and the window with it) until the link is bad
// (some 1.8 s) or lost.
TEST_F(DriverTest, AKeepAliveThatMayNotWaitIsLeftOutWhileTheWindowIsFull)
{
    Open();
    ModuleInfo& m = Info();
    module.SetSilent(true);
    int polls = 0;
    for (; polls < 40 && !driver.IsConnectionBad(kId); ++polls) {
        auto poll = std::async(std::launch::async, [&] { return driver.KeepAlive(kId, false, false); });
        ASSERT_TRUE(LinkBench::Eventually([&] {
            return poll.wait_for(0s) == std::future_status::ready || m.Snapshot().waiting > 0;
        }));
        if (m.Snapshot().waiting > 0) {
            ADD_FAILURE() << "poll " << polls << " waits with " << m.Snapshot().used << " packets unanswered";
            LoseLink();
            return;
        }
        EXPECT_TRUE(poll.get());
        clock.Advance(50000);
        // The repeat that fell due has gone out.
        ASSERT_TRUE(LinkBench::Eventually(
            [&] { return m.Snapshot().used == 0 || m.TimerDeadline(LinkTimer::kNoAck) > clock.Now(); }));
    }
    EXPECT_TRUE(driver.IsConnectionBad(kId));
    EXPECT_EQ(m.Snapshot().used, NetworkBuffer::kWindow);
    EXPECT_EQ(m.GetState(), STAT_CONNECTED);
}

// Nor do the outputs that poll switches: told not to wait, an output or a Modbus frame that finds
// eight packets unanswered is left out (and said to be), the call succeeding; a status read never
// waits to fetch a ready Modbus reply, and leaves it for a later read.
TEST_F(DriverTest, SendsThatMayNotWaitAreLeftOutWhileTheWindowIsFull)
{
    Open();
    ModuleInfo& m = Info();
    module.SetModbusRegister(1, 0x10, 0x1234);
    const uint8_t batch[] = {6, 5, 1, 3, 0, 0x10, 0, 1, 0, 0};
    ASSERT_TRUE(driver.ModbusSend(kId, batch, sizeof(batch)));
    ASSERT_TRUE(driver.KeepAlive(kId, true)); // the reply is ready, no status read it yet
    module.SetSilent(true);
    while (m.Snapshot().used < NetworkBuffer::kWindow)
        ASSERT_TRUE(m.SendNowUnlessFull(records::Nop().Bytes()));

    uint16_t ref = 0;
    int status = 0;
    const struct {
        const char* what;
        std::function<bool(bool* leftOut)> call;
        bool leftOut;
    } cases[] = {
        {"an output at once", [&](bool* leftOut) { return driver.UBufOutput(kId, 2, 1, leftOut); }, true},
        {"an output in the stream",
         [&](bool* leftOut) { return driver.SetOutputWithEnable(kId, 2, 1, &ref, true, leftOut); }, true},
        {"a Modbus frame", [&](bool* leftOut) { return driver.ModbusSend(kId, batch, sizeof(batch), leftOut); }, true},
        {"a status read with a Modbus reply ready", [&](bool*) { return driver.GetStatus(kId, nullptr, &status); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool leftOut = false;
        auto call = std::async(std::launch::async, [&] { return c.call(&leftOut); });
        ASSERT_TRUE(LinkBench::Eventually([&] {
            return call.wait_for(0s) == std::future_status::ready || m.Snapshot().waiting > 0;
        }));
        if (m.Snapshot().waiting > 0) {
            ADD_FAILURE() << "waits for room";
            LoseLink();
            return;
        }
        EXPECT_TRUE(call.get());
        EXPECT_EQ(leftOut, c.leftOut);
    }
    EXPECT_EQ(status & 0x10, 0x10);
    // At once, the velocity record would follow it: that pair is refused.
    bool leftOut = false;
    EXPECT_FALSE(driver.SetOutputWithEnable(kId, 2, 1, &ref, false, &leftOut));
    EXPECT_EQ(Error(kId).code, 3);
    EXPECT_EQ(m.Snapshot().used, NetworkBuffer::kWindow);
    EXPECT_EQ(m.Snapshot().waiting, 0);

    // Answered again: nothing left out went, and the next status read fetches the reply.
    module.SetSilent(false);
    int64_t due = 0;
    ASSERT_TRUE(LinkBench::Eventually([&] { return (due = m.TimerDeadline(LinkTimer::kNoAck)) > clock.Now(); }));
    clock.Set(due);
    ASSERT_TRUE(LinkBench::Eventually([&] { return m.Snapshot().used == 0; }));
    EXPECT_EQ(module.OutputBits() & 4u, 0u);
    EXPECT_EQ(module.OutputEnable(2), std::nullopt);
    ASSERT_TRUE(driver.GetStatus(kId, nullptr, &status));
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    uint8_t reply[254] = {};
    ASSERT_TRUE(driver.ModbusRecv(kId, reply, sizeof(reply)));
    EXPECT_EQ(Bytes(reply, reply + 7), (Bytes{0, 5, 1, 3, 2, 0x12, 0x34}));
    EXPECT_EQ(m.GetState(), STAT_CONNECTED);
}

TEST_F(DriverTest, ErrorRecordsHoldTheReasonUntilFetched)
{
    Open();
    const int32_t values[7] = {};
    EXPECT_FALSE(driver.NextPosition(kId, values, 7, nullptr, nullptr));
    DriverErrorRecord record;
    std::memset(static_cast<void*>(&record), 'x', sizeof(record));
    ASSERT_TRUE(driver.GetError(kId, &record, sizeof(record)));
    EXPECT_EQ(record.code, 3);
    EXPECT_STREQ(record.text, "range or parameter error");
    EXPECT_EQ(record.mac, emu::EmulatorMac(kId));
    EXPECT_EQ(record.time, static_cast<uint32_t>(clock.Now() / 1000000));
    EXPECT_FALSE(driver.GetError(kId, &record));
    EXPECT_EQ(record.code, 0);

    // A short copy: only the leading bytes, no text, and the code is cleared all the same.
    int32_t pos[6];
    EXPECT_FALSE(driver.GetActPos(kId, pos, 7, nullptr));
    std::memset(static_cast<void*>(&record), 'x', sizeof(record));
    ASSERT_TRUE(driver.GetError(kId, &record, 4));
    EXPECT_EQ(record.code, 3);
    EXPECT_EQ(record.text[0], 'x');
    EXPECT_FALSE(driver.GetError(0, &record));

    // An unknown id: error 1 in the driver's record.
    EXPECT_FALSE(driver.SendNop(0x4242));
    EXPECT_EQ(Error(0x4242).code, 1);
    EXPECT_FALSE(driver.GetError(0, nullptr));
}

// Answers of another protocol version or with wrong lengths, from the module's address: each
// is dropped and counted, and the link goes on as though they had not come.
TEST_F(DriverTest, FramesThatDoNotFitAreDroppedAndCounted)
{
    Open();
    module.SetParam(3, 77);
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    const LinkSnapshot before = Info().Snapshot();
    // A reply [hlpLen][cmd][data] under a header that acknowledges what the host sent last.
    auto answer = [&](int16_t llpLen, Bytes reply) {
        Bytes frame(kLinkHeaderSize, 0);
        FrameHeader h;
        h.destination = kDriverHostMac;
        h.source = module.Identity().mac;
        h.llpLen = llpLen;
        h.sn = static_cast<uint16_t>(before.lastRecvSn + 1);
        h.an = static_cast<uint8_t>(before.lastSentSn);
        h.ab = 0xFF;
        h.Write(frame);
        frame.insert(frame.end(), reply.begin(), reply.end());
        return frame;
    };
    auto padded = [](Bytes frame) {
        frame.resize(60); // as a real wire pads it
        return frame;
    };
    Bytes status(10, 0);
    status[0] = 8;
    const std::vector<std::pair<const char*, Bytes>> frames = {
        {"llpLen counting the header too",
         answer(static_cast<int16_t>(kLinkHeaderSize + status.size()), status)},
        {"no reply at all", padded(answer(0, {}))},
        {"RESCOM from the module", padded(answer(static_cast<int16_t>(kRescomLength), {}))},
        {"reply longer than llpLen", answer(10, {40, 0, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"status too short", answer(6, {4, 0, 1, 2, 3, 4})},
    };
    for (const auto& [what, frame] : frames)
        emulator.SendFrame(frame);
    EXPECT_TRUE(LinkBench::Eventually([&] { return Info().MalformedFrames() == frames.size(); }))
        << Info().MalformedFrames();
    EXPECT_EQ(Info().GetState(), STAT_CONNECTED);
    EXPECT_EQ(Info().Snapshot().lastRecvSn, before.lastRecvSn);

    // The module's own answers still count: commands run, parameters come back.
    ASSERT_TRUE(driver.ResetPosition(kId, 1, -5));
    int32_t param[1] = {};
    ASSERT_TRUE(driver.ReadParams(kId, 3, param, 1));
    EXPECT_EQ(param[0], 77);
    int32_t pos[2] = {};
    ASSERT_TRUE(driver.GetActPos(kId, pos, 2, nullptr));
    EXPECT_EQ(pos[1], -5);
    EXPECT_FALSE(driver.IsConnectionBad(kId));
    EXPECT_EQ(Info().MalformedFrames(), frames.size());
    EXPECT_EQ(emulator.Malformed(), 0u);
}

TEST_F(DriverTest, RangesOfTheOperations)
{
    Open();
    ASSERT_TRUE(driver.SetAccParams(kId, 100, 50, 0, 0, 0));
    EXPECT_FALSE(driver.SetAccParams(kId, 0, 50, 0, 0, 0));
    EXPECT_TRUE(driver.SetVelocity(kId, 50 * 1.0000076));
    EXPECT_EQ(driver.VelocityToRaw(kId, 50), 0xFFFF);
    EXPECT_EQ(driver.VelocityToRaw(kId, 25), 32767);
    EXPECT_EQ(driver.VelocityToRaw(kId, -1), 0);
    EXPECT_FALSE(driver.SetVelocity(kId, 50.001));
    EXPECT_EQ(driver.VelocityToRaw(kId, 50.001), 0xFFFF);
    EXPECT_FALSE(driver.ResetPosition(kId, 6, 0));
    EXPECT_FALSE(driver.SetThc(kId, true, 0, 1, 5, 5, 10, 10, 60, 100, 0, false));
    EXPECT_FALSE(driver.WriteDisplay(kId, 0, "x", 61));
    EXPECT_FALSE(driver.ModbusSend(kId, nullptr, 5));
    EXPECT_FALSE(driver.GetStatus(kId, nullptr, nullptr));
    EXPECT_EQ(Error(kId).code, 3);

    // Nothing to map: nothing sent.
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    const size_t records = emulator.RecordCount();
    const uint8_t pairs[2] = {1, 2};
    EXPECT_TRUE(driver.SendMapping(kId, pairs, 0));
    EXPECT_FALSE(driver.SendMapping(kId, nullptr, 0));
    // A frame came just now: no keep-alive NOP.
    EXPECT_TRUE(driver.KeepAlive(kId, false));
    clock.Advance(5000);
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    EXPECT_EQ(emulator.RecordCount(), records + 1); // the forced NOP only
}

TEST_F(DriverTest, OutputsAtOnceAreFollowedByVelocityZero)
{
    Open();
    uint16_t ref = 0;
    ASSERT_TRUE(driver.SetOutputs(kId, 0x0F0F, &ref, false));
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    const auto records = emulator.Records();
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[records.size() - 3],
              (Bytes{9, 4, static_cast<uint8_t>(ref), static_cast<uint8_t>(ref >> 8), 0x0F, 0x0F}));
    EXPECT_EQ(records[records.size() - 2], (Bytes{4, 2, 0, 0}));
    EXPECT_EQ(module.Outputs(), 0x0F0F);

    ASSERT_TRUE(driver.SetPwm(kId, 50, &ref, true, 0.5));
    ASSERT_TRUE(driver.SetOutputWithEnable(kId, 3, 1, &ref, true));
    ASSERT_TRUE(driver.UBufOutput(kId, 5, 1));
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    EXPECT_EQ(module.PwmDuty(), 32767);
    EXPECT_EQ(module.OutputEnable(3), std::optional<uint8_t>(1));
    EXPECT_EQ(module.OutputBits(), 1u << 5);
    EXPECT_EQ(module.LastRef(), static_cast<int16_t>(ref));
}

TEST_F(DriverTest, InputsAndStopConditionFromTheModule)
{
    Open();
    ASSERT_TRUE(driver.SetStopCondition(kId, 0x000001, 0x000001, 0));
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    EXPECT_EQ(module.Masks().select, 1u);
    module.SetInputs(0x000103);
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    uint32_t inputs = 0;
    ASSERT_TRUE(driver.GetInputs(kId, &inputs));
    EXPECT_EQ(inputs, 0x000103u);
    int status = 0;
    ASSERT_TRUE(driver.GetStatus(kId, nullptr, &status));
    EXPECT_EQ(status & 0x08, 0x08);
}

TEST_F(DriverTest, ModbusBatchGoesOutAndItsReplyIsFetched)
{
    Open();
    module.SetModbusRegister(1, 0x10, 0x1234);
    const uint8_t batch[] = {6, 5, 1, 3, 0, 0x10, 0, 1, 0, 0};
    ASSERT_TRUE(driver.ModbusSend(kId, batch, sizeof(batch)));
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    int status = 0;
    ASSERT_TRUE(driver.GetStatus(kId, nullptr, &status));
    EXPECT_EQ(status & 0x10, 0x10);
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    uint8_t reply[254] = {};
    ASSERT_TRUE(driver.ModbusRecv(kId, reply, sizeof(reply)));
    EXPECT_EQ(Bytes(reply, reply + 10), (Bytes{0, 5, 1, 3, 2, 0x12, 0x34, 0, 0, 0}));
    EXPECT_FALSE(driver.ModbusRecv(kId, reply, sizeof(reply)));
    ASSERT_TRUE(driver.GetStatus(kId, nullptr, &status));
    EXPECT_EQ(status & 0x10, 0);
}

TEST_F(DriverTest, FirmwareUpdateBlocks)
{
    Open(true);
    const uint8_t block[224] = {0xA5};
    EXPECT_FALSE(driver.WriteFlashBlock(kId, 0, 32, block));
    EXPECT_EQ(Error(kId).code, 3);
    const uint8_t key[128] = {};
    ASSERT_TRUE(driver.SetUpdateKey(kId, key));
    EXPECT_EQ(Info().GetState(), STAT_UPDATE);
    EXPECT_TRUE(driver.WriteFlashBlock(kId, 0x8000, 32, block));
    EXPECT_FALSE(driver.WriteFlashBlock(kId, 0x7FF0, 32, block));
    EXPECT_FALSE(driver.WriteFlashBlock(kId, 0, 48, block));
    EXPECT_TRUE(driver.WriteFlashBlock(kId, 0x20, 224, block));
    ASSERT_TRUE(driver.KeepAlive(kId, false));
    EXPECT_TRUE(module.InUpdate());
    EXPECT_EQ(module.FlashBlocks().size(), 2u);
    EXPECT_EQ(module.FlashBlocks()[0x8000][0], 0xA5);
}

// A broadcast scan would reset the link of a module that streams: it is refused until the
// module's buffer is empty.
TEST_F(DriverTest, BroadcastScanWhileAModuleStreamsIsRefused)
{
    Open();
    for (int i = 0; i < 20; ++i) {
        const int32_t values[1] = {i};
        ASSERT_TRUE(driver.NextPosition(kId, values, 1, nullptr, nullptr));
    }
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    const int rescoms = RescomsTo(emulator, kBroadcastMac);
    TraceCapture trace;
    EXPECT_EQ(driver.SearchFreeModule(), 0u);
    EXPECT_TRUE(trace.Contains("Network scan refused: module 02:00:01:01:00:00 is busy"));
    EXPECT_EQ(RescomsTo(emulator, kBroadcastMac), rescoms);
    EXPECT_EQ(Info().GetState(), STAT_CONNECTED);
    const int32_t more[1] = {20};
    ASSERT_TRUE(driver.NextPosition(kId, more, 1, nullptr, nullptr));
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    EXPECT_EQ(module.Gauge(), 21);

    // Once the motion is done, the scan goes ahead (and frees the idle module).
    clock.Advance(21 * 5000);
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    EXPECT_EQ(driver.SearchFreeModule(), kId);
    EXPECT_EQ(Info().GetState(), STAT_FREE);
    EXPECT_EQ(Info().HoldsAdapter(), false);
}

TEST(DriverStartTest, WithoutAnAdapterEveryScanFindsNothing)
{
    ManualClock clock;
    InProcessWire wire;
    DriverBench bench(clock, wire.Attach(), {});
    TalvDriver& driver = *bench.driver;
    EXPECT_EQ(driver.SearchFreeModule(), 0u);
    EXPECT_EQ(driver.SearchModule(emu::EmulatorMac(1)), 0u);
    DriverErrorRecord record;
    ASSERT_TRUE(driver.GetError(0, &record));
    EXPECT_EQ(record.code, -11);
    EXPECT_STREQ(record.text, "pcap: unable to open network device list");
    EXPECT_EQ(StatRead(driver.Core().Stats().scans), 2u);
}

struct IdentityCase {
    const char* name;
    std::string text;
    int hlpLen; // announced; the frame holds the text only
    const char* module;
    const char* hardware;
    const char* firmware;
    bool newerThan131;
    bool atLeast135;
};

class IdentificationTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(IdentificationTest, SplitsTheTextWithinTheFrame)
{
    const IdentityCase& c = GetParam();
    struct NoDispatch : FrameDispatcher {
        void DispatchPacket(NetInterface&, std::span<const uint8_t>) override {}
    } core;
    InProcessWire wire;
    NetInterface adapter(core, OpenedAdapter{"mem0", "", kDriverHostMac, wire.Attach()});
    Bytes frame(kLinkHeaderSize, 0);
    FrameHeader h;
    h.destination = kDriverHostMac;
    h.source = emu::EmulatorMac(0x55);
    h.llpLen = static_cast<int16_t>(c.text.size() + 2);
    h.Write(frame);
    frame.push_back(static_cast<uint8_t>(c.hlpLen));
    frame.push_back(0xFF);
    frame.insert(frame.end(), c.text.begin(), c.text.end());

    ModuleInfo info;
    info.NewModule(adapter, frame);
    EXPECT_EQ(info.Name(), c.module);
    EXPECT_EQ(info.HardwareLine(), c.hardware);
    EXPECT_EQ(info.FirmwareLine(), c.firmware);
    EXPECT_EQ(info.Firmware().newerThan131, c.newerThan131);
    EXPECT_EQ(info.Firmware().atLeast135, c.atLeast135);
    EXPECT_EQ(info.Id(), 0x55u);
    EXPECT_EQ(info.OwnMac(), kDriverHostMac);
    EXPECT_EQ(info.GetInterface(), &adapter);
    EXPECT_EQ(info.Error().Get().module, 0x55u);
}

const std::string kLongName(80, 'N');

INSTANTIATE_TEST_SUITE_P(
    Driver, IdentificationTest,
    ::testing::Values(
        IdentityCase{"ThreeLines", "NetWix Drevant\nHw V1.10\nSw V1.4", 32, "NetWix Drevant", "Hw V1.10", "Sw V1.4",
                     true, true},
        IdentityCase{"Firmware131", "CncBrik Drevant\nHw V1.0\nSw V1.31", 33, "CncBrik Drevant", "Hw V1.0",
                     "Sw V1.31", false, false},
        IdentityCase{"OneNewline", "OnlyName\nHw V1", 13, "OnlyName", "", "", false, false},
        IdentityCase{"NoNewline", "Plain", 5, "Plain", "", "", false, false},
        IdentityCase{"LongLinesCut", kLongName + "\nHw V1.00 and more\nSw V1.35 beta", 255,
                     "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", "Hw V1.00 and mo", "Sw V1.35 beta",
                     true, true},
        // hlpLen announces more than the frame holds: the text ends with the frame.
        IdentityCase{"LengthBeyondTheFrame", "Cut\nHw\nSw V1.35", 200, "Cut", "Hw", "Sw V1.35", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct TallyAnswer {
    uint32_t round;
    int adapter;
    const char* text;
};

struct TallyCase {
    const char* name;
    std::vector<TallyAnswer> answers;
    const char* shared;    // the identifications named, null when the address is not shared
    uint32_t endRound = 0; // the scan ends after this round (0: it goes on)
};

class AnswerTallyTest : public ::testing::TestWithParam<TallyCase> {};

TEST_P(AnswerTallyTest, TellsTwoModulesFromOne)
{
    struct NoDispatch : FrameDispatcher {
        void DispatchPacket(NetInterface&, std::span<const uint8_t>) override {}
    } core;
    InProcessWire wire;
    NetInterface first(core, OpenedAdapter{"mem0", "", kDriverHostMac, wire.Attach()});
    NetInterface second(core, OpenedAdapter{"mem1", "", emu::EmulatorMac(0x77), wire.Attach()});
    ModuleInfo info;
    for (const TallyAnswer& a : GetParam().answers) {
        NetInterface& adapter = a.adapter == 0 ? first : second;
        const std::string text = std::string(a.text) + "\nHw V1.00\nSw V1.35";
        Bytes frame(kLinkHeaderSize, 0);
        FrameHeader h;
        h.destination = adapter.Mac();
        h.source = emu::EmulatorMac(0x55);
        h.llpLen = static_cast<int16_t>(text.size() + 2);
        h.Write(frame);
        frame.push_back(static_cast<uint8_t>(text.size()));
        frame.push_back(0xFF);
        frame.insert(frame.end(), text.begin(), text.end());
        const std::string previous = info.Identification();
        info.NewModule(adapter, frame);
        info.TallyAnswer(a.round, &adapter, previous);
    }
    if (GetParam().endRound != 0)
        info.EndRound(GetParam().endRound);
    EXPECT_EQ(info.AddressShared(), GetParam().shared != nullptr);
    EXPECT_EQ(info.SharedAnswers(), GetParam().shared ? GetParam().shared : "");
}

INSTANTIATE_TEST_SUITE_P(
    Driver, AnswerTallyTest,
    ::testing::Values(
        TallyCase{"OneAnswerARound", {{1, 0, "A"}, {2, 0, "A"}, {3, 0, "A"}}, nullptr},
        TallyCase{"TwoTextsToOneRescom",
                  {{1, 0, "A"}, {1, 0, "B"}},
                  " (A Hw V1.00 Sw V1.35 and B Hw V1.00 Sw V1.35)"},
        TallyCase{"OneDoubledFrame", {{1, 0, "A"}, {1, 0, "A"}, {2, 0, "A"}, {3, 0, "A"}}, nullptr},
        TallyCase{"DoubledInTwoRoundsInARow",
                  {{1, 0, "A"}, {1, 0, "A"}, {2, 0, "A"}, {2, 0, "A"}},
                  " (both A Hw V1.00 Sw V1.35)"},
        TallyCase{
            "DoubledRoundsApart", {{1, 0, "A"}, {1, 0, "A"}, {2, 0, "A"}, {3, 0, "A"}, {3, 0, "A"}}, nullptr},
        // One module on two adapters of one segment answers each adapter's RESCOM.
        TallyCase{"OneModuleOnTwoAdapters", {{1, 0, "A"}, {1, 1, "A"}, {2, 0, "A"}, {2, 1, "A"}}, nullptr},
        // The second board was taken away: a round with one answer clears the finding, also
        // the last round of a scan.
        TallyCase{
            "ClearedByARoundWithOneAnswer", {{1, 0, "A"}, {1, 0, "B"}, {2, 0, "A"}, {3, 0, "A"}}, nullptr},
        TallyCase{"ClearedWhenTheScanEnds", {{1, 0, "A"}, {1, 0, "B"}, {2, 0, "A"}}, nullptr, 2},
        TallyCase{"KeptWhenTheScanEndsDoubled",
                  {{1, 0, "A"}, {1, 0, "B"}},
                  " (A Hw V1.00 Sw V1.35 and B Hw V1.00 Sw V1.35)",
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DriverRecordsTest, ModuleIdIsMacBytesTwoToFive)
{
    EXPECT_EQ(ModuleIdFromMac({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}), 0x55443322u);
    EXPECT_EQ(std::string(TalvDriver::DriverVersion()), "1.00");
    EXPECT_STREQ(TalvDriver::ErrorText(2), "unknown error number");
    EXPECT_STREQ(TalvDriver::ErrorText(-12), "pthread_create() failed");
    EXPECT_STREQ(TalvDriver::ErrorText(6), "unknown error number");
}

} // namespace
} // namespace talvex::test
