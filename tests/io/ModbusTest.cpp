// The Modbus master: its registry, the batch layout, the schedule and the traffic through records
// 28 and 29 to an emulated module on the in-process wire, with answers as fixtures where the
// module cannot give them.
#include "io/Modbus.h"
#include "core/Logging.h"
#include "driver/DriverBench.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvex {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- registry ----

TEST(ModbusRegistryTest, KeysNameDeviceNumberAndDirection)
{
    EXPECT_EQ(ModbusRegisterKey(1, 0x0010, false), 0x20020);
    EXPECT_EQ(ModbusRegisterKey(1, 0x0010, true), 0x20021);
    EXPECT_EQ(ModbusRegisterKey(0x1FF, 0x1FFFF, false), ModbusRegisterKey(0xFF, 0xFFFF, false));
}

TEST(ModbusRegistryTest, FreeAddressRunsFromOneAndEndsAtAFullLine)
{
    Modbus modbus;
    EXPECT_EQ(modbus.FreeAddress(), 1);
    for (int address = 1; address <= 255; ++address)
        modbus.AddRegister(address, "dev", 1, "reg", 100, false, false);
    EXPECT_EQ(modbus.DeviceCount(), 255);
    EXPECT_EQ(modbus.FreeAddress(), -1);
    modbus.DeleteRegisterAt(7, 1, false);
    EXPECT_EQ(modbus.FreeAddress(), 7);
    EXPECT_EQ(modbus.AddRegister(256, "dev", 1, "reg", 100, false, false), nullptr); // address 0
}

TEST(ModbusRegistryTest, AddingAKeyAgainUpdatesItInPlace)
{
    Modbus modbus;
    ModbusRegister* first = modbus.AddRegister(3, "Drive", 0x10, "speed", 100, false, false);
    ModbusRegister* second = modbus.AddRegister(3, "Inverter", 0x10, "rpm", 200, false, true);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->name, "rpm");
    EXPECT_EQ(second->interval, 200);
    EXPECT_TRUE(second->size32);
    ASSERT_EQ(modbus.DeviceCount(), 1);
    EXPECT_EQ(modbus.FindDevice(3)->name, "Inverter");
    EXPECT_EQ(modbus.FindDevice(3)->registerCount, 1);
    EXPECT_EQ(modbus.NextRegister(second), nullptr);
}

TEST(ModbusRegistryTest, ADeviceGoesWithItsLastRegister)
{
    Modbus modbus;
    modbus.AddRegister(3, "Drive", 0x10, "a", 100, false, false);
    modbus.AddRegister(3, "Drive", 0x10, "b", 0, true, false);
    modbus.DeleteRegister(ModbusRegisterKey(3, 0x10, false));
    ASSERT_NE(modbus.FindDevice(3), nullptr);
    EXPECT_EQ(modbus.FindDevice(3)->registerCount, 1);
    modbus.DeleteRegisterAt(3, 0x10, true);
    EXPECT_EQ(modbus.FindDevice(3), nullptr);

    modbus.AddRegister(4, "Pump", 1, "a", 100, false, false);
    modbus.AddRegister(4, "Pump", 2, "b", 100, false, false);
    modbus.RemoveDevice(modbus.FindDevice(4));
    EXPECT_EQ(modbus.DeviceCount(), 0);
    EXPECT_EQ(modbus.NextRegister(nullptr), nullptr);
}

TEST(ModbusRegistryTest, DuplicateDeviceCopiesEveryRegisterWithItsSize)
{
    Modbus modbus;
    modbus.AddRegister(1, "Drive", 0x10, "pos", 50, false, true);
    modbus.AddRegister(1, "Drive", 0x20, "cmd", 0, true, false);
    modbus.AddRegister(2, "Other", 0x30, "x", 0, false, false);
    modbus.DuplicateDevice(modbus.FindDevice(1), 5);
    ASSERT_NE(modbus.FindDevice(5), nullptr);
    EXPECT_EQ(modbus.FindDevice(5)->name, "Drive");
    EXPECT_EQ(modbus.FindDevice(5)->registerCount, 2);
    const ModbusRegister* pos = modbus.FindRegister(ModbusRegisterKey(5, 0x10, false));
    ASSERT_NE(pos, nullptr);
    EXPECT_TRUE(pos->size32);
    EXPECT_EQ(pos->interval, 50);
    EXPECT_EQ(pos->name, "pos");
    EXPECT_TRUE(modbus.HasRegister(5, 0x20, true));
    EXPECT_EQ(modbus.FindDevice(1)->registerCount, 2);

    // Onto an address in use: nothing.
    modbus.DuplicateDevice(modbus.FindDevice(1), 2);
    EXPECT_FALSE(modbus.HasRegister(2, 0x10, false));
}

