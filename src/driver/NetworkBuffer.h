#pragma once
// The link to one module: the module's link state, command records bundled into numbered
// packets, at most eight of them unacknowledged, acknowledged by the module's number and
// bitmap and repeated selectively, a keep-alive NOP when idle, and loss detection when the
// module stops answering.
//
// Numbering: the first packet after a link reset is 1; a packet's window slot is sn & 7. The
// module answers with `an` (low byte of the newest number it received) and `ab` (bit 7 = an,
// bit 7-k = an-k, set = received); the host releases packets in order and repeats the
// oldest unacknowledged one at once when the bitmap shows a gap. Without an answer the newest
// packet is repeated 25, 75, 175, 375, 775, 1275, 1775 ms into the silence and every 500 ms
// after that; the link is bad from the 7th silent expiry (1775 ms) and lost at the 26th
// (11275 ms). The silence runs from the module's last answer, or from the first packet sent
// after it when nothing was outstanding then; packets sent meanwhile do not restart it.
//
// Two limits the module can drive the link into, and what follows them:
// - A packet that has gone on the wire 30 times is not sent a 31st time: the module keeps
//   answering without ever receiving it, so the link cannot make progress. A connected link
//   (or one in a firmware update) is declared lost, as after 26 silent expiries: every packet
//   is released and waiting senders fail. In other states the packet is only held back.
// - A module frame numbered more than 8 ahead of the last one taken means module frames were
//   lost on the way. Module frames are never repeated and each reply supersedes the one
//   before, so the link takes the new number and goes on; the acknowledgement it carries is
//   as good as any.
//
// Waits (window room, all acknowledged, ENDCOM taken) release the link lock only once, so
// no caller of SendBundled, SendNow, FlushAndWait or SendEndcom may hold it already; doing
// so is a fatal error. A wait ends in failure when the link is reset or closed meanwhile.
//
// Locks: the link lock may be held while the timer service's or the send queue's lock is
// taken, never the other way round. Timer actions run in the timer thread and never wait.
#include "driver/AlarmClock.h"
#include "driver/DriverStatistics.h"
#include "driver/FrameHeader.h"
#include "driver/InterthreadSignal.h"
#include "driver/JobList.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace talvex {

class NetInterface;
class NetworkBuffer;

// Link states of a module.
enum LinkState : int32_t {
    STAT_FREE = 0,      // identified and free to be opened
    STAT_CONNECTED = 1, // opened; commands may be sent
    STAT_UPDATE = 2,    // firmware update in progress
    STAT_RESCOM = 3,    // answered a RESCOM, waits to be registered or opened
    STAT_BROKEN = -1,   // the link was lost while connected
    STAT_DOWN = -2,     // closed without an orderly connection, or ENDCOM failed
};

// One packet: the frame image (header and payload area) and its bookkeeping. The link owns
// nine of them; they travel through the send queue.
class SendBuffer : public SendJob {
public:
    static constexpr uint32_t kGuard = 0xDEADBEEF;

    Sent Transmit() override;

private:
    friend class NetworkBuffer;
    uint16_t Sn() const { return ReadLe16(frame.data() + kSnOffset); }
    int16_t LlpLen() const { return static_cast<int16_t>(ReadLe16(frame.data() + kLlpLenOffset)); }

    SendBuffer* nextFree = nullptr;
    NetworkBuffer* owner = nullptr;
    int32_t motionCmds = 0; // position and motion records (codes 2 and 8) in the packet
    int32_t stopConditions = 0; // stop condition records (code 11) in the packet
    int32_t sendCount = 0;  // how often the packet went on the wire
    std::array<uint8_t, kMaxFrameSize> frame{};
    uint32_t guard = kGuard;
    bool inUse = false;
};

// What the link holds, read at one moment (diagnostics and tests).
struct LinkSnapshot {
    int32_t state = STAT_DOWN;
    int used = 0;      // unacknowledged packets
    int usedCmd = 0;   // motion records in them
    int bundleCnt = 0; // records in the open bundle
    int bundleBytes = 0;
    bool bundleOpen = false;
    int waiting = 0; // senders waiting for room or acknowledgements
    int nack = 0;    // silent no-acknowledge expiries in a row
    int32_t noAckInterval = 0;
    uint16_t windowBase = 0;
    uint16_t lastSentSn = 0;
    uint16_t lastRecvSn = 0;
    uint8_t rackOred = 0;
    uint8_t an = 0;
    uint8_t ab = 0;
    uint32_t malformed = 0; // module frames refused for their shape
};

enum class LinkTimer { kBundle, kIdle, kNoAck };

