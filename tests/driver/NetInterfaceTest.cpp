// An adapter with its receive thread, against a peer on the same wire. Built twice: over an
// in-process wire (unit) and over a veth pair between two network namespaces (net).
#include "driver/NetInterface.h"
#include "driver/EtherFrame.h"
#include "driver/InProcessTransport.h"
#include "driver/PcapTransport.h"
#ifdef TALVEX_TEST_VETH
#include "support/NetNamespace.h"
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace talvex {
namespace {

using Frame = std::vector<uint8_t>;
// Upper bound for the waits in these tests. A wait ends as soon as its condition holds, so only a
// failing test spends the full ten seconds.
constexpr auto kPatience = std::chrono::seconds(10);

// Lays out destination in bytes 0 to 5, source in 6 to 11, EtherType in 12 and 13, zeros after
// that and the marker in the last byte. The size must be at least 15: at 14 the marker would
// overwrite the low byte of the EtherType.
Frame MakeFrame(const MacBytes& dst, const MacBytes& src, size_t size, uint8_t marker)
{
    Frame f(size, 0);
    std::memcpy(f.data(), dst.data(), 6);
    std::memcpy(f.data() + 6, src.data(), 6);
    // The EtherType goes on the wire high byte first, whatever the host's byte order.
    f[12] = kLinkEtherType >> 8;
    f[13] = kLinkEtherType & 0xFF;
    f[size - 1] = marker;
    return f;
}

// Collects dispatched frames on the adapter's receive thread and hands them to the test thread.
// The mutex guards both the frames and the adapter pointer.
class Recorder : public FrameDispatcher {
public:
    void DispatchPacket(NetInterface& adapter, std::span<const uint8_t> frame) override
    {
        std::lock_guard lock(mutex_);
        // Copies the bytes, so the recorded frame does not depend on how long the span stays
        // valid.
        frames_.emplace_back(frame.begin(), frame.end());
        adapter_ = &adapter;
        changed_.notify_all();
    }
    // Returns a copy of all frames so far, in order of dispatch. That may be more than n, or fewer
    // after a timeout, so callers check the size before they index.
    std::vector<Frame> WaitFor(size_t n)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kPatience, [&] { return frames_.size() >= n; });
        return frames_;
    }
    NetInterface* Adapter()
    {
        std::lock_guard lock(mutex_);
        return adapter_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Frame> frames_;
    NetInterface* adapter_ = nullptr;
};

// The driver's adapter and a peer (a module's place) on one wire.
class Wire {
public:
    virtual ~Wire() = default;
    virtual OpenedAdapter OpenAdapter() = 0;
    virtual FrameTransport& Peer() = 0;
    virtual MacBytes PeerMac() = 0;
    // Another handle on the adapter's own side of the wire (another program on that device).
    virtual std::unique_ptr<FrameTransport> OpenBeside() = 0;
};

class InProcessTestWire : public Wire {
public:
    OpenedAdapter OpenAdapter() override
    {
        return {"mem0", "in-process wire", {0x02, 0, 0, 0, 0, 0x01}, wire_.Attach()};
    }
    FrameTransport& Peer() override { return *peer_; }
    MacBytes PeerMac() override { return {0x02, 0, 0, 0, 0, 0x02}; }
    std::unique_ptr<FrameTransport> OpenBeside() override { return wire_.Attach(); }

private:
    // Must stay declared before peer_, whose initializer attaches to it.
    InProcessWire wire_;
    std::unique_ptr<InProcessTransport> peer_ = wire_.Attach();
};

#ifdef TALVEX_TEST_VETH
class VethTestWire : public Wire {
public:
    VethTestWire()
    {
        // The peer's device belongs to the second namespace, so both the open and the address
        // lookup run there. The handle is kept and used later from outside Run.
        veth_.B().Run([&] {
            std::string error;
            auto peer = PcapTransport::Open(test::VethPair::IfB(), error);
            if (!peer)
                throw std::runtime_error("cannot open the peer: " + error);
            if (!peer->SetFilter(kLinkCaptureFilter))
                throw std::runtime_error("cannot filter the peer: " + peer->ErrorText());
            peer_ = std::move(peer);
            peerMac_ = ReadEthernetMac(test::VethPair::IfB()).value();
        });
    }
    OpenedAdapter OpenAdapter() override
    {
        // Carries the result out of the lambda; still empty afterwards means that no adapter was
        // opened.
        std::optional<OpenedAdapter> adapter;
        veth_.A().Run([&] { adapter = PcapAdapterSource().OpenNextAdapter(); });
        if (!adapter)
            throw std::runtime_error("the veth adapter was not opened");
        return std::move(*adapter);
    }
    FrameTransport& Peer() override { return *peer_; }
    MacBytes PeerMac() override { return peerMac_; }
    std::unique_ptr<FrameTransport> OpenBeside() override
    {
        // Stays null when the open fails; the error text is dropped and the caller checks the
        // pointer.
        std::unique_ptr<FrameTransport> beside;
        veth_.A().Run([&] {
            std::string error;
            beside = PcapTransport::Open(test::VethPair::IfA(), error);
        });
        return beside;
    }

private:
    // Declared first and so destroyed last: the peer's capture handle closes before the pair goes
    // away.
    test::VethPair veth_;
    std::unique_ptr<PcapTransport> peer_;
    MacBytes peerMac_{};
};
#endif

class NetInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef TALVEX_TEST_VETH
        TALVEX_REQUIRE_NET_ROOT();
        wire = std::make_unique<VethTestWire>();
#else
        auto inProcess = std::make_unique<InProcessTestWire>();
        inProcessWire = inProcess.get();
        wire = std::move(inProcess);
#endif
        adapter = std::make_unique<NetInterface>(recorder, wire->OpenAdapter(), &stats);
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a
        // running receive thread.
        ASSERT_TRUE(adapter->StartReadThread());
        EXPECT_TRUE(adapter->IsReading());
    }

    // The assertion leaves only this helper; the calling test runs on with the failure recorded.
    void PeerSend(const Frame& frame)
    {
        ASSERT_TRUE(wire->Peer().Send(frame)) << wire->Peer().ErrorText();
    }

    // The next frame the peer receives from the adapter (the peer's own are passed over).
    Frame PeerReceiveFromAdapter()
    {
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < giveUp) {
            std::span<const uint8_t> frame;
            const int rc = wire->Peer().Receive(frame);
            if (rc < 0)
                ADD_FAILURE() << "peer receive failed: " << wire->Peer().ErrorText();
            // Only the source address is compared, so a frame sent through OpenBeside with the
            // adapter's address is returned too.
            if (rc == FrameTransport::kFrame && FrameSource(frame) == adapter->Mac())
                return Frame(frame.begin(), frame.end());
        }
        ADD_FAILURE() << "no frame from the adapter";
        return {};
    }

    // Polls until the mark appears, then reads it once more for the assertion. It therefore suits
    // marks the thread stays at, such as parked while there are no users.
    void WaitForMark(uint32_t mark)
    {
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        while (StatRead(stats.receiveThreadMark) != mark && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        ASSERT_EQ(StatRead(stats.receiveThreadMark), mark);
    }

    // Member order matters: the adapter is declared last and destroyed first, so its receive
    // thread is gone before the recorder, the statistics and the wire it uses.
    Recorder recorder;
    DriverStatistics stats{};
    std::unique_ptr<Wire> wire;
    InProcessTestWire* inProcessWire = nullptr;
    std::unique_ptr<NetInterface> adapter;
};