TEST(ModbusRegistryTest, ANewDeviceAddressRekeysItsRegisters)
{
    Modbus modbus;
    modbus.AddRegister(1, "A", 0x10, "r", 0, false, false);
    modbus.AddRegister(2, "B", 0x10, "r", 0, false, false);
    ModbusDevice* a = modbus.FindDevice(1);
    modbus.SetDeviceAddress(a, 2); // in use: refused
    EXPECT_EQ(modbus.FindDevice(1), a);
    modbus.SetDeviceAddress(a, 9);
    modbus.RekeyRegisters();
    EXPECT_EQ(modbus.FindDevice(9), a);
    EXPECT_EQ(modbus.FindDevice(1), nullptr);
    ASSERT_NE(modbus.FindRegister(ModbusRegisterKey(9, 0x10, false)), nullptr);
    EXPECT_EQ(modbus.FindRegister(ModbusRegisterKey(9, 0x10, false))->device, a);
    EXPECT_FALSE(modbus.HasRegister(1, 0x10, false));

    // In address and key order.
    EXPECT_EQ(modbus.NextDevice(nullptr)->address, 2);
    EXPECT_EQ(modbus.NextDevice(modbus.NextDevice(nullptr))->address, 9);
    EXPECT_EQ(modbus.NextRegister(modbus.NextRegister(nullptr))->device, a);
}

TEST(ModbusRegistryTest, ValuesShowAndReadInTheChosenBase)
{
    Modbus modbus;
    EXPECT_TRUE(modbus.GetDisplayHex());
    EXPECT_EQ(modbus.FormatRegValue(255, 4), "00FF");
    EXPECT_EQ(modbus.FormatRegValue(0x12345, 4), "12345");
    EXPECT_EQ(modbus.FormatRegValue(-1, 4), "FFFFFFFF");
    EXPECT_EQ(modbus.ParseRegValue("ff"), 255);
    EXPECT_EQ(modbus.ParseRegValue("FFFFFFFF"), -1);
    EXPECT_EQ(modbus.ParseRegValue("zz"), 0);
    modbus.SetDisplayHex(false);
    EXPECT_EQ(modbus.FormatRegValue(255, 4), "255");
    EXPECT_EQ(modbus.ParseRegValue("-12"), -12);
    EXPECT_EQ(modbus.ParseRegValue("ff"), 0);
}

// ---- batch ----

TEST(ModbusBufferTest, EntriesArePaddedWithZerosAndEndWithTwoZeros)
{
    ModbusBuffer batch;
    batch.Clear();
    const Bytes read = {1, 3, 0, 0x10, 0, 1};
    const Bytes write = {1, 0x10, 0, 0x20, 0, 1, 2, 0xAB, 0xCD};
    ASSERT_TRUE(batch.Push(read, 7));
    ASSERT_TRUE(batch.Push(write, 6));
    EXPECT_EQ(batch.EntryCount(), 2);
    EXPECT_EQ(batch.SendLength(), 2 + 7 + 2 + 9 + 2);
    EXPECT_EQ(Bytes(batch.Data(), batch.Data() + batch.SendLength()),
              (Bytes{6, 7, 1, 3, 0, 0x10, 0, 1, 0, 9, 6, 1, 0x10, 0, 0x20, 0, 1, 2, 0xAB, 0xCD, 0, 0}));
}

