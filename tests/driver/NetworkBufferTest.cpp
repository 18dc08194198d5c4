// The reliable link against an emulated module over the in-process wire, on a clock the
// test moves by hand.
#include "LinkBench.h"
#include "TraceCapture.h"
#include "core/Logging.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

const Bytes kNop = {0, 0};

Bytes Record(uint8_t code, size_t dataBytes, uint8_t fill = 0)
{
    Bytes r(2 + dataBytes, fill);
    r[0] = code;
    r[1] = static_cast<uint8_t>(dataBytes);
    return r;
}

Bytes Position(uint8_t ref)
{
    return {2, 5, ref, 0, 0x10, 0x20, 0x30};
}

// The records of a packet as the module reads them.
std::vector<Bytes> RecordsOf(const emu::HostFrame& frame)
{
    std::vector<Bytes> records;
    const size_t end = kLinkHeaderSize + static_cast<size_t>(std::max<int16_t>(frame.header.llpLen, 0));
    for (size_t at = kLinkHeaderSize; at + 2 <= end; at += 2 + frame.bytes[at + 1])
        records.emplace_back(frame.bytes.begin() + at, frame.bytes.begin() + at + 2 + frame.bytes[at + 1]);
    return records;
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { bench.Connect(); }

    int64_t At(int64_t micros) const { return start + micros; }
    // Waits for the peer's n-th frame and returns it.
    emu::HostFrame FrameNo(size_t n)
    {
        EXPECT_TRUE(peer.WaitForFrames(n)) << "only " << peer.FrameCount() << " frames";
        const auto frames = peer.Frames();
        return frames.size() >= n ? frames[n - 1] : emu::HostFrame{};
    }
    // The module's status frame, straight into the link as the receive thread hands it.
    void Receive(uint16_t sn, uint8_t an, uint8_t ab, uint16_t gauge = 0, uint8_t status = 0)
    {
        link.ReceivePacket(LinkBench::StatusFrame(sn, an, ab, gauge, status));
    }
    // Eight packets on the wire, none acknowledged.
    void FillWindow()
    {
        peer.SetAnswering(false);
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(link.SendNow(Position(static_cast<uint8_t>(i))));
        ASSERT_TRUE(peer.WaitForFrames(8));
        ASSERT_EQ(link.Snapshot().used, 8);
    }
    bool WaitersAre(int n)
    {
        return LinkBench::Eventually([&] { return link.Snapshot().waiting == n; });
    }

    ManualClock clock;
    const int64_t start = clock.Now();
    LinkBench bench{clock};
    NetworkBuffer& link = *bench.link;
    emu::ModuleEmulator& peer = *bench.peer;
};

TEST_F(LinkTest, NumbersFromOneAndCarriesTheModulesNumber)
{
    ASSERT_TRUE(link.SendNow(kNop));
    const emu::HostFrame first = FrameNo(1);
    EXPECT_EQ(first.header.sn, 1);
    EXPECT_EQ(first.header.an, 0);
    EXPECT_EQ(first.header.ab, 0xFF);
    EXPECT_EQ(first.header.llpLen, 2);
    EXPECT_EQ(first.bytes.size(), 22u);
    EXPECT_EQ(first.header.destination, kModuleMac);
    EXPECT_EQ(first.header.source, kHostMac);
    EXPECT_EQ(first.header.etherType, kLinkEtherType);
    ASSERT_TRUE(LinkBench::Eventually([&] { return link.Snapshot().used == 0; }));

    // The peer answered with its sn 1: the host's next frame acknowledges it.
    ASSERT_TRUE(link.SendNow(kNop));
    EXPECT_EQ(FrameNo(2).header.sn, 2);
    EXPECT_EQ(FrameNo(2).header.an, 1);

    // A reset (a new scan) starts the numbering over.
    ASSERT_TRUE(LinkBench::Eventually([&] { return link.Snapshot().used == 0; }));
    bench.Connect();
    ASSERT_TRUE(link.SendNow(kNop));
    EXPECT_EQ(FrameNo(3).header.sn, 1);
    EXPECT_EQ(FrameNo(3).header.an, 0);
}