TEST_F(NetInterfaceTest, FramesTravelBothWays)
{
    const Frame toAdapter = MakeFrame(adapter->Mac(), wire->PeerMac(), 64, 0x11);
    PeerSend(toAdapter);
    const auto received = recorder.WaitFor(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], toAdapter);
    EXPECT_EQ(recorder.Adapter(), adapter.get());

    // 40 bytes is below Ethernet's usual minimum of 60 without checksum; comparing whole frames
    // also shows that no padding was added.
    const Frame toPeer = MakeFrame(wire->PeerMac(), adapter->Mac(), 40, 0x22);
    ASSERT_TRUE(adapter->SendFrame(toPeer)) << adapter->ErrorText();
    EXPECT_EQ(PeerReceiveFromAdapter(), toPeer);
}

TEST_F(NetInterfaceTest, OwnFramesAreNotDispatched)
{
    // The capture sees frames with the adapter's address that another handle on the same
    // device sends (on some systems also the adapter's own).
    auto beside = wire->OpenBeside();
    ASSERT_TRUE(beside);
    ASSERT_TRUE(beside->Send(MakeFrame(kBroadcastMac, adapter->Mac(), 60, 0x01)));
    ASSERT_TRUE(adapter->SendFrame(MakeFrame(kBroadcastMac, adapter->Mac(), 60, 0x02)));
    ASSERT_TRUE(beside->Send(MakeFrame(wire->PeerMac(), adapter->Mac(), 60, 0x03)));
    // The peer answers once it has seen the last of them, so the adapter had its own
    // frames in front of the answer.
    while (PeerReceiveFromAdapter().back() != 0x03 && !HasFailure()) {
    }
    PeerSend(MakeFrame(adapter->Mac(), wire->PeerMac(), 60, 0x04));
    const auto received = recorder.WaitFor(1);
    // Frames are dispatched in order of arrival, so an own frame let through would stand first,
    // with marker 0x01, 0x02 or 0x03 instead of 0x04.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(FrameSource(received[0]), wire->PeerMac());
    EXPECT_EQ(received[0].back(), 0x04);
}