TEST(ModbusBufferTest, NothingReachesPastByte249)
{
    ModbusBuffer batch;
    batch.Clear();
    const Bytes read32(6, 0);
    for (int i = 0; i < 23; ++i) // 9 bytes each
        ASSERT_TRUE(batch.Push(read32, 7));
    for (int i = 0; i < 4; ++i) // 8 bytes each
        ASSERT_TRUE(batch.Push(read32, 5));
    ASSERT_EQ(batch.Free(), 11);
    EXPECT_FALSE(batch.Fits(11));
    EXPECT_FALSE(batch.Push(Bytes(11, 0), 6));
    EXPECT_EQ(batch.EntryCount(), 27);
    EXPECT_TRUE(batch.Push(Bytes(9, 0), 6));
    EXPECT_EQ(batch.SendLength(), 252);
}

// ---- the master on the wire ----

class ModbusWireTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kId = 0x101;

    void SetUp() override
    {
        level_ = GetLogLevel();
        mask_ = GetLogMask();
        SetLogLevel(6);
        SetLogMask(kLogModbus);
        ASSERT_EQ(bench.ScanAndOpen(), kId);
        module.AddModbusDevice(1);
        SetActiveDriver(&driver);
        modbus.SetCarrierSource([this] { return carrier; });
    }
    void TearDown() override
    {
        SetActiveDriver(nullptr);
        SetLogLevel(level_);
        SetLogMask(mask_);
    }

    // One I/O poll of the back end: the master's step, then the status poll that fetches an
    // answer the module made ready.
    void Step()
    {
        modbus.Poll();
        ASSERT_TRUE(driver.KeepAlive(kId, true));
        int status = 0;
        ASSERT_TRUE(driver.GetStatus(kId, nullptr, &status));
        ASSERT_TRUE(driver.KeepAlive(kId, true));
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            Step();
    }
    // Moves the tick without a carrier: nothing goes out.
    void Idle(int n)
    {
        const std::uint32_t kept = carrier;
        carrier = 0;
        for (int i = 0; i < n; ++i)
            modbus.Poll();
        carrier = kept;
    }
    int Count(const std::string& part) const
    {
        int n = 0;
        for (const std::string& line : log)
            n += line.find(part) != std::string::npos;
        return n;
    }
    // The "Dispatch Action" lines since the last call, without their time stamps.
    std::vector<std::string> Dispatched()
    {
        std::vector<std::string> lines;
        for (std::size_t i = seen_; i < log.size(); ++i) {
            const std::size_t at = log[i].find("Dispatch Action");
            if (at != std::string::npos)
                lines.push_back(log[i].substr(at + 16));
        }
        seen_ = log.size();
        return lines;
    }

    test::ManualClock clock;
    test::DriverBench bench{clock};
    TalvDriver& driver = *bench.driver;
    emu::EmulatedModule& module = bench.Module();
    Modbus modbus;
    std::uint32_t carrier = kId;
    std::vector<std::string> log;
    ScopedLogSink sink{[this](std::string_view line) { log.emplace_back(line); }};
    std::size_t seen_ = 0;
    int level_ = 0, mask_ = 0;
};

TEST_F(ModbusWireTest, AReadIsDueAfterItsIntervalAndThenEveryIntervalAgain)
{
    module.SetModbusRegister(1, 0x10, 0x1234);
    ModbusRegister* reg = modbus.AddRegister(1, "dev", 0x10, "r", 100, false, false);
    Idle(10);
    modbus.ScheduleRead(reg);
    EXPECT_EQ(reg->due, 13);
    modbus.ScheduleRead(reg); // already scheduled
    EXPECT_EQ(modbus.ScheduledCount(), 1);
    std::vector<int> dispatchTicks;
    for (int i = 0; i < 10; ++i) {
        Step();
        if (!Dispatched().empty())
            dispatchTicks.push_back(modbus.Tick());
    }
    EXPECT_EQ(dispatchTicks, (std::vector<int>{13, 16, 19}));
    EXPECT_EQ(reg->value.load(), 0x1234);
}