class NetworkBuffer {
public:
    static constexpr int kBuffers = 9;
    static constexpr int kWindow = 8;
    static constexpr int32_t kIdleMicros = 1000000;
    static constexpr int32_t kNoAckFirstMicros = 25000;
    static constexpr int32_t kNoAckMaxMicros = 500000;
    static constexpr int32_t kBundleMicros = 5000;
    static constexpr int kMaxSends = 30; // a packet goes on the wire at most this often
    static constexpr int kNackWarn = 4;  // ConnectionIsBad traces above this
    static constexpr int kNackBad = 6;   // the connection is bad above this
    static constexpr int kNackLost = 25; // the link is lost above this
    static constexpr int kMaxModuleLead = 8;
    // How long SendEndcom waits for the send thread to take the ENDCOM.
    static constexpr int64_t kEndcomTakeMicros = 5000000;
    // What the reply store keeps.
    static constexpr int kMaxPositions = 9;
    static constexpr int kMaxParams = 6;
    static constexpr int kMaxModbusReply = 253;
    static constexpr int kMaxCopiedValues = 6; // positions and parameters handed to callers

    // stats: the driver's counters (a private block when none). Starts in STAT_DOWN with the
    // link reset.
    explicit NetworkBuffer(DriverStatistics* stats = nullptr);
    // Ends the timers (waiting for an action that runs) and takes the packets off the send
    // queue: the send queue must still exist, and no other thread may enter the link.
    virtual ~NetworkBuffer();
    NetworkBuffer(const NetworkBuffer&) = delete;
    NetworkBuffer& operator=(const NetworkBuffer&) = delete;

    // Set-up, before the link is used: the three timers on the driver's timer service (the
    // time of the last receive starts now), the send queue, and where frames go.
    void CreateTimers(AlarmClock& clock);
    void SetJobList(JobList& jobList);
    void SetRoute(NetInterface& iface, const MacBytes& ownMac, const MacBytes& moduleMac);
    NetInterface* GetInterface();
    MacBytes ModuleMac();
    MacBytes OwnMac();

    // Appends one command record ([code][length][length bytes], at most 256 bytes) to the
    // open bundle, opening one when none is open; a record that does not fit the bundle's
    // room sends the bundle first. Ten records send the bundle at once; otherwise it goes
    // 5 ms after its newest record. Waits while eight packets are unacknowledged. False when
    // the record is malformed or the link was reset or closed while the caller waited (the
    // record is then not sent).
    bool SendBundled(std::span<const uint8_t> record);
    // SendBundled, then the bundle goes at once.
    bool SendNow(std::span<const uint8_t> record);
    // SendNow, but false at once, the record not sent, while eight packets are unacknowledged.
    bool SendNowUnlessFull(std::span<const uint8_t> record);
    // SendBundled, but false at once, the record not sent, while eight packets are
    // unacknowledged and no bundle is open.
    bool SendBundledUnlessFull(std::span<const uint8_t> record);
    // Sends the open bundle now. The caller holds the link lock.
    void FlushBuffer();
    // Sends the open bundle and waits until every packet is acknowledged. False when the
    // link was reset or closed before that (or is closed, with packets outstanding).
    bool FlushAndWait();
    // Ends the link with a numbered, header-only ENDCOM and waits until the send thread has
    // put it on the wire. Sends nothing and returns false while the connection is bad; false also when
    // the link was reset meanwhile or the send thread did not take the packet.
    bool SendEndcom();

    // The module's buffer level (its last reported gauge plus the motion records not yet
    // acknowledged or still in the open bundle) and the status byte; either may be null.
    // Returns the status. The latched-stop bit is left out while a stop condition sent is not
    // acknowledged: it belongs to the old one.
    int GetStatus(int* level, int* status);
    // Clears the "Modbus reply ready" status bit.
    void ClearStatusModbus();

    // The reply store. n is cut to the stored count; dst and ref may be null.
    void CopyPositions(int32_t* dst, int n, int16_t* ref = nullptr);
    void CopyParams(int32_t* dst, int n);
    // The 24 input bits.
    uint32_t GetInputs();
    // Takes the stored Modbus reply: copies min(n, its length) bytes and empties the store;
    // returns the count (0 when n <= 0 or dst is null).
    int TakeModbusReply(uint8_t* dst, int n);
    // Parameter replies stored since the link object was made: a reader compares it before
    // and after its request to know that the values are new.
    uint32_t ParamReplies();
    // Stream records (positions, acceleration, velocity, outputs, PWM, output enable) put into
    // packets since the link object was made: the module buffers them all alike, in order.
    uint32_t StreamRecords();

    // Changes the link state with its side effects.
    void SetModStat(int32_t state);
    // Back to the initial numbering: every packet released, the open bundle discarded.
    void ResetLink();

    // One frame from the module (receive thread). A frame that does not fit the link's shape
    // (EtherType, length fields, a reply longer than its frame or shorter than a status) is
    // dropped and counted; its acknowledgement counts when the header itself fits.
    void ReceivePacket(std::span<const uint8_t> frame);
    uint32_t MalformedFrames() const { return malformed_.load(); }
    // Puts the packet of this number on the wire (the send thread does this for queued
    // packets); true when a frame went out.
    bool SendPacket(uint16_t sn);
    // Queues the packet of this number again when it is in the window.
    bool RepeatSend(uint16_t sn);

