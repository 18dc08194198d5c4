#pragma once
// A small module on the far side of the link, for driver tests: it acknowledges numbered
// packets with `an`/`ab`, executes their records once and in order (holding packets that
// arrive after a gap), answers every packet with one status frame numbered +1, resets on
// RESCOM and stops on ENDCOM. It can drop frames at random in either direction, stay
// silent, or leave the answering to the test.
#include "driver/DriverClock.h"
#include "driver/FrameHeader.h"
#include "driver/FrameTransport.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace talvex::test {

// A frame the peer received from the host.
struct PeerFrame {
    FrameHeader header;
    std::vector<uint8_t> bytes;
    int64_t time = 0; // driver time of arrival, when the peer was given a clock
};

// The status reply the peer sends (also by hand, through Reply).
struct PeerReply {
    uint8_t an = 0;
    uint8_t ab = 0xFF;
    uint8_t cmd = 0;
    uint16_t gauge = 0;
    int16_t refNum = 0;
    uint8_t status = 0;
    uint32_t inputs = 0;
    int axes = 0; // int32 values after the status header
};

class LinkPeer {
public:
    static constexpr auto kPatience = std::chrono::seconds(10);

    // clock: stamps the frames that arrive (none: 0).
    LinkPeer(std::unique_ptr<FrameTransport> transport, const MacBytes& mac, DriverClock* clock = nullptr);
    ~LinkPeer();
    LinkPeer(const LinkPeer&) = delete;
    LinkPeer& operator=(const LinkPeer&) = delete;

    const MacBytes& Mac() const { return mac_; }
    // The host's address, learnt from its first frame (or set before).
    MacBytes HostMac();
    void SetHostMac(const MacBytes& mac);

    // Automatic answers (on at start). Off, the peer still records and executes what
    // arrives; the test answers with Reply.
    void SetAnswering(bool on);
    // Drops this share of the frames in each direction, chosen by generators seeded here.
    void SetLoss(double inbound, double outbound, uint32_t seed);
    // What the automatic status replies report.
    void SetGauge(uint16_t gauge);
    void SetStatus(uint8_t status);
    // Called in the peer's thread for each executed record ([code][len][data]).
    void OnRecord(std::function<void(std::span<const uint8_t>)> handler);
    // Forget the host's numbering, as after a RESCOM.
    void ResetLink();

    // Sends a status reply numbered with the peer's next sn (or with sn when given).
    bool Reply(const PeerReply& reply, int sn = -1);
    // The an/ab the peer would answer with now.
    PeerReply CurrentAck();
    bool SendRaw(std::span<const uint8_t> frame);

    std::vector<PeerFrame> Frames();
    size_t FrameCount();
    // Frames of this host sn received so far.
    int CopiesOf(uint16_t sn);
    std::vector<std::vector<uint8_t>> Records();
    size_t RecordCount();
    // Packets that arrived again after they were executed or held.
    size_t Duplicates();
    size_t Malformed();
    uint16_t LastSn();

    // Waits until the condition holds, looking again whenever the peer receives something;
    // false when patience runs out. The condition runs in the caller's thread.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience);
    bool WaitForFrames(size_t n)
    {
        return WaitFor([&] { return FrameCount() >= n; });
    }
    bool WaitForRecords(size_t n)
    {
        return WaitFor([&] { return RecordCount() >= n; });
    }

private:
    struct Held {
        bool valid = false;
        uint16_t sn = 0;
        std::vector<uint8_t> payload;
    };

    void Thread();
    void Handle(std::span<const uint8_t> frame);
    void Execute(uint16_t sn, std::span<const uint8_t> payload);
    bool Received(uint16_t sn) const;
    PeerReply AckLocked() const;
    bool SendReplyLocked(const PeerReply& reply, uint16_t sn);
    bool SendLocked(std::span<const uint8_t> frame);
    void Changed();

    std::unique_ptr<FrameTransport> transport_;
    const MacBytes mac_;
    DriverClock* clock_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t generation_ = 0; // advanced by every change
    MacBytes hostMac_{};
    bool hostKnown_ = false;
    bool answering_ = true;
    bool linkOpen_ = true;
    double lossIn_ = 0, lossOut_ = 0;
    std::mt19937 randomIn_{1}, randomOut_{2};
    uint16_t gauge_ = 0;
    uint8_t status_ = 0;
    int16_t refNum_ = 0;
    std::function<void(std::span<const uint8_t>)> onRecord_;

    uint16_t expected_ = 1; // next host sn to execute
    uint16_t newest_ = 0;   // newest host sn received
    std::array<Held, 8> held_{};
    uint16_t sn_ = 0; // the peer's own numbering
    uint8_t lastCode_ = 0;

    std::vector<PeerFrame> frames_;
    std::vector<std::vector<uint8_t>> records_;
    size_t duplicates_ = 0;
    size_t malformed_ = 0;

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace talvex::test