TEST(ModbusTicksTest, IntervalsRoundToPollStepsOfAtLeastOne)
{
    const std::pair<int, int> cases[] = {{-100, 1}, {0, 1},   {59, 1},
                                         {60, 2},   {100, 3}, {2147483647, 53687091}};
    for (const auto& [ms, ticks] : cases)
        EXPECT_EQ(Modbus::MsToTicks(ms), ticks) << ms;
}

TEST_F(ModbusWireTest, TwoWritesBeforeTheDispatchSendTheSecondValueOnce)
{
    ModbusRegister* reg = modbus.AddRegister(1, "dev", 0x20, "w", 0, true, false);
    ModbusRegister* read = modbus.AddRegister(1, "dev", 0x20, "r", 0, false, false);
    modbus.ScheduleWrite(read, 9); // not a write register
    modbus.ScheduleWrite(reg, 5);
    modbus.ScheduleWrite(reg, 7);
    Steps(3);
    EXPECT_EQ(Dispatched(), (std::vector<std::string>{"reg=32 w=1 t=1"}));
    EXPECT_EQ(module.ModbusRegister(1, 0x20), 7);
    EXPECT_EQ(Count("WriteOk reg=32"), 1);
    EXPECT_FALSE(read->scheduled);
}

TEST_F(ModbusWireTest, OneBatchCarriesReadsAndWritesOfBothSizes)
{
    module.SetModbusRegister(1, 0x10, 0x1234);
    module.SetModbusRegister(1, 0x11, 0x8001);
    module.SetModbusRegister(1, 0x12, 0x0002);
    ModbusRegister* r16 = modbus.AddRegister(1, "dev", 0x10, "r16", 1000, false, false);
    ModbusRegister* r32 = modbus.AddRegister(1, "dev", 0x11, "r32", 1000, false, true);
    ModbusRegister* w16 = modbus.AddRegister(1, "dev", 0x20, "w16", 0, true, false);
    ModbusRegister* w32 = modbus.AddRegister(1, "dev", 0x30, "w32", 0, true, true);
    ModbusRegister* absent = modbus.AddRegister(7, "gone", 0x10, "r", 1000, false, false);
    absent->value = 99;
    for (ModbusRegister* reg : {r16, r32, absent})
        modbus.ScheduleRead(reg);
    Idle(30);
    modbus.ScheduleWrite(w16, 0x5678);
    modbus.ScheduleWrite(w32, 0x12345678);
    Step();
    EXPECT_EQ(Dispatched().size(), 5u);
    Step();
    EXPECT_EQ(r16->value.load(), 0x1234);
    EXPECT_EQ(r32->value.load(), static_cast<std::int32_t>(0x80010002));
    EXPECT_EQ(module.ModbusRegister(1, 0x20), 0x5678);
    EXPECT_EQ(module.ModbusRegister(1, 0x30), 0x1234);
    EXPECT_EQ(module.ModbusRegister(1, 0x31), 0x5678);
    EXPECT_EQ(Count("WriteOk"), 2);
    // The device the module lacks: status 1, the value kept.
    EXPECT_EQ(Count("Handle Results Error=1 r=16"), 1);
    EXPECT_EQ(absent->value.load(), 99);
    EXPECT_FALSE(modbus.AwaitingReply());
}

TEST_F(ModbusWireTest, AWriteThatDoesNotFitWaitsAndLeadsTheNextBatch)
{
    // 23 reads of 32 bits and 4 of 16 bits take 239 bytes: 11 stay free.
    for (int n = 0; n < 27; ++n)
        modbus.ScheduleRead(modbus.AddRegister(1, "dev", n, "r", 0, false, n < 23));
    Idle(1);
    ModbusRegister* w32 = modbus.AddRegister(1, "dev", 0x40, "w", 0, true, true);
    modbus.ScheduleWrite(w32, 0x0A0B0C0D);
    Step();
    const auto first = Dispatched();
    EXPECT_EQ(first.size(), 27u);
    EXPECT_EQ(Count("w=1"), 0);
    EXPECT_TRUE(w32->scheduled);
    Step();
    const auto second = Dispatched();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front(), "reg=64 w=1 t=2");
    Step();
    EXPECT_EQ(module.ModbusRegister(1, 0x40), 0x0A0B);
    EXPECT_EQ(module.ModbusRegister(1, 0x41), 0x0C0D);
}