    // More than six silent no-acknowledge expiries in a row.
    bool ConnectionIsBad();
    // While set, the link is lost as soon as it is bad, not after the whole series of repeats:
    // for a user that must not wait on a link that may come back.
    void SetGiveUpWhenBad(bool on) { giveUpWhenBad_ = on; }
    bool IsActive() const { return GetState() > 0; }
    int32_t GetState() const { return state_.load(); }
    // Microseconds since the last accepted frame, saturated.
    int32_t SinceLastReceive() const;
    // The next motion reference number (wraps at 65536).
    uint16_t NextRefNum() { return static_cast<uint16_t>(refCounter_.fetch_add(1) + 1); }

    // Timer actions (timer thread).
    void EventBundle();
    void EventIdle();
    void EventNoAck();

    // The lock of every link field; also the signal waiting senders sleep on.
    InterthreadSignal& LinkLock() { return linkLock_; }
    LinkSnapshot Snapshot();
    // The deadline of an armed timer in driver time, 0 when it is not armed.
    int64_t TimerDeadline(LinkTimer timer);

private:
    friend class SendBuffer;

    // Stores the module's reply; the acknowledgement was accepted, the link lock is held. The
    // frame holds at least the header and llpLen payload bytes.
    void HandleRecvData(std::span<const uint8_t> frame);

    // SendBundled and SendNow: the caller must not hold the link lock.
    bool Submit(std::span<const uint8_t> record, bool now, bool mayWait = true);
    // All with the link lock held.
    bool AppendRecord(std::span<const uint8_t> record, bool mayWait);
    SendBuffer* TakeFreeBuffer();
    void SendNewBuffer(SendBuffer* buffer, uint16_t llpLen);
    void DropUsedBuffer(uint16_t sn);
    bool ProcessAck(const FrameHeader& header, std::span<const uint8_t> frame);
    void HandleSendAck(const FrameHeader& header);
    // Waits once for a release; false when the link was reset or closed since epoch.
    bool WaitForRelease(uint32_t epoch);
    void EndWaits();
    bool TimersAct() const;
    void CancelTimers();

    SendJob::Sent Transmit(SendBuffer& buffer);
    SendJob::Sent TransmitPacket(uint16_t sn);
    void TraceFrame(const char* prefix, std::span<const uint8_t> frame, int repeat);
    void CountMalformed() { malformed_.fetch_add(1, std::memory_order_relaxed); }

    DriverStatistics ownStats_{};
    DriverStatistics* stats_;
    MacBytes ownMac_{};
    MacBytes moduleMac_{};
    JobList* jobList_ = nullptr;
    NetInterface* iface_ = nullptr;
    AlarmClock* clock_ = nullptr;

    InterthreadSignal linkLock_;
    std::array<SendBuffer, kBuffers> buffers_;
    SendBuffer* freeList_ = nullptr;
    SendBuffer* bundle_ = nullptr;
    std::array<SendBuffer*, kWindow> window_{};
    int32_t usedCmd_ = 0;
    uint32_t streamRecords_ = 0;
    int32_t used_ = 0;
    int32_t bundleBytes_ = 0;
    int32_t bundleCnt_ = 0;
    std::atomic<int32_t> state_{STAT_DOWN}; // written under the link lock, read without
    int waiting_ = 0;
    uint32_t linkEpoch_ = 0; // advanced by every reset and every close: ends waits
    int32_t noAckInterval_ = kNoAckFirstMicros;
    std::atomic<int64_t> lastReceive_{0};
    int32_t nack_ = 0;
    uint16_t lastRecvSn_ = 0;
    uint16_t lastSentSn_ = 0;
    uint16_t windowBase_ = 1;
    uint8_t rackOred_ = 0xFF;
    uint16_t snCounter_ = 0;
    uint8_t an_ = 0;
    uint8_t ab_ = 0xFF;

    // The reply store.
    uint16_t bufGauge_ = 0;
    int16_t refNum_ = 0;
    uint16_t status_ = 0;
    // Stop condition records sent or queued and not yet acknowledged.
    int32_t stopConditionsOut_ = 0;
    uint32_t inputs_ = 0;
    std::array<int32_t, kMaxPositions> positions_{};
    std::array<int32_t, kMaxParams> params_{};
    std::array<uint8_t, 256> modbusData_{};
    uint16_t modbusLen_ = 0;
    uint32_t paramReplies_ = 0;

    std::atomic<uint16_t> refCounter_{0};
    std::atomic<uint32_t> malformed_{0};
    std::atomic<bool> giveUpWhenBad_{false};

    // Last: they go first, before the state their actions touch.
    std::unique_ptr<TimeoutEvent> bundleTimer_;
    std::unique_ptr<TimeoutEvent> idleTimer_;
    std::unique_ptr<TimeoutEvent> noAckTimer_;
};

} // namespace talvex