TEST_F(LinkTest, TenRecordsGoAtOnceFewerAfterFiveQuietMilliseconds)
{
    for (uint8_t i = 0; i < 10; ++i)
        ASSERT_TRUE(link.SendBundled(Position(i)));
    const emu::HostFrame ten = FrameNo(1);
    ASSERT_EQ(RecordsOf(ten).size(), 10u);
    EXPECT_EQ(RecordsOf(ten)[9], Position(9));
    EXPECT_EQ(link.TimerDeadline(LinkTimer::kBundle), 0);

    // Each record restarts the 5 ms: one 4 ms after the other keeps the bundle open.
    ASSERT_TRUE(link.SendBundled(Position(10)));
    EXPECT_EQ(link.TimerDeadline(LinkTimer::kBundle), At(5000));
    clock.Advance(4000);
    ASSERT_TRUE(link.SendBundled(Position(11)));
    EXPECT_EQ(link.TimerDeadline(LinkTimer::kBundle), At(9000));
    clock.Set(At(9000));
    const emu::HostFrame two = FrameNo(2);
    EXPECT_EQ(two.header.sn, 2);
    EXPECT_EQ(RecordsOf(two), (std::vector<Bytes>{Position(10), Position(11)}));
}

TEST_F(LinkTest, RecordThatDoesNotFitSendsTheBundleFirst)
{
    const Bytes big = Record(9, 198, 0xAA);   // 200 bytes
    const Bytes small = Record(17, 98, 0xBB); // 100 bytes
    ASSERT_TRUE(link.SendBundled(big));
    ASSERT_TRUE(link.SendBundled(small));
    const emu::HostFrame first = FrameNo(1);
    EXPECT_EQ(first.header.llpLen, 200);
    EXPECT_EQ(RecordsOf(first), std::vector<Bytes>{big});
    clock.Advance(5000);
    EXPECT_EQ(RecordsOf(FrameNo(2)), std::vector<Bytes>{small});

    // The largest record fills a packet by itself.
    const Bytes largest = Record(28, 254, 0xCC);
    ASSERT_TRUE(link.SendNow(largest));
    const emu::HostFrame third = FrameNo(3);
    EXPECT_EQ(third.header.llpLen, 256);
    EXPECT_EQ(third.bytes.size(), 276u);
    EXPECT_EQ(RecordsOf(third), std::vector<Bytes>{largest});
}

TEST_F(LinkTest, MalformedRecordsAreRefused)
{
    const std::vector<Bytes> bad = {{}, {2}, {2, 5, 1, 2}, {2, 0, 7}};
    for (const Bytes& record : bad) {
        EXPECT_FALSE(link.SendBundled(record)) << record.size();
        EXPECT_FALSE(link.SendNow(record)) << record.size();
    }
    EXPECT_FALSE(link.Snapshot().bundleOpen);
    EXPECT_EQ(link.Snapshot().lastSentSn, 0);
}