TEST_F(ModbusWireTest, ADueReadWaitsForTheAnswerOfTheBatchThatIsOut)
{
    module.SetModbusHung(true);
    ModbusRegister* a = modbus.AddRegister(1, "dev", 0x10, "a", 0, false, false);
    ModbusRegister* b = modbus.AddRegister(1, "dev", 0x11, "b", 0, false, false);
    modbus.ScheduleRead(a);
    Step();
    EXPECT_EQ(Dispatched().size(), 1u);
    modbus.ScheduleRead(b);
    Steps(3);
    EXPECT_TRUE(Dispatched().empty());
    modbus.HandleResults(Bytes{0, 5, 1, 3, 2, 0x00, 0x2A, 0, 0, 0});
    EXPECT_EQ(a->value.load(), 42);
    Step();
    EXPECT_EQ(Dispatched().size(), 2u);
}

TEST_F(ModbusWireTest, ClearingTheScheduleDropsTheBatchThatIsOut)
{
    module.SetModbusHung(true);
    ModbusRegister* reg = modbus.AddRegister(1, "dev", 0x10, "r", 0, false, false);
    modbus.ScheduleRead(reg);
    Step();
    ASSERT_TRUE(modbus.AwaitingReply());
    modbus.ClearSchedule();
    EXPECT_FALSE(modbus.AwaitingReply());
    EXPECT_EQ(modbus.ScheduledCount(), 0);
    EXPECT_FALSE(reg->scheduled);
    modbus.HandleResults(Bytes{0, 5, 1, 3, 2, 0x00, 0x2A, 0, 0, 0}); // nothing is out
    EXPECT_EQ(reg->value.load(), 0);

    module.SetModbusHung(false);
    module.SetModbusRegister(1, 0x10, 7);
    modbus.ScheduleRead(reg);
    Steps(3);
    EXPECT_EQ(reg->value.load(), 7);
}

TEST_F(ModbusWireTest, ARegisterDeletedWhileItsBatchIsOutIsForgotten)
{
    module.SetModbusHung(true);
    ModbusRegister* gone = modbus.AddRegister(1, "dev", 0x10, "gone", 0, false, false);
    ModbusRegister* kept = modbus.AddRegister(1, "dev", 0x11, "kept", 0, false, false);
    modbus.ScheduleRead(gone);
    Idle(1);
    modbus.ScheduleRead(kept);
    Step();
    ASSERT_EQ(Dispatched().size(), 2u);
    modbus.DeleteRegisterAt(1, 0x10, false);
    EXPECT_EQ(modbus.ScheduledCount(), 1);
    modbus.HandleResults(Bytes{0, 5, 1, 3, 2, 0, 1, 0, 0, 5, 1, 3, 2, 0, 2, 0, 0, 0});
    EXPECT_EQ(kept->value.load(), 2);
    EXPECT_EQ(Count("Handle Results reg=16"), 0);
}

TEST_F(ModbusWireTest, ABatchNeverAnsweredIsGivenUpAndItsWritesGoAgain)
{
    module.SetModbusHung(true);
    module.SetModbusRegister(1, 0x10, 0x0101);
    ModbusRegister* read = modbus.AddRegister(1, "dev", 0x10, "r", 200, false, false);
    ModbusRegister* changed = modbus.AddRegister(1, "dev", 0x20, "w1", 0, true, false);
    ModbusRegister* kept = modbus.AddRegister(1, "dev", 0x21, "w2", 0, true, false);
    modbus.ScheduleRead(read);
    modbus.ScheduleWrite(changed, 5);
    modbus.ScheduleWrite(kept, 9);
    Idle(5);
    Step();
    EXPECT_EQ(Dispatched().size(), 3u);
    modbus.ScheduleWrite(changed, 6);
    Steps(Modbus::kReplyTimeoutTicks - 1);
    EXPECT_TRUE(modbus.AwaitingReply());
    EXPECT_TRUE(Dispatched().empty());
    EXPECT_EQ(Count("given up"), 0);

    module.SetModbusHung(false);
    Step();
    EXPECT_EQ(Count("given up"), 1);
    EXPECT_EQ(Dispatched().size(), 3u); // the read still on its schedule, both writes again
    Step();
    EXPECT_EQ(module.ModbusRegister(1, 0x20), 6);
    EXPECT_EQ(module.ModbusRegister(1, 0x21), 9);
    EXPECT_EQ(read->value.load(), 0x0101);
}

