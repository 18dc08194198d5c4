// The module emulator on its own: its link numbering, its motion buffer on a clock the test
// moves, its answers, its Modbus devices and the faults it injects, seen from a bare host
// endpoint on the in-process wire.
#include "driver/CommandRecords.h"
#include "driver/InProcessTransport.h"
#include "module-emulator/ModuleEmulator.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace talvex::emu {
namespace {

using Bytes = std::vector<uint8_t>;
using talvex::test::ManualClock;

constexpr MacBytes kHost = {0x02, 0, 0, 0, 0, 0x99};

TEST(ModuleLinkTest, HoldsAfterAGapAndNeverExecutesTwice)
{
    ModuleLink link;
    std::vector<ModuleLink::Packet> ready;
    const Bytes p = {0, 0};
    EXPECT_EQ(link.Accept(1, p, ready), ModuleLink::Arrival::kClosed);
    link.Reset();
    EXPECT_EQ(link.Accept(1, p, ready), ModuleLink::Arrival::kExecuted);
    EXPECT_EQ(link.Accept(3, Bytes{1, 0}, ready), ModuleLink::Arrival::kHeld);
    // 3 and 1 received, 2 missing.
    EXPECT_EQ(link.An(), 3);
    EXPECT_EQ(link.Ab(), 0xBF);
    EXPECT_EQ(link.Accept(3, p, ready), ModuleLink::Arrival::kDuplicate);
    EXPECT_EQ(link.Accept(1, p, ready), ModuleLink::Arrival::kDuplicate);
    ASSERT_EQ(link.Accept(2, Bytes{2, 0}, ready), ModuleLink::Arrival::kExecuted);
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(ready[0].sn, 2);
    EXPECT_EQ(ready[1].payload, (Bytes{1, 0}));
    EXPECT_EQ(link.Ab(), 0xFF);
    EXPECT_EQ(link.Accept(12, p, ready), ModuleLink::Arrival::kOutOfWindow);
    EXPECT_EQ(link.Expected(), 4);
    link.Close();
    EXPECT_EQ(link.Accept(4, p, ready), ModuleLink::Arrival::kClosed);
}

// A host endpoint that sends frames by hand and reads the answers.
class RawHost {
public:
    explicit RawHost(InProcessWire& wire) : end_(wire.Attach()) {}

    void Rescom(const MacBytes& to = kBroadcastMac) { SendHeader(to, kRescomLength, 0); }
    void Endcom(const MacBytes& to) { SendHeader(to, kEndcomLength, 0); }
    void Packet(const MacBytes& to, uint16_t sn, const std::vector<CommandRecord>& records)
    {
        Bytes frame(kLinkHeaderSize, 0);
        for (const CommandRecord& r : records)
            frame.insert(frame.end(), r.Bytes().begin(), r.Bytes().end());
        FrameHeader h;
        h.destination = to;
        h.source = kHost;
        h.llpLen = static_cast<int16_t>(frame.size() - kLinkHeaderSize);
        h.sn = sn;
        h.ab = 0xFF;
        h.Write(frame);
        end_->Send(frame);
    }
    // The next frame from a module, none within the patience.
    std::optional<Bytes> Next(std::chrono::milliseconds patience = std::chrono::milliseconds(2000))
    {
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < giveUp) {
            std::span<const uint8_t> frame;
            if (end_->Receive(frame) == FrameTransport::kFrame && FrameSource(frame) != kHost)
                return Bytes(frame.begin(), frame.end());
        }
        return std::nullopt;
    }

private:
    void SendHeader(const MacBytes& to, uint16_t marker, uint16_t sn)
    {
        Bytes frame(kLinkHeaderSize, 0);
        FrameHeader h;
        h.destination = to;
        h.source = kHost;
        h.llpLen = static_cast<int16_t>(marker);
        h.sn = sn;
        h.Write(frame);
        end_->Send(frame);
    }
    std::unique_ptr<InProcessTransport> end_;
};

int16_t Int16At(const Bytes& f, size_t at)
{
    return static_cast<int16_t>(ReadLe16(f.data() + at));
}

