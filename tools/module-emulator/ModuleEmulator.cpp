/*
 * Runs emulated modules behind a frame transport, on a thread of its own. The thread receives a
 * frame, filters it, hands it to the modules it addresses, counts it and sends their answers, with
 * loss, duplication and delay applied on the way. One mutex guards this state and is shared with
 * the modules, so the methods ending in Locked expect it to be held already. Changes raise a
 * generation number, which WaitFor uses to notice them.
 */
#include "module-emulator/ModuleEmulator.h"

#include <algorithm>
#include <stdexcept>

namespace talvex::emu {

ModuleEmulator::ModuleEmulator(std::unique_ptr<FrameTransport> transport, DriverClock& clock)
    : transport_(std::move(transport)), clock_(clock)
{
    // A clock moved by hand: delayed answers and waiters look again after each move.
    watchId_ = clock_.Watch([this] { transport_->Wake(); });
    // Started last, because Thread() uses the transport, the clock and the mutex at once.
    thread_ = std::thread([this] { Thread(); });
}

ModuleEmulator::~ModuleEmulator()
{
    // Set before the wake-up: a thread woken first could find stop_ still false, go back into
    // Receive and leave join waiting.
    stop_ = true;
    transport_->Wake();
    thread_.join();
    // The watch calls into transport_, so it has to be gone before the members are destroyed.
    clock_.Unwatch(watchId_);
}

EmulatedModule& ModuleEmulator::AddModule(const ModuleIdentity& identity)
{
    return Add(identity, false);
}

EmulatedModule& ModuleEmulator::AddModuleSharingAddress(const ModuleIdentity& identity)
{
    return Add(identity, true);
}

EmulatedModule& ModuleEmulator::Add(const ModuleIdentity& identity, bool shareAddress)
{
    std::lock_guard lock(mutex_);
    auto module = std::unique_ptr<EmulatedModule>(new EmulatedModule(*this, identity, mutex_, clock_));
    const bool taken = std::any_of(modules_.begin(), modules_.end(), [&](const auto& other) {
        return shareAddress ? other->identity_.mac == identity.mac : other->ModuleId() == module->ModuleId();
    });
    // One test for both refusals: a plain add needs the id to be free (taken false), a shared one
    // needs the address to be present (taken true).
    if (taken != shareAddress) {
        throw std::invalid_argument(shareAddress
                                        ? "no emulated module has this address to share"
                                        : "an emulated module with this id (MAC bytes 2..5) exists already");
    }
    modules_.push_back(std::move(module));
    // The vector holds pointers, so this reference stays valid when later modules make it grow.
    return *modules_.back();
}

EmulatedModule& ModuleEmulator::Module(size_t index)
{
    std::lock_guard lock(mutex_);
    return *modules_.at(index);
}

size_t ModuleEmulator::ModuleCount()
{
    std::lock_guard lock(mutex_);
    return modules_.size();
}

void ModuleEmulator::SetTimeScale(double scale)
{
    std::lock_guard lock(mutex_);
    // Motion up to now runs at the old rate.
    for (auto& module : modules_)
        module->AdvanceLocked();
    // Zero, a negative scale and NaN all fall back to 1.0.
    timeScale_ = scale > 0 ? scale : 1.0;
}

double ModuleEmulator::TimeScale()
{
    std::lock_guard lock(mutex_);
    return timeScale_;
}

void ModuleEmulator::SetLoss(double inbound, double outbound, uint32_t seed)
{
    std::lock_guard lock(mutex_);
    lossIn_ = inbound;
    lossOut_ = outbound;
    // The same seed repeats the same draws. Each direction has its own generator, so the number of
    // answers does not shift which incoming frames are lost.
    randomIn_.seed(seed);
    randomOut_.seed(seed ^ 0x9E3779B9u);
}

void ModuleEmulator::SetDuplication(double inbound, double outbound)
{
    std::lock_guard lock(mutex_);
    dupIn_ = inbound;
    dupOut_ = outbound;
}

void ModuleEmulator::SetReplyDelay(int64_t micros)
{
    std::lock_guard lock(mutex_);
    // Applies to answers from now on; those already pending keep their due time.
    delay_ = std::max<int64_t>(micros, 0);
}

void ModuleEmulator::SetAnswering(bool on)
{
    std::lock_guard lock(mutex_);
    answering_ = on;
}

void ModuleEmulator::ResetLink()
{
    std::lock_guard lock(mutex_);
    for (auto& module : modules_)
        module->link_.Reset();
}

// Goes straight to the transport, past loss, duplication and delay.
void ModuleEmulator::SendFrame(std::span<const uint8_t> frame)
{
    std::lock_guard lock(mutex_);
    transport_->Send(frame);
}

void ModuleEmulator::SetRecording(bool on)
{
    std::lock_guard lock(mutex_);
    recording_ = on;
}

std::vector<HostFrame> ModuleEmulator::Frames()
{
    std::lock_guard lock(mutex_);
    return frames_;
}

size_t ModuleEmulator::FrameCount()
{
    std::lock_guard lock(mutex_);
    return frameCount_;
}

int ModuleEmulator::CopiesOf(uint16_t sn)
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(frames_.begin(), frames_.end(), [&](const HostFrame& f) {
        // Frames with a negative llpLen are left out whatever their sn holds. Only recorded frames
        // are searched.
        return f.header.llpLen >= 0 && f.header.sn == sn;
    }));
}