TEST_F(ModbusWireTest, AnAnswerArrivingAfterTheBatchWasGivenUpIsDropped)
{
    module.SetModbusHung(true);
    module.SetModbusRegister(1, 0x10, 0x1111);
    ModbusRegister* read = modbus.AddRegister(1, "dev", 0x10, "r", 60000, false, false);
    ModbusRegister* write = modbus.AddRegister(1, "dev", 0x20, "w", 0, true, false);
    modbus.ScheduleRead(read);
    Idle(1500);
    Steps(1 + Modbus::kReplyTimeoutTicks);
    ASSERT_EQ(Count("given up"), 1);
    ASSERT_FALSE(modbus.AwaitingReply());
    Dispatched();

    // The module answers the old batch late: the same read, now with the line back.
    module.SetModbusHung(false);
    const std::uint8_t old[] = {6, 5, 1, 3, 0, 0x10, 0, 1, 0, 0, 0};
    ASSERT_TRUE(driver.ModbusSend(kId, old, sizeof old));
    ASSERT_TRUE(driver.KeepAlive(kId, true));
    Step(); // fetched into the driver's store
    modbus.ScheduleWrite(write, 3);
    Step();
    EXPECT_EQ(Count("late answer dropped"), 1);
    EXPECT_EQ(Dispatched().size(), 1u);
    Step();
    EXPECT_EQ(Count("WriteOk reg=32"), 1);
    EXPECT_EQ(Count("bad entry"), 0);
    EXPECT_EQ(read->value.load(), 0);
}

// ---- answers as fixtures ----

struct AnswerCase {
    const char* name;
    int kind; // 0 read 16 bit, 1 read 32 bit, 2 write 16 bit
    Bytes answer;
    std::int32_t value; // the register's value afterwards (99 before)
    const char* logged;
};

TEST_F(ModbusWireTest, EachAnswerIsCheckedAgainstItsRequest)
{
    const std::vector<AnswerCase> cases = {
        {"read 16", 0, {0, 5, 1, 3, 2, 0x12, 0x34}, 0x1234, "Handle Results reg=16 v=4660"},
        {"read 32", 1, {0, 7, 1, 3, 4, 0, 1, 0, 2}, 0x10002, "Handle Results reg=16 v=65538"},
        {"read 32 with length 5", 1, {0, 5, 1, 3, 2, 0x12, 0x34}, 99, "read size error"},
        {"read 32 with two bytes counted", 1, {0, 7, 1, 3, 2, 0, 1, 0, 2}, 99, "read size error"},
        {"status not 0", 0, {4, 0}, 99, "Handle Results Error=4 r=16"},
        {"length 0", 0, {0, 0}, 99, "Handle Results Error=0 r=16"},
        {"read fault", 0, {0, 3, 1, 0x83, 2}, 99, "ReadFault reg=16"},
        {"write ok", 2, {0, 6, 1, 0x10, 0, 0x10, 0, 1}, 99, "WriteOk reg=16"},
        {"write fault", 2, {0, 3, 1, 0x90, 2}, 99, "WriteFault reg=16"},
        {"length past its entry", 0, {0, 7, 1, 3, 2, 0x12, 0x34, 0, 0, 0, 0}, 99, "bad entry r=16"},
        {"length past the bytes received", 0, {0, 5, 1, 3, 2}, 99, "bad entry r=16"},
        {"short answer", 0, {0}, 99, "Handle Results Error=2 r=16"},
        {"empty answer", 0, {}, 99, "Handle Results Error=2 r=16"},
        {"another device", 0, {0, 5, 2, 3, 2, 0x12, 0x34}, 99, "bad entry r=16"},
        {"a write's code to a read", 0, {0, 6, 1, 0x10, 0, 0x10, 0, 1}, 99, "bad entry r=16"},
        {"a write fault to a read", 0, {0, 3, 1, 0x90, 2}, 99, "bad entry r=16"},
        {"a read's code to a write", 2, {0, 5, 1, 3, 2, 0x12, 0x34}, 99, "bad entry r=16"},
        {"unknown code", 0, {0, 3, 1, 0x81, 1}, 99, "bad entry r=16"},
    };
    module.SetModbusHung(true);
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        modbus.ClearAll();
        ModbusRegister* reg = modbus.AddRegister(1, "dev", 0x10, "r", 0, c.kind == 2, c.kind == 1);
        reg->value = 99;
        if (c.kind == 2)
            modbus.ScheduleWrite(reg, 99);
        else
            modbus.ScheduleRead(reg);
        Step();
        ASSERT_TRUE(modbus.AwaitingReply());
        log.clear();
        modbus.HandleResults(c.answer);
        EXPECT_EQ(reg->value.load(), c.value);
        EXPECT_EQ(Count(c.logged), 1);
        EXPECT_FALSE(modbus.AwaitingReply());
    }
}