int32_t Int32At(const Bytes& f, size_t at)
{
    return static_cast<int32_t>(ReadLe16(f.data() + at) | static_cast<uint32_t>(ReadLe16(f.data() + at + 2)) << 16);
}

CommandRecord Pos(uint16_t ref, int32_t x)
{
    return records::Position(ref, &x, 1);
}

class EmulatorTest : public ::testing::Test {
protected:
    // A RESCOM and its identification, the link open.
    void Connect()
    {
        host.Rescom(mac);
        ASSERT_TRUE(host.Next());
    }
    // A packet and its answer.
    Bytes Exchange(const std::vector<CommandRecord>& records)
    {
        host.Packet(mac, ++sn, records);
        auto answer = host.Next();
        EXPECT_TRUE(answer.has_value()) << "no answer to " << sn;
        return answer.value_or(Bytes(kLinkHeaderSize + 10, 0));
    }

    ManualClock clock;
    InProcessWire wire;
    RawHost host{wire};
    ModuleEmulator emulator{wire.Attach(), clock};
    EmulatedModule& module = emulator.AddModule({});
    const MacBytes mac = module.Identity().mac;
    uint16_t sn = 0;
};

TEST_F(EmulatorTest, IdentifiesItselfOnRescom)
{
    host.Rescom();
    const auto id = host.Next();
    ASSERT_TRUE(id);
    const FrameHeader h = FrameHeader::Read(*id);
    EXPECT_EQ(h.destination, kHost);
    EXPECT_EQ(h.source, EmulatorMac(1));
    EXPECT_EQ(h.sn, 0);
    EXPECT_EQ(h.an, 0);
    EXPECT_EQ(h.ab, 0xFF);
    const std::string text = "CncBrik Fennick-Electronics\nHw V1.00\nSw V1.35";
    EXPECT_EQ(h.llpLen, static_cast<int16_t>(text.size() + 2));
    EXPECT_EQ((*id)[20], text.size());
    EXPECT_EQ((*id)[21], 0xFF);
    EXPECT_EQ(std::string(id->begin() + 22, id->end()), text);
    // Packets to another address go unanswered; the own ones are answered +1 each.
    host.Packet(EmulatorMac(2), 1, {records::Nop()});
    EXPECT_FALSE(host.Next(std::chrono::milliseconds(50)));
    EXPECT_EQ(FrameHeader::Read(Exchange({records::Nop()})).sn, 1);
    EXPECT_EQ(FrameHeader::Read(Exchange({records::Nop()})).sn, 2);
    EXPECT_THROW(emulator.AddModule({}), std::invalid_argument);
}

// A board with a copied address: both answer the RESCOM with their own texts and both run
// what is sent to that address.
TEST_F(EmulatorTest, ModulesSharingAnAddressBothAnswer)
{
    ModuleIdentity other;
    other.name = "NetWix2 Drevant";
    other.mac = EmulatorMac(2); // nobody's address yet
    EXPECT_THROW(emulator.AddModuleSharingAddress(other), std::invalid_argument);
    other.mac = mac;
    EmulatedModule& twin = emulator.AddModuleSharingAddress(other);
    host.Rescom(mac);
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
        const auto id = host.Next();
        ASSERT_TRUE(id);
        EXPECT_EQ(FrameHeader::Read(*id).source, mac);
        names.emplace_back(id->begin() + 22, std::find(id->begin() + 22, id->end(), '\n'));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CncBrik Fennick-Electronics", "NetWix2 Drevant"}));
    host.Packet(mac, ++sn, {records::SetCounter(0, 12)});
    EXPECT_TRUE(host.Next());
    EXPECT_TRUE(host.Next());
    EXPECT_EQ(module.AxisCount(0), 12);
    EXPECT_EQ(twin.AxisCount(0), 12);
}

