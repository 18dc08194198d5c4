// The module's replies into the link's reply store: status, positions, parameters and Modbus
// data, and frames that are short, oversized or lie about their length. Frames are exactly as
// long as built, so a read past their end is caught by the address sanitizer.
#include "TraceCapture.h"
#include "driver/CommandRecords.h"
#include "driver/NetworkBuffer.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvex::test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Reply {
    uint8_t cmd = 0;
    uint16_t gauge = 0;
    int16_t refNum = 0;
    uint8_t status = 0;
    uint32_t inputs = 0;
    std::vector<int32_t> values;
};

// A reply frame: [hlpLen][cmd][gauge][ref][status][inputs][values], llpLen = hlpLen + 2.
Bytes ReplyFrame(uint16_t sn, const Reply& r)
{
    Bytes payload = {0, r.cmd};
    payload.push_back(static_cast<uint8_t>(r.gauge));
    payload.push_back(static_cast<uint8_t>(r.gauge >> 8));
    payload.push_back(static_cast<uint8_t>(r.refNum));
    payload.push_back(static_cast<uint8_t>(static_cast<uint16_t>(r.refNum) >> 8));
    payload.push_back(r.status);
    for (int i = 0; i < 3; ++i)
        payload.push_back(static_cast<uint8_t>(r.inputs >> (8 * i)));
    for (int32_t v : r.values) {
        for (int i = 0; i < 4; ++i)
            payload.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    payload[0] = static_cast<uint8_t>(payload.size() - 2);
    Bytes frame(kLinkHeaderSize, 0);
    FrameHeader h;
    h.llpLen = static_cast<int16_t>(payload.size());
    h.sn = sn;
    h.ab = 0xFF;
    h.Write(frame);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// A frame whose reply is the given payload bytes ([hlpLen][cmd]...), llpLen as given.
Bytes RawReply(uint16_t sn, Bytes payload, int16_t llpLen)
{
    Bytes frame(kLinkHeaderSize, 0);
    FrameHeader h;
    h.llpLen = llpLen;
    h.sn = sn;
    h.ab = 0xFF;
    h.Write(frame);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::vector<int32_t> Positions(NetworkBuffer& link, int16_t* ref = nullptr)
{
    std::vector<int32_t> p(6, -7);
    link.CopyPositions(p.data(), 6, ref);
    return p;
}

class ReplyStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link.CreateTimers(alarm);
        link.SetJobList(jobs);
        link.SetModStat(STAT_RESCOM);
        link.SetModStat(STAT_CONNECTED);
    }
    void Receive(const Bytes& frame) { link.ReceivePacket(frame); }
    void Receive(const Reply& r) { Receive(ReplyFrame(++sn, r)); }
    int Gauge()
    {
        int level = -1;
        link.GetStatus(&level, nullptr);
        return level;
    }
    int16_t Ref()
    {
        int16_t ref = 0;
        link.CopyPositions(nullptr, 0, &ref);
        return ref;
    }

    ManualClock clock;
    AlarmClock alarm{clock};
    JobList jobs; // never started: nothing is sent here
    NetworkBuffer link;
    uint16_t sn = 0;
};

TEST_F(ReplyStoreTest, StatusWithoutValuesKeepsThePositions)
{
    Receive(Reply{2, 10, 5, 0x01, 0x030201, {11, 22, 33}});
    EXPECT_EQ(Positions(link), (std::vector<int32_t>{11, 22, 33, 0, 0, 0}));

    Receive(Reply{0, 40, -3, 0x0A, 0xABCDEF, {}});
    int status = -1;
    int level = -1;
    link.GetStatus(&level, &status);
    EXPECT_EQ(level, 40);
    EXPECT_EQ(status, 0x0A);
    EXPECT_EQ(link.GetInputs(), 0xABCDEFu);
    int16_t ref = 0;
    EXPECT_EQ(Positions(link, &ref), (std::vector<int32_t>{11, 22, 33, 0, 0, 0}));
    EXPECT_EQ(ref, -3);
}

TEST_F(ReplyStoreTest, KeepsNineAxisValuesAndIgnoresTheRest)
{
    // hlpLen 32: six values.
    Receive(Reply{2, 0, 1, 0, 0, {1, 2, 3, 4, 5, 6}});
    EXPECT_EQ(Positions(link), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    // hlpLen 48: ten values, nine are kept; callers see six at most.
    Receive(Reply{2, 0, 2, 0, 0, {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10}});
    std::vector<int32_t> seven(7, 99);
    link.CopyPositions(seven.data(), 7);
    EXPECT_EQ(seven, (std::vector<int32_t>{-1, -2, -3, -4, -5, -6, 99}));
    // A long but well-formed reply still carries its header.
    std::vector<int32_t> many(61, 5);
    Receive(Reply{2, 77, 3, 0, 0, many});
    EXPECT_EQ(Gauge(), 77);
    EXPECT_EQ(Positions(link), std::vector<int32_t>(6, 5));
}

TEST_F(ReplyStoreTest, ParameterReplyKeepsTheReference)
{
    Receive(Reply{2, 0, 12, 0, 0, {}});
    const uint32_t before = link.ParamReplies();
    Receive(Reply{23, 3, 99, 0x10, 0x000001, {100, -200, 300, 400, 500, 600, 700}});
    EXPECT_EQ(link.ParamReplies(), before + 1);
    EXPECT_EQ(Ref(), 12);
    EXPECT_EQ(Gauge(), 3);
    EXPECT_EQ(link.GetInputs(), 1u);
    std::vector<int32_t> params(6, 0);
    link.CopyParams(params.data(), 8);
    EXPECT_EQ(params, (std::vector<int32_t>{100, -200, 300, 400, 500, 600}));
    EXPECT_EQ(Positions(link), std::vector<int32_t>(6, 0));
    // A parameter reply without values sets the reference like a status.
    Receive(Reply{23, 3, 13, 0, 0, {}});
    EXPECT_EQ(Ref(), 13);
    EXPECT_EQ(link.ParamReplies(), before + 2);
}

TEST_F(ReplyStoreTest, ModbusReplyIsTakenOnce)
{
    const Bytes batch = {0, 5, 1, 3, 2, 0x12, 0x34, 0, 0, 0, 0, 0};
    Bytes payload = {static_cast<uint8_t>(batch.size()), 29};
    payload.insert(payload.end(), batch.begin(), batch.end());
    Receive(RawReply(++sn, payload, static_cast<int16_t>(payload.size())));
    uint8_t small[4] = {};
    EXPECT_EQ(link.TakeModbusReply(small, 4), 4);
    EXPECT_EQ(Bytes(small, small + 4), Bytes(batch.begin(), batch.begin() + 4));
    uint8_t all[256] = {};
    EXPECT_EQ(link.TakeModbusReply(all, 256), 0);
    EXPECT_EQ(link.TakeModbusReply(nullptr, 10), 0);

    Receive(RawReply(++sn, payload, static_cast<int16_t>(payload.size())));
    EXPECT_EQ(link.TakeModbusReply(all, 0), 0);
    EXPECT_EQ(link.TakeModbusReply(all, 256), static_cast<int>(batch.size()));
    EXPECT_EQ(Bytes(all, all + batch.size()), batch);
}

struct BadReply {
    const char* name;
    Bytes payload;
    int16_t llpLen;
    const char* trace;
};

class BadReplyTest : public ReplyStoreTest, public ::testing::WithParamInterface<BadReply> {};

// The acknowledgement counts; the data do not, and nothing beyond the frame is read.
TEST_P(BadReplyTest, IsRefusedAndTraced)
{
    const BadReply& c = GetParam();
    Receive(Reply{2, 50, 4, 0x01, 7, {1, 2, 3, 4, 5, 6}});
    TraceCapture trace;
    Receive(RawReply(++sn, c.payload, c.llpLen));

    EXPECT_EQ(Gauge(), 50);
    EXPECT_EQ(Ref(), 4);
    EXPECT_EQ(link.GetInputs(), 7u);
    EXPECT_EQ(Positions(link), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(link.Snapshot().lastRecvSn, sn - 1);
    // Counted when its shape is wrong; an identification is only not the link's.
    EXPECT_EQ(link.MalformedFrames(), c.trace ? 1u : 0u);
    if (c.trace) {
        EXPECT_TRUE(trace.Contains(c.trace)) << c.trace;
    }
}

Bytes Payload(uint8_t hlpLen, uint8_t cmd, size_t bytes)
{
    Bytes p(bytes, 0x33);
    p[0] = hlpLen;
    p[1] = cmd;
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BadReplyTest,
    ::testing::Values(
        // hlpLen 48 announced, 32 bytes captured: refused, not read past the frame.
        BadReply{"LongerThanTheFrame", Payload(48, 2, 34), 34, "HandleRecvData Length Error ! llpLen=34 hlpLen=48"},
        BadReply{"LongerThanLlpLen", Payload(255, 2, 12), 10, "HandleRecvData Length Error ! llpLen=10 hlpLen=255"},
        BadReply{"ShortStatus", Payload(7, 2, 9), 9, "HandleRecvData Size Error ! llpLen=9 hlpLen=7"},
        BadReply{"ShortModbus", Payload(4, 29, 6), 6, "HandleRecvData Size Error ! llpLen=6 hlpLen=4"},
        BadReply{"FlashReplyOutsideAnUpdate", Payload(4, 15, 6), 6, "HandleRecvData Size Error"},
        BadReply{"EmptyReply", Payload(0, 2, 2), 2, "HandleRecvData Size Error ! llpLen=2 hlpLen=0"},
        // An identification is the scan's: never a status.
        BadReply{"Identification", [] {
                     Bytes p = {10, 0xFF, 'C', 'n', 'c', '\n', 'H', 'w', '\n', 'S', 'w', ' '};
                     return p;
                 }(),
                 12, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyStoreTest, OldReplyGivesNoData)
{
    Receive(ReplyFrame(10, Reply{2, 50, 4, 0, 0, {1}}));
    Receive(ReplyFrame(9, Reply{2, 60, 5, 0, 0, {2}}));
    Receive(ReplyFrame(10, Reply{2, 70, 6, 0, 0, {3}}));
    EXPECT_EQ(Gauge(), 50);
    EXPECT_EQ(Ref(), 4);
    EXPECT_EQ(Positions(link)[0], 1);
}

TEST_F(ReplyStoreTest, ShortFlashReplyDuringAnUpdateStoresWhatItHolds)
{
    Receive(Reply{2, 50, 4, 0x01, 7, {}});
    link.SetModStat(STAT_UPDATE);
    // hlpLen 4: gauge and reference only.
    Receive(RawReply(++sn, {4, 15, 9, 0, 0x22, 0x11}, 6));
    EXPECT_EQ(Gauge(), 9);
    EXPECT_EQ(Ref(), 0x1122);
    int status = -1;
    link.GetStatus(nullptr, &status);
    EXPECT_EQ(status, 0x01);
    EXPECT_EQ(link.GetInputs(), 7u);
    // hlpLen 1: nothing of the status fits.
    Receive(RawReply(++sn, {1, 15, 5}, 3));
    EXPECT_EQ(Gauge(), 9);
    EXPECT_EQ(Ref(), 0x1122);
    EXPECT_EQ(link.Snapshot().lastRecvSn, sn);
}

} // namespace
} // namespace talvex::test
