#include "input/HidReader.h"
#include "HidFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace talvex {
namespace {

using test::Bytes;
using test::ScriptedHidBackend;

constexpr int kVid = 0x015C, kPid = 0x0100;

std::string Hex(const unsigned char* data, int n)
{
    std::string out;
    char text[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, i ? " %02X" : "%02X", data[i]);
        out += text;
    }
    return out;
}

// A reader without a thread over the scripted library; every callback becomes one line of `log`:
// "C0"/"C1" connections, "R <bytes>" reports, "S <bytes>@<ms>" second-interface reports, "L" loss.
class ReaderRig {
public:
    explicit ReaderRig(int mode)
    {
        reader = std::make_unique<HID_API>(
            [this](const unsigned char* d, int n, std::uint32_t) { log.push_back("R " + Hex(d, n)); },
            [this](int c) { log.push_back("C" + std::to_string(c)); }, mode,
            [this](const unsigned char* d, int n, std::uint32_t) {
                log.push_back("S " + Hex(d, n) + "@" + std::to_string(time.Ms()));
            },
            time.Env(backend));
        reader->SetLossCallback([this] { log.push_back("L"); });
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            reader->Step();
    }
    // Starts, enumerates and switches reading on.
    void Open()
    {
        reader->SetVidPid(kVid, kPid);
        Steps(2);
        reader->SetAlwaysRead(true);
    }
    // Steps until the scripted stream of the node is played.
    void Play(const std::string& path = "/dev/hidraw0")
    {
        for (int guard = 0; backend.Pending(path) && guard < 10000; ++guard)
            reader->Step();
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    ScriptedHidBackend backend;
    test::FakeTime time;
    std::vector<std::string> log;
    std::unique_ptr<HID_API> reader;
};

using Lines = std::vector<std::string>;

TEST(HidReader, WithoutIdsNothingIsEnumerated)
{
    ReaderRig rig(1);
    rig.backend.records = {ScriptedHidBackend::Record(kVid, kPid, "/dev/hidraw0")};
    rig.Steps(5);
    EXPECT_EQ(rig.backend.enumerations, 0);
    EXPECT_FALSE(rig.reader->IsEnumerated());
    EXPECT_EQ(rig.Take(), Lines{"C0"});
}

TEST(HidReader, AbsentDeviceIsLookedForAgainAfter200Ms)
{
    ReaderRig rig(1);
    rig.backend.records = {ScriptedHidBackend::Record(0x1234, kPid, "/dev/hidraw0")};
    rig.reader->SetVidPid(kVid, kPid);
    rig.Steps(2);
    EXPECT_TRUE(rig.reader->IsEnumerated());
    EXPECT_FALSE(rig.reader->IsConnected());
    EXPECT_EQ(rig.time.sleeps, std::vector<int>{200});
    rig.Steps(1);
    EXPECT_EQ(rig.backend.enumerations, 2);
    EXPECT_EQ(rig.reader->Diagnose().records, 0);
}

TEST(HidReader, ModeOneDeliversChangedReportsAndTheFirstAfterEachEnumeration)
{
    ReaderRig rig(1);
    // hidraw lists one record per top-level collection of a node: the node is opened once.
    rig.backend.records = {ScriptedHidBackend::Record(kVid, kPid, "/dev/hidraw0", 0),
                           ScriptedHidBackend::Record(kVid, kPid, "/dev/hidraw0", 0)};
    rig.Open();
    EXPECT_EQ(rig.backend.opens, 1);
    for (const Bytes& r : {Bytes{1, 2}, Bytes{1, 2}, Bytes{1, 3}, Bytes{1, 3}, Bytes{1, 2}})
        rig.backend.Report("/dev/hidraw0", r);
    rig.Play();
    EXPECT_EQ(rig.Take(), (Lines{"C0", "C1", "R 01 02", "R 01 03", "R 01 02"}));

    // Given up and found again: the unchanged state is delivered once more.
    rig.backend.Fail("/dev/hidraw0", 102);
    rig.backend.Report("/dev/hidraw0", {1, 2});
    rig.Play();
    EXPECT_EQ(rig.Take(), (Lines{"L", "C0", "C1", "R 01 02"}));
}

TEST(HidReader, ModeTwoJudgesControlBytesAndTheWheel)
{
    ReaderRig rig(2);
    rig.backend.records = {ScriptedHidBackend::Record(0x10CE, 0xEB70, "/dev/hidraw1", 1),
                           ScriptedHidBackend::Record(0x10CE, 0xEB70, "/dev/hidraw0", 0)};
    rig.reader->SetVidPid(0x10CE, 0xEB70);
    rig.Steps(2);
    rig.reader->SetAlwaysRead(true);
    EXPECT_EQ(rig.backend.opens, 1); // interface 0 only
    const std::string dev = "/dev/hidraw0";
    struct Case {
        Bytes report;
        bool delivered;
    };
    const std::vector<Case> cases = {
        {{4, 9, 1, 2, 3, 4, 0, 7}, true},  // first
        {{5, 8, 1, 2, 3, 4, 0, 6}, false}, // bytes 0, 1 and 7 are not compared
        {{4, 9, 1, 2, 3, 4, 1, 7}, true},  // the wheel moved
        {{4, 9, 1, 2, 3, 4, 1, 7}, true},  // and again
        {{4, 9, 1, 2, 3, 5, 0, 7}, true},  // a control byte changed
        {{4, 1, 2, 5, 0, 9}, true},        // six bytes: 1..3 and 4
        {{4, 1, 2, 5, 0, 8}, false},
        {{4, 1, 2, 5, 2, 8}, true},
        {{4, 1, 2}, true}, // too short to compare
        {{4, 1, 2}, true},
    };
    for (const Case& c : cases) {
        rig.Take();
        rig.backend.Report(dev, c.report);
        rig.Play(dev);
        EXPECT_EQ(rig.Take().size(), c.delivered ? 1u : 0u) << Hex(c.report.data(), int(c.report.size()));
    }
    // Feature reports go to interface 0.
    const unsigned char feature[3] = {6, 1, 2};
    EXPECT_TRUE(rig.reader->SendFeatureReport(feature, 3));
    ASSERT_EQ(rig.backend.Features().size(), 1u);
    EXPECT_EQ(rig.backend.Features()[0].path, dev);
}

TEST(HidReader, ModeThreeSecondInterfaceAndZeroReports)
{
    ReaderRig rig(3);
    rig.backend.records = {ScriptedHidBackend::Record(0x04D8, 0x0666, "/dev/hidraw0", 0),
                           ScriptedHidBackend::Record(0x04D8, 0x0666, "/dev/hidraw1", 1)};
    rig.reader->SetVidPid(0x04D8, 0x0666);
    rig.Steps(2);
    rig.reader->SetAlwaysRead(true);
    rig.Take();
    // 150 passes of 20 ms: a non-zero report every time, also unchanged; zero reports at most
    // every 2000 ms after the last delivery.
    for (int i = 0; i < 150; ++i) {
        if (i >= 10 && i <= 12)
            rig.backend.Report("/dev/hidraw1", {0, 7});
        else
            rig.backend.Report("/dev/hidraw1", {0, 0});
        rig.Steps(1);
    }
    int zeros = 0, others = 0;
    for (const std::string& line : rig.Take())
        (line.rfind("S 00 00@", 0) == 0 ? zeros : others) += 1;
    EXPECT_EQ(others, 3);
    EXPECT_EQ(zeros, 1);

    // Without interface 1 the second slot is never read, and the device is never reset for it.
    ReaderRig single(3);
    single.backend.records = {ScriptedHidBackend::Record(0x04D8, 0x0666, "/dev/hidraw0", 0)};
    single.reader->SetVidPid(0x04D8, 0x0666);
    single.Steps(2);
    single.reader->SetAlwaysRead(true);
    single.Steps(200);
    EXPECT_EQ(single.backend.ReadsOf("/dev/hidraw1"), 0);
    EXPECT_TRUE(single.reader->IsConnected());
    EXPECT_EQ(single.backend.enumerations, 1);

    // Without interface 0 nothing is read at all.
    ReaderRig second(3);
    second.backend.records = {ScriptedHidBackend::Record(0x04D8, 0x0666, "/dev/hidraw1", 1)};
    second.reader->SetVidPid(0x04D8, 0x0666);
    second.reader->SetAlwaysRead(true);
    second.Steps(6);
    EXPECT_FALSE(second.reader->IsConnected());
    EXPECT_EQ(second.backend.ReadsOf("/dev/hidraw1"), 0);
    EXPECT_EQ(second.backend.liveHandles, 1); // reopened every pass, the old handle closed
}

TEST(HidReader, FailuresAreCountedInARow)
{
    ReaderRig rig(1);
    rig.backend.records = {ScriptedHidBackend::Record(kVid, kPid, "/dev/hidraw0")};
    rig.Open();
    rig.backend.Report("/dev/hidraw0", {1});
    rig.backend.Fail("/dev/hidraw0", 101);
    rig.backend.Report("/dev/hidraw0", {2});
    rig.backend.Fail("/dev/hidraw0", 1);
    rig.backend.Report("/dev/hidraw0", {3});
    rig.Play();
    EXPECT_EQ(rig.Take(), (Lines{"C0", "C1", "R 01", "L", "R 02", "L", "R 03"}));
    EXPECT_TRUE(rig.reader->IsConnected());
    EXPECT_EQ(rig.backend.liveHandles, 1);

    // The 102nd failure in a row gives the device up, closes its handle and looks for it again.
    rig.backend.Fail("/dev/hidraw0", 102);
    rig.Play();
    EXPECT_EQ(rig.Take(), (Lines{"L", "C0"}));
    EXPECT_FALSE(rig.reader->IsConnected());
    EXPECT_EQ(rig.backend.liveHandles, 0);
    rig.Steps(1);
    EXPECT_EQ(rig.Take(), Lines{"C1"});
    EXPECT_EQ(rig.backend.liveHandles, 1);
    EXPECT_EQ(rig.backend.enumerations, 2);
}

TEST(HidReader, OpenFailureKeepsTheLibraryReason)
{
    ReaderRig rig(1);
    rig.backend.records = {ScriptedHidBackend::Record(kVid, kPid, "/dev/hidraw3")};
    rig.backend.openErrors["/dev/hidraw3"] = "Permission denied";
    rig.Open();
    EXPECT_FALSE(rig.reader->IsConnected());
    EXPECT_EQ(rig.reader->Diagnose().records, 1);
    EXPECT_EQ(rig.reader->Diagnose().openError, "Permission denied");
    EXPECT_EQ(rig.Take(), Lines{"C0"});
}

TEST(HidReader, WithoutLibraryTheReaderEnds)
{
    ReaderRig rig(1);
    rig.backend.startError = "no hidraw";
    rig.reader->SetVidPid(kVid, kPid);
    EXPECT_FALSE(rig.reader->Step());
    EXPECT_TRUE(rig.reader->HasEnded());
    EXPECT_FALSE(rig.reader->IsEnumerated());
    EXPECT_TRUE(rig.reader->Diagnose().noLibrary);
    EXPECT_EQ(rig.Take(), Lines{"C0"});
}

TEST(HidReader, DestructorEndsAThreadThatWaitsInARead)
{
    ScriptedHidBackend backend;
    backend.records = {ScriptedHidBackend::Record(kVid, kPid, "/dev/hidraw0")};
    backend.realTimeouts = true;
    HidReaderEnv env;
    env.backend = &backend;
    auto reader = std::make_unique<HID_API>(nullptr, nullptr, 1, nullptr, env);
    reader->SetVidPid(kVid, kPid);
    reader->WaitForEnumeration(2000);
    ASSERT_TRUE(reader->IsConnected());
    reader->SetAlwaysRead(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto start = std::chrono::steady_clock::now();
    reader.reset();
    // Bounds a hang, not the speed: one read time-out plus one pause is what it may take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(backend.liveHandles, 0);
}

} // namespace
} // namespace talvex