TEST_F(EmulatorTest, ConsumesOnePositionPerFiveMillisecondsAtFullOverride)
{
    Connect();
    std::vector<CommandRecord> stream;
    for (uint16_t i = 1; i <= 10; ++i)
        stream.push_back(Pos(i, i * 100));
    Bytes answer = Exchange(stream);
    EXPECT_EQ(ReadLe16(answer.data() + 22), 10); // bufGauge
    EXPECT_EQ(answer[26] & kStatusMoving, kStatusMoving);
    // An output behind the fourth position runs when the motion reaches it.
    Exchange({Pos(11, 1100), records::Outputs(50, 0xAAAA), Pos(12, 1200)});
    clock.Advance(4999);
    EXPECT_EQ(module.Gauge(), 12);
    clock.Advance(1);
    EXPECT_EQ(module.Gauge(), 11);
    EXPECT_EQ(module.LastRef(), 1);
    clock.Advance(10 * 5000);
    EXPECT_EQ(module.Outputs(), 0xAAAA);
    EXPECT_EQ(module.LastRef(), 50);
    EXPECT_EQ(module.Gauge(), 1);

    // Half override: ten milliseconds a position; the time scale speeds that up.
    Exchange({records::FeedOverride(50), Pos(13, 1300), Pos(14, 1400)});
    clock.Advance(9999);
    EXPECT_EQ(module.Gauge(), 3);
    clock.Advance(1);
    EXPECT_EQ(module.Gauge(), 2);
    emulator.SetTimeScale(2);
    clock.Advance(10000);
    EXPECT_EQ(module.Gauge(), 0);
    answer = Exchange({records::Nop()});
    EXPECT_EQ(Int16At(answer, 24), 14); // refNum
    EXPECT_EQ(answer[20], 8 + 4 * 6);   // six axis counts
    EXPECT_EQ(Int32At(answer, 30), 1400);
    const MotionStats stats = module.Motion();
    EXPECT_EQ(stats.positionsExecuted, 14u);
    EXPECT_EQ(stats.dryRuns, 1u);
    EXPECT_EQ(stats.lowestLevel, 0);

    // Zero override holds the motion; abort empties the buffer.
    Exchange({records::FeedOverride(0), Pos(15, 0), Pos(16, 0)});
    clock.Advance(100000);
    EXPECT_EQ(module.Gauge(), 2);
    Exchange({records::Abort()});
    EXPECT_EQ(module.Gauge(), 0);
}

TEST_F(EmulatorTest, FullBufferDropsCountsAndLatchesTheOverrunBit)
{
    Connect();
    // Velocity records between the positions take their room in the buffer: 256 of each fit.
    Bytes answer;
    for (int packet = 0; packet < 52; ++packet) {
        std::vector<CommandRecord> stream;
        for (int i = 0; i < 5; ++i) {
            stream.push_back(Pos(static_cast<uint16_t>(packet * 5 + i), 0));
            stream.push_back(records::Velocity(100));
        }
        answer = Exchange(stream);
        if (packet == 50) {
            EXPECT_EQ(answer[26] & kStatusOverrun, 0) << "512 records fit";
        }
    }
    EXPECT_EQ(module.Gauge(), EmulatedModule::kBufferSize / 2);
    EXPECT_EQ(ReadLe16(answer.data() + 22), EmulatedModule::kBufferSize / 2) << "the gauge counts positions";
    EXPECT_EQ(module.Motion().overruns, 8u);
    EXPECT_EQ(answer[26] & kStatusOverrun, kStatusOverrun);
    // Latched while the motion runs on; a stop empties the buffer and clears it.
    clock.Advance(100000);
    EXPECT_EQ(Exchange({records::Nop()})[26] & kStatusOverrun, kStatusOverrun);
    EXPECT_EQ(Exchange({records::Stop()})[26] & kStatusOverrun, 0);
    EXPECT_EQ(module.Gauge(), 0);
}