// The boundary is the 20-byte link header: 20 is dropped and 21 passes, for unicast and broadcast
// alike. Each short frame goes ahead of a longer one, so a dropped check would show: the broadcast
// of 20 would take index 1, where 22 is expected.
TEST_F(NetInterfaceTest, OnlyFramesLongerThanTheLinkHeaderAreDispatched)
{
    PeerSend(MakeFrame(adapter->Mac(), wire->PeerMac(), 20, 0x20));
    PeerSend(MakeFrame(adapter->Mac(), wire->PeerMac(), 21, 0x21));
    PeerSend(MakeFrame(kBroadcastMac, wire->PeerMac(), 20, 0x20));
    PeerSend(MakeFrame(kBroadcastMac, wire->PeerMac(), 22, 0x22));
    const auto received = recorder.WaitFor(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].size(), 21u);
    EXPECT_EQ(received[0].back(), 0x21);
    EXPECT_EQ(received[1].size(), 22u);
}

TEST_F(NetInterfaceTest, LastUserParksTheThreadAndTheFirstResumesIt)
{
    // The thread already reads with no users, as the other tests show; it is the release from one
    // to zero that parks it. Two acquires and one release leave one user, so it keeps running.
    adapter->Acquire();
    adapter->Acquire();
    adapter->Release();
    EXPECT_FALSE(adapter->IsStopped());
    adapter->Release();
    EXPECT_TRUE(adapter->IsStopped());
    // IsStopped turns true at once, but the thread parks a little later. Waiting for the mark
    // makes sure that the next Acquire resumes a thread that is really parked.
    WaitForMark(kReceiveParked);

    adapter->Acquire();
    EXPECT_FALSE(adapter->IsStopped());
    EXPECT_EQ(adapter->Users(), 1);
    PeerSend(MakeFrame(adapter->Mac(), wire->PeerMac(), 30, 0x31));
    // Frames that came while parked may arrive first; the new one arrives.
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    bool seen = false;
    // Each round waits for one more frame and looks at the n-th. With one older frame queued, n =
    // 1 finds that one and n = 2 finds 0x31. The size is checked first because WaitFor can time
    // out short.
    for (size_t n = 1; !seen && std::chrono::steady_clock::now() < giveUp; ++n) {
        const auto received = recorder.WaitFor(n);
        seen = received.size() >= n && received[n - 1].back() == 0x31;
    }
    EXPECT_TRUE(seen);
}

TEST_F(NetInterfaceTest, ShutdownWithAParkedThreadReturns)
{
    adapter->Acquire();
    adapter->Release();
    WaitForMark(kReceiveParked);
    adapter.reset();
    // Read without waiting: the thread must have ended by the time the destructor returns. The
    // statistics belong to the fixture and outlive the adapter.
    EXPECT_EQ(StatRead(stats.receiveThreadMark), kReceiveEnded);
}

TEST_F(NetInterfaceTest, ShutdownWhileWaitingForAFrameReturns)
{
    // After a dispatched frame the thread goes back to waiting for the next one.
    PeerSend(MakeFrame(adapter->Mac(), wire->PeerMac(), 30, 0x41));
    ASSERT_EQ(recorder.WaitFor(1).size(), 1u);
    // No further frame is sent, so the destructor has to end the wait by itself.
    adapter.reset();
    EXPECT_EQ(StatRead(stats.receiveThreadMark), kReceiveEnded);
}

#ifndef TALVEX_TEST_VETH
// A capture that fails for good ends the thread instead of spinning on the error.
TEST_F(NetInterfaceTest, TransportFailureEndsTheReceiveThread)
{
    auto endpoint = InProcessWire().Attach();
    // Ownership moves into the adapter below; this pointer is kept to trigger the failure from the
    // test thread.
    InProcessTransport* raw = endpoint.get();
    NetInterface failing(recorder, {"mem1", "", {0x02, 0, 0, 0, 0, 0x03}, std::move(endpoint)}, &stats);
    ASSERT_TRUE(failing.StartReadThread());
    raw->Fail("device gone");
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    // Watches IsReading and not the thread mark, because the fixture's adapter reports into the
    // same statistics.
    while (failing.IsReading() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_FALSE(failing.IsReading());
    EXPECT_EQ(failing.ErrorText(), "device gone");
}

TEST(PcapAdapterSource, SkippedNames)
{
    for (const char* name :
         {"lo", "wlan0", "wlp2s0", "any", "nflog", "nfqueue", "dbus-system", "usbmon1", "bluetooth0"})
        EXPECT_TRUE(IsSkippedAdapterName(name)) << name;
    // Guards against too broad a rule: br0 must pass although bluetooth0 is skipped.
    for (const char* name : {"eth0", "enp3s0", "veth12", "tvx0", "br0"})
        EXPECT_FALSE(IsSkippedAdapterName(name)) << name;
}

TEST(InterfaceInfo, NamesAreCutToTheirWidths)
{
    // Both texts exceed their limits, 100 against 63 and 300 against 255, and are shortened rather
    // than refused.
    InterfaceInfo info({std::string(100, 'n'), std::string(300, 'd'), {}, InProcessWire().Attach()});
    EXPECT_EQ(info.Name().size(), 63u);
    EXPECT_EQ(info.Description().size(), 255u);
}
#endif

} // namespace
} // namespace talvex