std::vector<std::vector<uint8_t>> ModuleEmulator::Records()
{
    std::lock_guard lock(mutex_);
    return records_;
}

size_t ModuleEmulator::RecordCount()
{
    std::lock_guard lock(mutex_);
    return recordCount_;
}

size_t ModuleEmulator::Duplicates()
{
    std::lock_guard lock(mutex_);
    return duplicates_;
}

size_t ModuleEmulator::Malformed()
{
    std::lock_guard lock(mutex_);
    return malformed_;
}

size_t ModuleEmulator::BadRecords()
{
    std::lock_guard lock(mutex_);
    return badRecords_;
}

// The condition runs without the lock, so it may call the methods here that take it. It is tested
// once more when patience runs out, so a change at the last moment still counts.
bool ModuleEmulator::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds patience)
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        uint64_t seen = 0;
        {
            std::lock_guard lock(mutex_);
            // Read before the condition is tested: a change between that test and the wait makes
            // generation_ differ, and the wait ends at once.
            seen = generation_;
        }
        if (condition())
            return true;
        std::unique_lock lock(mutex_);
        // Motion moves with time alone: look again every few milliseconds as well.
        const auto until = std::min(giveUp, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
        if (!changed_.wait_until(lock, until, [&] { return generation_ != seen; }) &&
            std::chrono::steady_clock::now() >= giveUp) {
            lock.unlock();
            return condition();
        }
    }
}

void ModuleEmulator::Changed()
{
    std::lock_guard lock(mutex_);
    ChangedLocked();
}

void ModuleEmulator::ChangedLocked()
{
    ++generation_;
    changed_.notify_all();
}

// Takes no lock itself; the caller must hold the mutex, under which the readers copy these
// members.
void ModuleEmulator::NoteRecord(std::span<const uint8_t> record)
{
    ++recordCount_;
    if (recording_)
        records_.emplace_back(record.begin(), record.end());
}

void ModuleEmulator::Thread()
{
    while (!stop_) {
        std::span<const uint8_t> frame;
        // Waits without the lock, so other threads can use the emulator meanwhile.
        const int rc = transport_->Receive(frame);
        if (rc == FrameTransport::kFrame)
            Handle(frame);
        else if (rc < 0 && rc != FrameTransport::kBreak)
            break;
        std::lock_guard lock(mutex_);
        // Runs after each return of Receive that does not end the loop, with or without a frame; a
        // delayed answer leaves on the first such pass after it falls due.
        SendDue();
        if (rc == FrameTransport::kBreak)
            ChangedLocked();
    }
}

bool ModuleEmulator::Draw(std::mt19937& generator, double share)
{
    // A share of 0 draws nothing and leaves the generator where it was. With 0.25, a draw of 0.2
    // hits and 0.3 does not.
    return share > 0 && std::uniform_real_distribution<double>(0, 1)(generator) < share;
}

void ModuleEmulator::Handle(std::span<const uint8_t> frame)
{
    if (frame.size() < kLinkHeaderSize)
        return;
    const FrameHeader header = FrameHeader::Read(frame);
    if (header.etherType != kLinkEtherType)
        return;
    std::lock_guard lock(mutex_);
    for (const auto& module : modules_) {
        if (header.source == module->identity_.mac)
            return; // our own answer, seen by the capture
    }
    // A lost frame is dropped before Deliver, so it is neither counted nor recorded; a duplicated
    // one is counted twice.
    if (Draw(randomIn_, lossIn_))
        return;
    Deliver(header, frame);
    if (Draw(randomIn_, dupIn_))
        Deliver(header, frame);
}

void ModuleEmulator::Deliver(const FrameHeader& header, std::span<const uint8_t> frame)
{
    const bool rescom = static_cast<uint16_t>(header.llpLen) == kRescomLength;
    const bool broadcast = header.destination == kBroadcastMac;
    std::vector<std::vector<uint8_t>> answers;
    bool addressed = false;
    for (const auto& module : modules_) {
        // Modules sharing an address all get the frame; a broadcast reaches modules only when it
        // is a RESCOM.
        if (header.destination == module->identity_.mac || (broadcast && rescom)) {
            addressed = true;
            module->HandleFrameLocked(header, frame, answering_, answers);
        }
    }
    // Every frame of the host is kept, also those to modules that are not here.
    ++frameCount_;
    if (recording_)
        frames_.push_back({header, std::vector<uint8_t>(frame.begin(), frame.end()), clock_.Now()});
    ChangedLocked();
    if (addressed)
        SendAnswers(answers);
}

void ModuleEmulator::SendAnswers(std::vector<std::vector<uint8_t>>& answers)
{
    for (auto& answer : answers) {
        // Loss is drawn first, and a lost answer draws no duplicate.
        if (Draw(randomOut_, lossOut_))
            continue;
        const int copies = Draw(randomOut_, dupOut_) ? 2 : 1;
        for (int i = 0; i < copies; ++i) {
            if (delay_ > 0)
                pending_.push_back({clock_.Now() + delay_, answer});
            else
                transport_->Send(answer);
        }
    }
}

void ModuleEmulator::SendDue()
{
    const int64_t now = clock_.Now();
    // The whole list is searched because due times need not be in order: an answer queued at 0
    // with delay 5000 stands before one queued at 100 with delay 1000, due at 1100.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= now) {
            transport_->Send(it->frame);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace talvex::emu