TEST_F(EmulatorTest, ParameterReplyAnswersTheRequestAgainWhenRepeated)
{
    Connect();
    const int32_t values[3] = {5, -6, 7};
    Exchange({records::WriteParams(10, values, 3)});
    Bytes answer = Exchange({records::Nop(), records::ReadParams(11, 2)});
    EXPECT_EQ(answer[21], 23);
    EXPECT_EQ(answer[20], 8 + 8);
    EXPECT_EQ(Int32At(answer, 30), -6);
    EXPECT_EQ(Int32At(answer, 34), 7);
    // The same packet again (its answer was lost): the values again, executed once.
    const size_t records = emulator.RecordCount();
    host.Packet(mac, sn, {records::Nop(), records::ReadParams(11, 2)});
    answer = host.Next().value();
    EXPECT_EQ(answer[21], 23);
    EXPECT_EQ(FrameHeader::Read(answer).an, sn);
    EXPECT_EQ(emulator.RecordCount(), records);
    EXPECT_EQ(emulator.Duplicates(), 1u);
    // A status after a read names no reply kind.
    EXPECT_EQ(Exchange({records::Nop()})[21], 0);
}

TEST_F(EmulatorTest, ModbusDevicesAnswerInTheirRequestsPlaces)
{
    Connect();
    module.SetModbusRegister(3, 7, 0xBEEF);
    module.FailModbusRegister(3, 9);
    const Bytes batch = {
        6, 5, 3, 0x03, 0, 7, 0, 1,                       // read 7: 0xBEEF
        9, 6, 3, 0x10, 0, 8, 0, 1, 2, 0x12, 0x34,        // write 8
        6, 5, 3, 0x03, 0, 9, 0, 1,                       // read 9: exception
        6, 5, 4, 0x03, 0, 1, 0, 1,                       // no device 4
        0, 0};
    Bytes answer = Exchange({records::ModbusSend(batch)});
    EXPECT_EQ(answer[26] & kStatusModbusReady, kStatusModbusReady);
    answer = Exchange({records::ModbusFetch()});
    ASSERT_EQ(answer[21], 29);
    ASSERT_EQ(answer[20], batch.size());
    const Bytes reply(answer.begin() + 22, answer.end());
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 7), (Bytes{0, 5, 3, 0x03, 2, 0xBE, 0xEF}));
    EXPECT_EQ(Bytes(reply.begin() + 8, reply.begin() + 16), (Bytes{0, 6, 3, 0x10, 0, 8, 0, 1}));
    EXPECT_EQ(Bytes(reply.begin() + 19, reply.begin() + 24), (Bytes{0, 3, 3, 0x83, 2}));
    EXPECT_EQ(Bytes(reply.begin() + 27, reply.begin() + 29), (Bytes{1, 0}));
    EXPECT_EQ(Bytes(reply.end() - 2, reply.end()), (Bytes{0, 0}));
    EXPECT_EQ(module.ModbusRegister(3, 8), 0x1234);
    // Sent once: the bit is gone and a new fetch gets a status.
    answer = Exchange({records::ModbusFetch()});
    EXPECT_EQ(answer[21], 0);
    EXPECT_EQ(answer[26] & kStatusModbusReady, 0);
}

TEST_F(EmulatorTest, StopConditionLatchesAndStopsTheMotion)
{
    Connect();
    Exchange({records::StopCondition(0x4, 0x4, 0, FirmwareFeaturesOf("Sw V1.35")), Pos(1, 0), Pos(2, 0)});
    EXPECT_EQ(module.Gauge(), 2);
    module.SetInputs(0x4);
    EXPECT_EQ(module.Gauge(), 0);
    Bytes answer = Exchange({Pos(3, 0)});
    EXPECT_EQ(answer[26] & kStatusStopLatched, kStatusStopLatched);
    EXPECT_EQ(module.Gauge(), 0);
    module.SetInputs(0);
    answer = Exchange({records::StopCondition(0x4, 0x4, 0, FirmwareFeaturesOf("Sw V1.35")), Pos(4, 0)});
    EXPECT_EQ(answer[26] & kStatusStopLatched, 0);
    EXPECT_EQ(module.Gauge(), 1);
    // The e-stop mask shows while its input matches.
    Exchange({records::StopCondition(0, 0x1, 0x1, FirmwareFeaturesOf("Sw V1.35"))});
    module.SetInputs(0x1);
    EXPECT_EQ(module.Status() & (kStatusEmergencyStop | kStatusStopLatched), kStatusEmergencyStop | kStatusStopLatched);
}