TEST_F(ModbusWireTest, AnEntryInErrorLeavesTheOthersDecoded)
{
    module.SetModbusHung(true);
    ModbusRegister* a = modbus.AddRegister(1, "dev", 0x10, "a", 0, false, false);
    ModbusRegister* b = modbus.AddRegister(1, "dev", 0x11, "b", 0, false, true);
    ModbusRegister* w = modbus.AddRegister(1, "dev", 0x20, "w", 0, true, false);
    // Due at ticks 1, 2 and 3: one batch in that order.
    modbus.ScheduleRead(a);
    Idle(1);
    modbus.ScheduleRead(b);
    Idle(1);
    modbus.ScheduleWrite(w, 1);
    Step();
    EXPECT_EQ(Dispatched(), (std::vector<std::string>{"reg=16 w=0 t=1", "reg=17 w=0 t=2", "reg=32 w=1 t=3"}));
    b->value = 99;
    modbus.HandleResults(Bytes{0, 5, 1, 3,    2, 0xAB, 0xCD, 0,    //
                               1, 0, 0, 0,    0, 0,    0,    0, 0, //
                               0, 6, 1, 0x10, 0, 0x20, 0,    1, 0, 0, 0, 0, 0});
    EXPECT_EQ(a->value.load(), 0xABCD);
    EXPECT_EQ(b->value.load(), 99);
    EXPECT_EQ(Count("Handle Results Error=1 r=17"), 1);
    EXPECT_EQ(Count("WriteOk reg=32"), 1);
}

TEST_F(ModbusWireTest, WithoutADriverOrACarrierNothingGoesOut)
{
    ModbusRegister* reg = modbus.AddRegister(1, "dev", 0x10, "r", 0, false, false);
    modbus.ScheduleRead(reg);
    SetActiveDriver(nullptr);
    modbus.Poll();
    SetActiveDriver(&driver);
    Idle(1);
    EXPECT_EQ(modbus.Tick(), 2);
    EXPECT_TRUE(Dispatched().empty());
    Step();
    EXPECT_EQ(Dispatched().size(), 1u);
}

TEST_F(ModbusWireTest, TheBatchIsDumpedWhenItsLogCodeIsOn)
{
    ModbusRegister* reg = modbus.AddRegister(1, "dev", 0x10, "r", 1000, false, false);
    modbus.ScheduleRead(reg);
    Idle(24);
    Steps(2);
    EXPECT_EQ(Count("MODBUS Send 06 05 01 03 00 10 00 01 00 00"), 1);
    EXPECT_EQ(Count("MODBUS Recv 00 05 01 03 02 00 00 00 00 00"), 1);
}

} // namespace
} // namespace talvex