TEST_F(LinkTest, NinthPacketWaitsForAnAcknowledgement)
{
    FillWindow();
    auto ninth = std::async(std::launch::async, [&] { return link.SendNow(Position(9)); });
    ASSERT_TRUE(WaitersAre(1));

    // Only packet 5 acknowledged: nothing is released, packet 1 is repeated at once.
    Receive(1, 5, 0x80);
    EXPECT_EQ(link.Snapshot().used, 8);
    EXPECT_EQ(link.Snapshot().windowBase, 1);
    EXPECT_TRUE(peer.WaitFor([&] { return peer.CopiesOf(1) == 2; }));
    EXPECT_EQ(ninth.wait_for(0s), std::future_status::timeout);

    // 1 to 5 acknowledged: room for the ninth.
    Receive(2, 5, 0xFF);
    ASSERT_EQ(ninth.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(ninth.get());
    EXPECT_TRUE(peer.WaitFor([&] { return peer.CopiesOf(9) == 1; }));
    EXPECT_EQ(link.Snapshot().windowBase, 6);
}

TEST_F(LinkTest, SendersWokenTogetherShareOneBundle)
{
    FillWindow();
    auto a = std::async(std::launch::async, [&] { return link.SendBundled(Record(9, 3, 0xA)); });
    auto b = std::async(std::launch::async, [&] { return link.SendBundled(Record(9, 3, 0xB)); });
    ASSERT_TRUE(WaitersAre(2));
    Receive(1, 1, 0xFF);
    ASSERT_EQ(a.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(b.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
    clock.Advance(5000);
    const emu::HostFrame ninth = FrameNo(9);
    EXPECT_EQ(ninth.header.sn, 9);
    EXPECT_EQ(RecordsOf(ninth).size(), 2u);
    EXPECT_EQ(link.Snapshot().used, 8);
}

struct AckCase {
    const char* name;
    uint8_t an;
    uint8_t ab;
    uint16_t windowBase; // after the acknowledgement
    uint8_t rackOred;
    bool repeatsSix;
};

class AckBitmapTest : public LinkTest, public ::testing::WithParamInterface<AckCase> {};

// Packets 5 to 9 outstanding; the module reports 7 as its newest.
TEST_P(AckBitmapTest, ReleasesInOrderAndRepeatsTheGap)
{
    const AckCase c = GetParam();
    peer.SetAnswering(false);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(link.SendNow(kNop));
    ASSERT_TRUE(peer.WaitForFrames(4));
    Receive(1, 4, 0xFF);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(link.SendNow(kNop));
    ASSERT_TRUE(peer.WaitForFrames(9));
    LinkSnapshot s = link.Snapshot();
    ASSERT_EQ(s.lastSentSn, 9);
    ASSERT_EQ(s.windowBase, 5);
    ASSERT_EQ(s.rackOred, 0x07);

    clock.Advance(10000);
    Receive(2, c.an, c.ab);
    s = link.Snapshot();
    EXPECT_EQ(s.windowBase, c.windowBase);
    EXPECT_EQ(s.rackOred, c.rackOred);
    EXPECT_EQ(s.used, 9 - c.windowBase + 1);
    EXPECT_EQ(link.TimerDeadline(LinkTimer::kNoAck), At(10000 + 25000));

    // Whatever was repeated went ahead of the next packet.
    ASSERT_TRUE(link.SendNow(kNop));
    ASSERT_TRUE(peer.WaitFor([&] { return peer.CopiesOf(10) == 1; }));
    EXPECT_EQ(peer.CopiesOf(6), c.repeatsSix ? 2 : 1);
    for (uint16_t sn : {5, 7, 8, 9})
        EXPECT_EQ(peer.CopiesOf(sn), 1) << sn;
}

INSTANTIATE_TEST_SUITE_P(Link, AckBitmapTest,
                         ::testing::Values(AckCase{"SixMissing", 7, 0xBF, 6, 0x2F, true},
                                           AckCase{"AllUpToSeven", 7, 0xFF, 8, 0x3F, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, FrameAcknowledgingAnUnsentPacketIsIgnored)
{
    peer.SetAnswering(false);
    ASSERT_TRUE(link.SendNow(kNop));
    Receive(1, 0, 0xFF, 10); // acknowledges nothing new, but counts
    ASSERT_EQ(link.SinceLastReceive(), 0);
    clock.Advance(3000);
    const uint32_t accepted = StatRead(bench.stats.acksAccepted);

    Receive(2, 2, 0xFF, 77); // offset -1
    EXPECT_EQ(link.SinceLastReceive(), 3000);
    EXPECT_EQ(StatRead(bench.stats.acksAccepted), accepted);
    int level = -1;
    link.GetStatus(&level, nullptr);
    EXPECT_EQ(level, 10 + 0);
    EXPECT_EQ(link.Snapshot().used, 1);
    EXPECT_EQ(link.Snapshot().lastRecvSn, 1);
}

TEST_F(LinkTest, RefusesMalformedModuleFrames)
{
    peer.SetAnswering(false);
    ASSERT_TRUE(link.SendNow(kNop));
    Receive(1, 0, 0xFF, 10);
    clock.Advance(3000);

    auto withLength = [](int16_t llpLen, size_t size) {
        Bytes f = LinkBench::StatusFrame(5, 1, 0xFF, 77);
        WriteLe16(f.data() + kLlpLenOffset, static_cast<uint16_t>(llpLen));
        f.resize(size);
        return f;
    };
    Bytes wrongType = LinkBench::StatusFrame(5, 1, 0xFF, 77);
    wrongType[12] = 0x08;
    wrongType[13] = 0x00;
    const std::vector<std::pair<const char*, Bytes>> frames = {
        {"other EtherType", wrongType},
        {"length below 2", withLength(1, 30)},
        {"ENDCOM from the module", withLength(-1, 30)},
        {"length beyond the frame", withLength(40, 30)},
        {"header only", withLength(10, 20)},
    };
    uint32_t refused = 0;
    for (const auto& [what, frame] : frames) {
        link.ReceivePacket(frame);
        EXPECT_EQ(link.SinceLastReceive(), 3000) << what;
        EXPECT_EQ(link.Snapshot().used, 1) << what;
        EXPECT_EQ(link.MalformedFrames(), ++refused) << what;
    }
    int level = -1;
    link.GetStatus(&level, nullptr);
    EXPECT_EQ(level, 10);

    // A reply too short for the status: the acknowledgement counts, the data do not.
    Bytes shortReply = withLength(4, 24);
    shortReply[20] = 2;
    link.ReceivePacket(shortReply);
    EXPECT_EQ(link.Snapshot().used, 0);
    EXPECT_EQ(link.SinceLastReceive(), 0);
    EXPECT_EQ(link.Snapshot().malformed, refused + 1);
    link.GetStatus(&level, nullptr);
    EXPECT_EQ(level, 10);
}

TEST_F(LinkTest, OldReplyStillAcknowledgesButKeepsItsData)
{
    peer.SetAnswering(false);
    ASSERT_TRUE(link.SendNow(kNop));
    ASSERT_TRUE(link.SendNow(kNop));
    Receive(5, 1, 0xFF, 50);
    Receive(4, 2, 0xFF, 40);
    EXPECT_EQ(link.Snapshot().used, 0);
    EXPECT_EQ(link.Snapshot().lastRecvSn, 5);
    int level = -1;
    link.GetStatus(&level, nullptr);
    EXPECT_EQ(level, 50);
}

TEST_F(LinkTest, ModuleFarAheadIsTakenAndTraced)
{
    TraceCapture trace;
    peer.SetAnswering(false);
    ASSERT_TRUE(link.SendNow(kNop));
    ASSERT_TRUE(peer.WaitForFrames(1));
    Receive(1, 1, 0xFF);
    Receive(11, 1, 0xFF, 42); // frames 2 to 10 of the module were lost

    EXPECT_EQ(link.Snapshot().an, 11);
    int gauge = -1;
    link.GetStatus(&gauge, nullptr);
    EXPECT_EQ(gauge, 42);
    ASSERT_TRUE(link.SendNow(kNop));
    EXPECT_EQ(FrameNo(2).header.an, 11);
    EXPECT_TRUE(trace.Contains("HandleSendAck: 8 packets lost!"));
}

TEST_F(LinkTest, BufferLevelCountsGaugeUnacknowledgedAndOpenBundle)
{
    peer.SetAnswering(false);
    for (uint8_t i = 0; i < 23; ++i)
        ASSERT_TRUE(link.SendBundled(Position(i)));
    ASSERT_TRUE(link.SendBundled(Record(9, 3))); // not a motion record
    ASSERT_TRUE(peer.WaitForFrames(2));
    Receive(1, 0, 0xFF, 100, 0x11);
    int level = -1, status = -1;
    EXPECT_EQ(link.GetStatus(&level, &status), 0x11);
    EXPECT_EQ(level, 123);
    EXPECT_EQ(status, 0x11);
    EXPECT_EQ(link.Snapshot().usedCmd, 20);
    link.ClearStatusModbus();
    EXPECT_EQ(link.GetStatus(nullptr, nullptr), 0x01);
}

// A new stop condition clears the module's latch when the module takes it: until it is
// acknowledged, a latch reported belongs to the old condition and is left out.
TEST_F(LinkTest, ALatchIsLeftOutUntilTheNewStopConditionIsAcknowledged)
{
    peer.SetAnswering(false);
    ASSERT_TRUE(link.SendNow(kNop));
    ASSERT_TRUE(peer.WaitForFrames(1));
    Receive(1, 1, 0xFF, 0, 0x0B);
    EXPECT_EQ(link.GetStatus(nullptr, nullptr), 0x0B) << "latched under the condition in force";

    ASSERT_TRUE(link.SendNow(Record(11, 9)));
    EXPECT_EQ(link.GetStatus(nullptr, nullptr), 0x03) << "the latch read before goes with the send";
    Receive(2, 1, 0xFF, 0, 0x0B); // answers the NOP: the condition is not taken yet
    EXPECT_EQ(link.GetStatus(nullptr, nullptr), 0x03);
    Receive(3, 2, 0xFF, 0, 0x0A); // acknowledges it: latched anew under it
    EXPECT_EQ(link.GetStatus(nullptr, nullptr), 0x0A);
}

// 30 times on the wire and still not received although the module answers: the link is lost.
TEST_F(LinkTest, PacketDueAThirtyFirstTimeBreaksTheLink)
{
    peer.SetAnswering(false);
    ASSERT_TRUE(link.SendNow(kNop));
    ASSERT_TRUE(link.SendNow(kNop));
    ASSERT_TRUE(peer.WaitForFrames(2));
    uint16_t sn = 1;
    for (int copies = 2; copies <= NetworkBuffer::kMaxSends; ++copies) {
        Receive(sn++, 2, 0xBF); // 2 received, 1 missing
        ASSERT_TRUE(peer.WaitFor([&] { return peer.CopiesOf(1) == copies; })) << copies;
    }
    EXPECT_EQ(link.GetState(), STAT_CONNECTED);
    Receive(sn++, 2, 0xBF);
    ASSERT_TRUE(LinkBench::Eventually([&] { return link.GetState() == STAT_BROKEN; }));
    EXPECT_EQ(StatRead(bench.stats.linksLost), 1u);
    EXPECT_EQ(link.Snapshot().used, 0);
    EXPECT_EQ(peer.CopiesOf(1), NetworkBuffer::kMaxSends);
}

// The module goes silent with a full window: the newest packet is repeated at 25, 75, 175 ...
// ms, the link turns bad at 1775 ms and is lost at 11275 ms; the blocked senders fail.
TEST_F(LinkTest, SilentModuleRepeatScheduleThenBadThenLost)
{
    FillWindow();
    auto ninth = std::async(std::launch::async, [&] { return link.SendNow(Position(9)); });
    auto flush = std::async(std::launch::async, [&] { return link.FlushAndWait(); });
    ASSERT_TRUE(WaitersAre(2));

    std::vector<int64_t> expiries = {25, 75, 175, 375, 775, 1275, 1775};
    while (expiries.back() < 11275)
        expiries.push_back(expiries.back() + 500);
    ASSERT_EQ(expiries.size(), 26u);
    for (size_t k = 0; k < expiries.size(); ++k) {
        const int64_t due = At(expiries[k] * 1000);
        ASSERT_TRUE(LinkBench::Eventually([&] { return link.TimerDeadline(LinkTimer::kNoAck) == due; }))
            << "expiry " << k + 1 << " expected at " << expiries[k] << " ms, timer at "
            << (link.TimerDeadline(LinkTimer::kNoAck) - start) / 1000;
        EXPECT_EQ(link.ConnectionIsBad(), k >= 7) << "before expiry " << k + 1;
        clock.Set(due);
        if (k + 1 < expiries.size()) {
            ASSERT_TRUE(peer.WaitFor([&] { return peer.CopiesOf(8) == static_cast<int>(k) + 2; }));
        }
    }
    ASSERT_TRUE(LinkBench::Eventually([&] { return link.GetState() == STAT_BROKEN; }));
    EXPECT_EQ(StatRead(bench.stats.linksLost), 1u);
    EXPECT_EQ(peer.CopiesOf(8), 26);

    ASSERT_EQ(ninth.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(ninth.get());
    ASSERT_EQ(flush.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(flush.get());
    EXPECT_EQ(link.Snapshot().used, 0);
    EXPECT_EQ(link.TimerDeadline(LinkTimer::kNoAck), 0);
    EXPECT_EQ(link.TimerDeadline(LinkTimer::kIdle), 0);
    EXPECT_EQ(peer.CopiesOf(9), 0);
}

// A user that must not wait on a bad link: the link is lost at the expiry that makes it bad, and
// the blocked sender fails then.
TEST_F(LinkTest, GivenUpWhenBadTheLinkIsLostAsSoonAsItIsBad)
{
    link.SetGiveUpWhenBad(true);
    FillWindow();
    auto ninth = std::async(std::launch::async, [&] { return link.SendNow(Position(9)); });
    ASSERT_TRUE(WaitersAre(1));
    for (const int64_t ms : {25, 75, 175, 375, 775, 1275, 1775}) {
        ASSERT_TRUE(LinkBench::Eventually([&] { return link.TimerDeadline(LinkTimer::kNoAck) == At(ms * 1000); }))
            << ms << " ms";
        EXPECT_EQ(link.GetState(), STAT_CONNECTED) << ms << " ms";
        clock.Set(At(ms * 1000));
    }
    ASSERT_TRUE(LinkBench::Eventually([&] { return link.GetState() == STAT_BROKEN; }));
    EXPECT_FALSE(link.ConnectionIsBad());
    EXPECT_EQ(StatRead(bench.stats.linksLost), 1u);
    ASSERT_EQ(ninth.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(ninth.get());
}

// A homing or a probe waiting on the module polls it every 50 ms, and waits inside the driver
// once the window is full. The link is judged by the time since the module last answered, not
// since the newest poll: bad (and given up, when asked) 1775 ms into the silence, lost at
// 11275 ms, and a silence of a second is ridden out.
struct SilenceCase {
    const char* name;
    bool giveUpWhenBad;
    int64_t answersAgainMs; // 0: stays silent
    int64_t brokenAtMs;     // 0: the link holds
};

class PolledSilenceTest : public LinkTest, public ::testing::WithParamInterface<SilenceCase> {
protected:
    // Moves the driver time to `ms`, each no-acknowledge expiry on the way acting before the next;
    // notes the expiry that broke the link.
    void RunTo(int64_t ms)
    {
        for (;;) {
            const int64_t due = link.TimerDeadline(LinkTimer::kNoAck);
            if (due == 0 || due > At(ms * 1000))
                break;
            const LinkSnapshot before = link.Snapshot();
            clock.Set(due);
            ASSERT_TRUE(LinkBench::Eventually([&] {
                const LinkSnapshot s = link.Snapshot();
                return s.nack != before.nack || s.state != before.state;
            }));
            if (link.GetState() == STAT_BROKEN) {
                brokenAt = due;
                return;
            }
        }
        clock.Set(At(ms * 1000));
    }
    int64_t brokenAt = 0;
};

TEST_P(PolledSilenceTest, TheLinkIsJudgedByTheTimeSinceTheModuleLastAnswered)
{
    const SilenceCase c = GetParam();
    link.SetGiveUpWhenBad(c.giveUpWhenBad);
    peer.SetAnswering(false);
    std::future<bool> waiting; // the poll that found the window full
    int64_t badFrom = -1;      // the first poll that found the link bad
    const int64_t until = c.answersAgainMs ? c.answersAgainMs : c.brokenAtMs + 50;
    for (int64_t ms = 0; ms < until; ms += 50) {
        RunTo(ms);
        if (link.GetState() != STAT_CONNECTED)
            break;
        if (badFrom < 0 && link.ConnectionIsBad())
            badFrom = ms;
        if (link.Snapshot().used < NetworkBuffer::kWindow) {
            ASSERT_TRUE(link.SendNow(kNop));
        } else if (!waiting.valid()) {
            waiting = std::async(std::launch::async, [&] { return link.SendNow(kNop); });
            ASSERT_TRUE(WaitersAre(1));
        }
    }
    if (c.answersAgainMs) {
        ASSERT_EQ(link.GetState(), STAT_CONNECTED) << "lost " << (brokenAt - start) / 1000 << " ms into the silence";
        EXPECT_EQ(badFrom, -1);
        // The next repeat of the newest poll is answered: the waiting poll goes, the link holds.
        peer.SetAnswering(true);
        const int64_t due = link.TimerDeadline(LinkTimer::kNoAck);
        ASSERT_GT(due, clock.Now());
        clock.Set(due);
        ASSERT_TRUE(waiting.valid());
        ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
        EXPECT_TRUE(waiting.get());
        EXPECT_TRUE(LinkBench::Eventually([&] { return link.Snapshot().used == 0; }));
        EXPECT_EQ(link.GetState(), STAT_CONNECTED);
        EXPECT_EQ(link.Snapshot().nack, 0);
        EXPECT_EQ(StatRead(bench.stats.linksLost), 0u);
    } else {
        ASSERT_EQ(link.GetState(), STAT_BROKEN);
        EXPECT_EQ((brokenAt - start) / 1000, c.brokenAtMs) << "lost this many ms into the silence";
        EXPECT_EQ(badFrom, c.giveUpWhenBad ? -1 : 1800) << "the first poll that found the link bad";
        EXPECT_EQ(StatRead(bench.stats.linksLost), 1u);
        ASSERT_TRUE(waiting.valid());
        ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
        EXPECT_FALSE(waiting.get());
    }
}

INSTANTIATE_TEST_SUITE_P(Link, PolledSilenceTest,
                         ::testing::Values(SilenceCase{"ASecondIsRiddenOut", true, 1000, 0},
                                           SilenceCase{"GivenUpOnceBad", true, 0, 1775},
                                           SilenceCase{"LostAfterTheRepeats", false, 0, 11275}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, IdleLinkSendsANopEverySecond)
{
    EXPECT_EQ(link.TimerDeadline(LinkTimer::kIdle), At(1000000));
    clock.Set(At(1000000));
    const emu::HostFrame first = FrameNo(1);
    EXPECT_EQ(first.header.sn, 1);
    EXPECT_EQ(RecordsOf(first), std::vector<Bytes>{kNop});
    ASSERT_TRUE(LinkBench::Eventually([&] { return link.Snapshot().used == 0; }));
    EXPECT_EQ(link.TimerDeadline(LinkTimer::kIdle), At(2000000));
    clock.Set(At(2000000));
    EXPECT_EQ(FrameNo(2).header.sn, 2);

    // An acknowledgement that comes late must not end the keep-alive.
    ASSERT_TRUE(LinkBench::Eventually([&] { return link.Snapshot().used == 0; }));
    peer.SetAnswering(false);
    clock.Set(At(3000000));
    EXPECT_EQ(FrameNo(3).header.sn, 3);
    ASSERT_TRUE(LinkBench::Eventually([&] { return link.TimerDeadline(LinkTimer::kIdle) == At(4000000); }));
    clock.Set(At(4000000));
    ASSERT_TRUE(LinkBench::Eventually([&] { return link.TimerDeadline(LinkTimer::kIdle) == At(5000000); }));
    Receive(1, 3, 0xFF);
    clock.Set(At(5000000));
    ASSERT_TRUE(peer.WaitFor([&] { return peer.CopiesOf(4) >= 1; }));
}

TEST_F(LinkTest, NoEndcomWhileTheConnectionIsBad)
{
    ASSERT_TRUE(link.SendEndcom());
    const emu::HostFrame endcom = FrameNo(1);
    EXPECT_EQ(endcom.bytes.size(), 20u);
    EXPECT_EQ(static_cast<uint16_t>(endcom.header.llpLen), kEndcomLength);
    EXPECT_EQ(endcom.header.sn, 1);

    // The module stopped at the ENDCOM: reopened, it now stays silent.
    link.SetModStat(STAT_FREE);
    bench.Connect();
    peer.SetAnswering(false);
    ASSERT_TRUE(link.SendNow(kNop));
    for (int64_t ms : {25, 75, 175, 375, 775, 1275, 1775}) {
        ASSERT_TRUE(
            LinkBench::Eventually([&] { return link.TimerDeadline(LinkTimer::kNoAck) == At(ms * 1000); }));
        clock.Set(At(ms * 1000));
    }
    ASSERT_TRUE(LinkBench::Eventually([&] { return link.Snapshot().nack == 7; }));
    EXPECT_TRUE(link.ConnectionIsBad());
    EXPECT_FALSE(link.SendEndcom());
    EXPECT_EQ(link.Snapshot().lastSentSn, 1);
    EXPECT_EQ(link.Snapshot().used, 1);
}

TEST_F(LinkTest, FlushAndWaitReturnsOnceAllIsAcknowledged)
{
    for (uint8_t i = 0; i < 25; ++i)
        ASSERT_TRUE(link.SendBundled(Position(i)));
    EXPECT_TRUE(link.FlushAndWait());
    EXPECT_EQ(link.Snapshot().used, 0);
    EXPECT_EQ(peer.RecordCount(), 25u);
}

TEST_F(LinkTest, ClosingCancelsTheTimersAndEndsWaits)
{
    FillWindow();
    auto ninth = std::async(std::launch::async, [&] { return link.SendNow(kNop); });
    ASSERT_TRUE(WaitersAre(1));
    link.SetModStat(STAT_FREE);
    ASSERT_EQ(ninth.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(ninth.get());
    EXPECT_EQ(link.TimerDeadline(LinkTimer::kNoAck), 0);
    EXPECT_EQ(link.TimerDeadline(LinkTimer::kIdle), 0);
    EXPECT_EQ(link.TimerDeadline(LinkTimer::kBundle), 0);
    // Nothing more can come back on a closed link: no wait.
    EXPECT_FALSE(link.FlushAndWait());
}

TEST(LinkDeathTest, WaitingCallsRefuseACallerHoldingTheLinkLock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    NetworkBuffer link;
    const Bytes nop = kNop;
    EXPECT_DEATH(
        {
            std::lock_guard lock(link.LinkLock());
            link.SendNow(nop);
        },
        "holds the link lock");
    EXPECT_DEATH(
        {
            std::lock_guard lock(link.LinkLock());
            link.FlushAndWait();
        },
        "holds the link lock");
}

} // namespace
} // namespace talvex::test

namespace talvex::test {
namespace {

// Sequence numbers of both sides run through their 16-bit wrap: no wire, no send thread,
// the module's frames go straight into the link.
TEST(LinkNumbering, WrapsAroundSixteenBits)
{
    ManualClock clock;
    AlarmClock alarm(clock);
    JobList jobs; // never started: packets wait in it until released
    NetworkBuffer link;
    link.CreateTimers(alarm);
    link.SetJobList(jobs);
    link.SetModStat(STAT_RESCOM);
    link.SetModStat(STAT_CONNECTED);

    uint16_t moduleSn = 0;
    uint16_t sent = 0;
    for (int round = 0; round < 23000; ++round) {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(link.SendNow(kNop));
        sent = static_cast<uint16_t>(sent + 3);
        // The newest arrives first (its two before missing), then all three.
        link.ReceivePacket(LinkBench::StatusFrame(++moduleSn, static_cast<uint8_t>(sent), 0x9F));
        ASSERT_EQ(link.Snapshot().used, 3) << round;
        ++moduleSn;
        link.ReceivePacket(LinkBench::StatusFrame(moduleSn, static_cast<uint8_t>(sent), 0xFF, moduleSn));
        ASSERT_EQ(link.Snapshot().used, 0) << round;
    }
    const LinkSnapshot s = link.Snapshot();
    EXPECT_EQ(s.lastSentSn, sent);
    EXPECT_EQ(s.windowBase, static_cast<uint16_t>(sent + 1));
    EXPECT_EQ(s.lastRecvSn, moduleSn);
    EXPECT_EQ(s.an, static_cast<uint8_t>(moduleSn));
    int level = -1;
    link.GetStatus(&level, nullptr);
    EXPECT_EQ(level, moduleSn); // the newest reply's data were taken after the wrap
    EXPECT_EQ(jobs.QueuedCount(), 0u);
}

} // namespace
} // namespace talvex::test