TEST_F(EmulatorTest, SwitchesFollowTheAxisAndStopAtTheFirstPositionPast)
{
    Connect();
    // CncBrik pins 10 and 15 read bits 0 and 4; the home switch on from 300 up, the probe
    // normally closed below -50, a limit on a pin without an input bit reads nothing.
    // Only the switches' bits: the released e-stop's bit cleared.
    module.SetInputs(0);
    module.SetSwitch(0, SwitchRole::kHome, {10, 300, 1});
    module.SetSwitch(0, SwitchRole::kProbe, {15, -50, -1, true});
    module.SetSwitch(0, SwitchRole::kLimitPlus, {14, 0, 1});
    EXPECT_EQ(module.Inputs(), 0x10u);
    std::vector<CommandRecord> stream = {records::StopCondition(0x1, 0x1, 0, FirmwareFeaturesOf("Sw V1.35"))};
    for (uint16_t i = 1; i <= 6; ++i)
        stream.push_back(Pos(i, i * 100 + 50));
    Exchange(stream);
    clock.Advance(6 * 5000);
    // Stopped at 350, the first position past the switch: the rest is gone.
    EXPECT_EQ(module.AxisCount(0), 350);
    EXPECT_EQ(module.LastRef(), 3);
    EXPECT_EQ(module.Gauge(), 0);
    Bytes answer = Exchange({records::Nop()});
    EXPECT_EQ(answer[26] & kStatusStopLatched, kStatusStopLatched);
    EXPECT_EQ(answer[27], 0x11);
    // A new counter moves the numbers, not the switch.
    Exchange({records::SetCounter(0, 0)});
    EXPECT_EQ(module.Travel(0), 350);
    EXPECT_EQ(module.Inputs(), 0x11u);
    Exchange({records::StopCondition(0, 0, 0, FirmwareFeaturesOf("Sw V1.35")), Pos(7, -400)});
    clock.Advance(5000);
    EXPECT_EQ(module.Travel(0), -50);
    EXPECT_EQ(module.Inputs(), 0x0u);
    // A NetWix2's reference switch 1 is pin 21, bit 3.
    EXPECT_EQ(InputBitOfPin("NetWix2 Fennick-Electronics", 21), 3);
    EXPECT_EQ(InputBitOfPin("NetWix Fennick-Electronics", 35), 12);
    EXPECT_EQ(InputBitOfPin("CncBrik Fennick-Electronics", 31), 9);
    EXPECT_EQ(InputBitOfPin("Quorvan Fennick-Electronics", 10), -1);
}

