#pragma once
// Emulated modules on one wire: an adapter through the capture library or an endpoint of an
// in-process wire. One thread receives the host's frames, hands them to the module they are
// addressed to (a broadcast RESCOM to all), and sends each module's answer. Faults of the wire
// can be injected: loss and duplication in either direction, delayed answers; a module can be
// silenced. For tests it keeps what arrived from the host (frames and executed records) and
// lets a test wait for a condition.
#include "driver/DriverClock.h"
#include "driver/FrameHeader.h"
#include "driver/FrameTransport.h"
#include "module-emulator/EmulatedModule.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <thread>
#include <vector>

namespace talvex::emu {

// A frame the emulator received from the host (to any address).
struct HostFrame {
    FrameHeader header;
    std::vector<uint8_t> bytes;
    int64_t time = 0; // emulator clock at arrival
};

class ModuleEmulator {
public:
    static constexpr auto kPatience = std::chrono::seconds(10);

    // clock: the module's time (motion, delays, time stamps); a clock moved by hand wakes the
    // emulator's thread after every move.
    explicit ModuleEmulator(std::unique_ptr<FrameTransport> transport,
                            DriverClock& clock = SystemClock::Instance());
    ~ModuleEmulator();
    ModuleEmulator(const ModuleEmulator&) = delete;
    ModuleEmulator& operator=(const ModuleEmulator&) = delete;

    // A module answering on this wire; its id (MAC bytes 2..5) must differ from the others'
    // (std::invalid_argument otherwise). The reference stays valid while the emulator lives.
    EmulatedModule& AddModule(const ModuleIdentity& identity);
    // A module with the address of one already on this wire, as a board with a copied address:
    // both hear everything sent to it and both answer.
    EmulatedModule& AddModuleSharingAddress(const ModuleIdentity& identity);
    EmulatedModule& Module(size_t index);
    size_t ModuleCount();

    // Motion time runs this many times faster than the clock (1: real time).
    void SetTimeScale(double scale);
    double TimeScale();

    // Wire faults, drawn from generators seeded here: loss and duplication of frames from
    // the host (inbound) and of answers (outbound).
    void SetLoss(double inbound, double outbound, uint32_t seed);
    void SetDuplication(double inbound, double outbound);
    // Every answer leaves this much later (emulator clock).
    void SetReplyDelay(int64_t micros);
    // Off: modules execute what arrives but send nothing (the test answers for them).
    void SetAnswering(bool on);
    // Forget the host's numbering in every module, as after a RESCOM but without answering.
    void ResetLink();
    // Puts a frame of the test's making on the wire, from the modules' side (answers to the
    // host that no module would send: other shapes, other protocol versions).
    void SendFrame(std::span<const uint8_t> frame);
    // Off: nothing is kept of the host's frames and records (long runs).
    void SetRecording(bool on);

    std::vector<HostFrame> Frames();
    // Frames of the host received, kept or not.
    size_t FrameCount();
    // Frames of this host sn (numbered packets) received so far.
    int CopiesOf(uint16_t sn);
    // Executed records, [code][len][data], of every module in order.
    std::vector<std::vector<uint8_t>> Records();
    size_t RecordCount();
    // Packets that arrived again after they were executed or held.
    size_t Duplicates();
    // Packets beyond any host window and records that overrun their packet.
    size_t Malformed();
    // Records whose data do not fit their code's layout (ignored by the module).
    size_t BadRecords();

    // Waits until the condition holds, looking again whenever a frame arrives or the clock
    // moves; false when patience runs out. The condition runs in the caller's thread without
    // the emulator's lock.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience);
    bool WaitForFrames(size_t n)
    {
        return WaitFor([&] { return FrameCount() >= n; });
    }
    bool WaitForRecords(size_t n)
    {
        return WaitFor([&] { return RecordCount() >= n; });
    }

    DriverClock& Clock() const { return clock_; }
    // Wakes waiters after a change made from outside (a test moving inputs).
    void Changed();

private:
    friend class EmulatedModule;
    struct Pending {
        int64_t due = 0;
        std::vector<uint8_t> frame;
    };

    EmulatedModule& Add(const ModuleIdentity& identity, bool shareAddress);
    void Thread();
    void Handle(std::span<const uint8_t> frame);
    void Deliver(const FrameHeader& header, std::span<const uint8_t> frame);
    void SendAnswers(std::vector<std::vector<uint8_t>>& answers);
    void SendDue();
    bool Draw(std::mt19937& generator, double share);
    void ChangedLocked();
    // Called by the modules (lock held).
    void NoteRecord(std::span<const uint8_t> record);
    void NoteDuplicate() { ++duplicates_; }
    void NoteMalformed() { ++malformed_; }
    void NoteBadRecord() { ++badRecords_; }

    std::unique_ptr<FrameTransport> transport_;
    DriverClock& clock_;
    int watchId_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t generation_ = 0;
    std::deque<std::unique_ptr<EmulatedModule>> modules_;
    double timeScale_ = 1.0;
    double lossIn_ = 0, lossOut_ = 0, dupIn_ = 0, dupOut_ = 0;
    std::mt19937 randomIn_{1}, randomOut_{2};
    int64_t delay_ = 0;
    bool answering_ = true;
    bool recording_ = true;
    std::deque<Pending> pending_;
    std::vector<HostFrame> frames_;
    size_t frameCount_ = 0;
    std::vector<std::vector<uint8_t>> records_;
    size_t recordCount_ = 0;
    size_t duplicates_ = 0;
    size_t malformed_ = 0;
    size_t badRecords_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace talvex::emu