// Counters set across the ends of the 32-bit range wrap as the module's do: the numbers change,
// the switch frame does not.
TEST_F(EmulatorTest, SetCounterWrapsAtTheEndsOfTheRange)
{
    Connect();
    module.SetSwitch(0, SwitchRole::kHome, {10, 300, 1});
    const struct {
        int32_t first, second;
    } cases[] = {
        {INT32_MAX, INT32_MIN},
        {INT32_MIN, INT32_MAX},
        {-1, INT32_MAX},
        {INT32_MAX, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        Exchange({records::SetCounter(0, c.first), records::SetCounter(0, c.second)});
        EXPECT_EQ(module.AxisCount(0), c.second);
        EXPECT_EQ(module.Travel(0), 0);
        EXPECT_EQ(module.Inputs() & 0x1u, 0u);
    }
    // Moving on from there crosses the end of the range like the counters.
    Exchange({records::SetCounter(0, INT32_MAX - 100), Pos(1, static_cast<int32_t>(INT32_MIN + 299))});
    clock.Advance(5000);
    EXPECT_EQ(module.AxisCount(0), INT32_MIN + 299);
    EXPECT_EQ(module.Travel(0), 400);
    EXPECT_EQ(module.Inputs() & 0x1u, 0x1u);
}

// A handwheel module's potentiometers and selector in its last three words; an I/O extension
// module's outputs read back in its first eight inputs.
TEST_F(EmulatorTest, HandwheelChannelsAndPortixReadBack)
{
    ModuleIdentity wheelIdentity;
    wheelIdentity.name = "NetRask4 Drevant";
    wheelIdentity.mac = EmulatorMac(2);
    wheelIdentity.handwheel = true;
    EmulatedModule& wheel = emulator.AddModule(wheelIdentity);
    ModuleIdentity portixIdentity;
    portixIdentity.name = "NetPortix1 Drevant";
    portixIdentity.mac = EmulatorMac(3);
    EmulatedModule& portix = emulator.AddModule(portixIdentity);

    auto exchange = [&](const MacBytes& to, uint16_t number, const std::vector<CommandRecord>& records) {
        host.Packet(to, number, records);
        return host.Next().value_or(Bytes(kLinkHeaderSize + 40, 0));
    };
    host.Rescom(wheelIdentity.mac);
    ASSERT_TRUE(host.Next());
    wheel.SetHandwheelCounter(-7, 3);
    wheel.SetHandwheelChannels(995, 1000, 7);
    Bytes answer = exchange(wheelIdentity.mac, 1, {records::Nop()});
    ASSERT_EQ(answer[20], 8 + 4 * 6);
    EXPECT_EQ(Int32At(answer, 30), -7);
    EXPECT_EQ(Int32At(answer, 42), 995);
    EXPECT_EQ(Int32At(answer, 46), 1000);
    EXPECT_EQ(Int32At(answer, 50), 7);

    host.Rescom(portixIdentity.mac);
    ASSERT_TRUE(host.Next());
    portix.SetInputs(0x1F0F);
    EXPECT_EQ(portix.Inputs(), 0x1F00u);
    answer = exchange(portixIdentity.mac, 1, {records::Outputs(1, 0x0114)});
    EXPECT_EQ(portix.Inputs(), 0x1F14u);
    EXPECT_EQ(ReadLe16(answer.data() + 27), 0x1F14);
}

TEST_F(EmulatorTest, InjectedFaults)
{
    Connect();
    // Delayed answers leave when the clock has moved on.
    emulator.SetReplyDelay(20000);
    host.Packet(mac, ++sn, {records::Nop()});
    EXPECT_FALSE(host.Next(std::chrono::milliseconds(50)));
    clock.Advance(20000);
    EXPECT_TRUE(host.Next());
    emulator.SetReplyDelay(0);

    // Doubled answers carry the same number; doubled packets run once.
    emulator.SetDuplication(1, 1);
    host.Packet(mac, ++sn, {records::SetCounter(0, 9)});
    std::vector<Bytes> answers;
    while (auto next = host.Next(std::chrono::milliseconds(100)))
        answers.push_back(*next);
    // The packet and its copy are both answered, each answer twice.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(answers[2], answers[3]);
    EXPECT_EQ(FrameHeader::Read(answers[2]).sn, FrameHeader::Read(answers[0]).sn + 1);
    EXPECT_EQ(emulator.Duplicates(), 1u);
    EXPECT_EQ(module.AxisCount(0), 9);
    emulator.SetDuplication(0, 0);

    // Every answer lost; then a silent module ignores even a RESCOM.
    emulator.SetLoss(0, 1, 7);
    host.Packet(mac, ++sn, {records::Nop()});
    EXPECT_FALSE(host.Next(std::chrono::milliseconds(50)));
    emulator.SetLoss(0, 0, 7);
    module.SetSilent(true);
    host.Rescom();
    EXPECT_FALSE(host.Next(std::chrono::milliseconds(50)));
    module.SetSilent(false);
    host.Endcom(mac);
    EXPECT_TRUE(emulator.WaitFor([&] { return !module.LinkOpen(); }));
    host.Packet(mac, ++sn, {records::Nop()});
    EXPECT_FALSE(host.Next(std::chrono::milliseconds(50)));
}

} // namespace
} // namespace talvex::emu
