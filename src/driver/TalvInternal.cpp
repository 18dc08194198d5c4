/*
 * Keeps the registry of modules by id, finds them with network scans and opens and closes their
 * links. A scan sends RESCOM frames through the adapters and sleeps between cycles, while the
 * receive threads hand incoming frames to DispatchPacket, which registers the modules that answer.
 * EndScan then settles each answer: a scan over all adapters frees the module again, a directed
 * one leaves it in STAT_RESCOM for OpenModule to connect. lock_ guards the registry, held shared
 * for lookups and exclusively where entries are added or removed, and is not held while a scan
 * sleeps.
 */
#include "driver/TalvInternal.h"

#include "driver/DriverTrace.h"
#include "driver/PcapTransport.h"

#include <chrono>
#include <mutex>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace talvex {

namespace {

constexpr uint8_t kNop[] = {kCmdNop, 0};

// A header-only frame: RESCOM or ENDCOM outside the numbered link.
std::array<uint8_t, kLinkHeaderSize> ControlFrame(const MacBytes& destination, const MacBytes& source,
                                                  uint16_t marker)
{
    // The header's length field carries the marker in place of a length. The cast to a signed type
    // keeps the marker's 16 bits as they are.
    std::array<uint8_t, kLinkHeaderSize> frame{};
    FrameHeader h;
    h.destination = destination;
    h.source = source;
    h.llpLen = static_cast<int16_t>(marker);
    h.Write(frame);
    return frame;
}

// Bit n stands for CPU n, so CPUs 0 and 2 give 0x00000005. CPUs from 32 up do not fit the mask and
// are left out.
uint32_t AffinityMask(const cpu_set_t& set)
{
    uint32_t mask = 0;
    for (int cpu = 0; cpu < 32; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            mask |= 1u << cpu;
    }
    return mask;
}

} // namespace

TalvInternal::TalvInternal(Log_Client& log, const DriverOptions& options)
    : stats_(log.GetStats()),
      clock_(options.clock ? *options.clock : static_cast<DriverClock&>(SystemClock::Instance())),
      scanCycleMicros_(options.scanCycleMicros), alarm_(clock_, stats_), jobs_(stats_)
{
    cpu_set_t process;
    CPU_ZERO(&process);
    sched_getaffinity(0, sizeof(process), &process);
    cpu_set_t system;
    CPU_ZERO(&system);
    // Counts the configured CPUs, not only those online, and stops at CPU_SETSIZE, the most the
    // set can hold.
    const long cpus = sysconf(_SC_NPROCESSORS_CONF);
    for (long cpu = 0; cpu < cpus && cpu < CPU_SETSIZE; ++cpu)
        CPU_SET(static_cast<int>(cpu), &system);
    print_message(kTraceInfo, "ProcessAffinity=%08X SystemAffinity=%08X", AffinityMask(process),
                  AffinityMask(system));

    // A source given in the options stays the caller's; only the default one is owned here.
    AdapterSource* source = options.adapters;
    if (!source) {
        ownSource_ = std::make_unique<PcapAdapterSource>();
        source = ownSource_.get();
    }
    while (auto opened = source->OpenNextAdapter()) {
        auto adapter = std::make_unique<NetInterface>(*this, std::move(*opened), stats_);
        adapter->SetOpened(true);
        adapter->StartReadThread();
        adapters_.push_back(std::move(adapter));
    }
    // Both codes are negative, and Scan refuses to run while the driver's record holds a negative
    // code. The send thread is not started without an adapter.
    if (adapters_.empty())
        SetError(error_, kDriverNoAdapter, 0);
    else if (!jobs_.Start())
        SetError(error_, kDriverNoSendThread, 0);
}

TalvInternal::~TalvInternal()
{
    print_message(kTraceInfo, "TalvInternal destructor, list.clear()");
    // Nothing may be sent through an adapter that goes, nor received for a module that goes.
    jobs_.Stop();
    adapters_.clear();
    print_message(kTraceInfo, "TalvInternal destructor ok");
    // The modules withdraw their packets from the send queue and end their timers: both
    // still exist here and go after them.
    modules_.clear();
    // Purged modules were given the same timers and send queue as the registered ones, so they too
    // must go while alarm_ and jobs_ still exist.
    purged_.clear();
}

// Stores the clock value divided by 1000000, so 5250000 is kept as 5. The error is also counted
// and traced, whichever record it goes to.
void TalvInternal::SetError(ErrorSlot& slot, int32_t code, uint32_t module, std::string_view text)
{
    StatCount(stats_->errors);
    slot.Set(code, module, static_cast<uint32_t>(clock_.Now() / 1000000), text);
    // The text is copied into a string because a string_view need not end in a null byte, which %s
    // requires.
    print_message(kTraceError, "SetError n=%d Mod=%d %s", code, static_cast<int>(module),
                  std::string(text).c_str());
}

// Takes no lock itself: the caller must hold lock_, shared or exclusive. Callers that already hold
// it use this and not LookUp, since locking a shared mutex twice in one thread is undefined.
ModuleInfo* TalvInternal::FindModule(uint32_t id)
{
    const auto it = modules_.find(id);
    return it == modules_.end() ? nullptr : it->second.get();
}

// The lock covers only the search. The pointer stays valid afterwards because a scan moves stale
// modules to purged_ and does not destroy them.
ModuleInfo* TalvInternal::LookUp(uint32_t id)
{
    std::shared_lock lock(lock_);
    return FindModule(id);
}

// An unknown id has no record of its own, so that error goes to the driver's record; a wrong state
// goes to the module's. STAT_FREE, STAT_DOWN and STAT_RESCOM are refused even with allow.
ModuleInfo* TalvInternal::GetConnectedModule(uint32_t id, bool allow)
{
    std::shared_lock lock(lock_);
    ModuleInfo* module = FindModule(id);
    if (!module) {
        SetError(error_, kDriverModuleNotFound, 0);
        return nullptr;
    }
    const int32_t state = module->GetState();
    if (state == STAT_CONNECTED || (allow && (state == STAT_UPDATE || state == STAT_BROKEN)))
        return module;
    SetError(module->Error(), kDriverWrongState, 0);
    return nullptr;
}

std::vector<uint32_t> TalvInternal::ModuleIds()
{
    std::shared_lock lock(lock_);
    std::vector<uint32_t> ids;
    for (const auto& [id, module] : modules_)
        ids.push_back(id);
    return ids;
}

// Walks the map in rising id order from the given position and returns 0 at the end. The caller
// must hold lock_, or the iterator could be invalidated by a scan.
uint32_t TalvInternal::FirstFreeFrom(std::map<uint32_t, std::unique_ptr<ModuleInfo>>::iterator it)
{
    for (; it != modules_.end(); ++it) {
        const int32_t state = it->second->GetState();
        if (state == STAT_FREE || state == STAT_DOWN)
            return it->first;
    }
    return 0;
}

// A firmware update always counts as busy, a connected module only with a level above 0 or status
// bit 0x01 set. Level 0 with status 0x10 is idle, level 0 with 0x11 is busy. The caller must hold
// lock_.
ModuleInfo* TalvInternal::BusyModule()
{
    for (const auto& [id, module] : modules_) {
        const int32_t state = module->GetState();
        if (state == STAT_UPDATE)
            return module.get();
        if (state == STAT_CONNECTED) {
            int level = 0;
            int status = 0;
            module->GetStatus(&level, &status);
            if (level > 0 || (status & 0x01) != 0)
                return module.get();
        }
    }
    return nullptr;
}

// ---- scans ----

bool TalvInternal::Scan(const MacBytes& target, NetInterface* adapter)
{
    StatCount(stats_->scans);
    if (error_.Code() < 0)
        return false;
    // A directed scan may still cover all adapters: SearchModule passes a MAC but no adapter. The
    // target decides when the loop ends, allAdapters decides what EndScan does with the answers.
    const bool broadcast = target == kBroadcastMac;
    const bool allAdapters = broadcast || adapter == nullptr;
    if (broadcast) {
        std::shared_lock lock(lock_);
        // Only a broadcast is refused for a busy module, as it would reach that module too and its
        // answer would put it back to STAT_RESCOM.
        if (ModuleInfo* busy = BusyModule()) {
            print_message(kTraceError, "Network scan refused: module %s is busy", MacText(busy->ModuleMac()).c_str());
            return false;
        }
    }
    std::vector<NetInterface*> used;
    if (allAdapters) {
        for (auto& a : adapters_)
            used.push_back(a.get());
    } else {
        used.push_back(adapter);
    }

    // Raised before the first RESCOM goes out, because DispatchPacket looks at scan answers only
    // while this is above 0.
    ++scansRunning_;
    print_message(kTraceInfo, "Network scan started");
    size_t prev = 0;
    size_t count = 0;
    uint32_t round = 0;
    for (int cycle = 0;; ++cycle) {
        // Each cycle gets its own number, shared by the adapters used, so that TallyAnswer can
        // tell a second answer to one RESCOM from an answer to the next cycle's.
        round = ++rescomRound_;
        for (NetInterface* a : used) {
            // Taken once per scan, not per cycle, to match the single Release after EndScan, which
            // still sends through these adapters.
            if (cycle == 0)
                a->Acquire();
            const auto frame = ControlFrame(target, a->Mac(), kRescomLength);
            if (a->SendFrame(frame))
                continue;
            if (allAdapters)
                print_message(kTraceError, "SendBroadcast failed: src=%s ", MacText(a->Mac()).c_str());
            else
                print_message(kTraceError, "Send RESCOM failed: src=%s ", MacText(a->Mac()).c_str());
        }
        // Sleeps without lock_, since HandleScanReply needs it exclusively to register a new
        // module.
        std::this_thread::sleep_for(std::chrono::microseconds(scanCycleMicros_));
        prev = count;
        {
            std::shared_lock lock(lock_);
            count = modules_.size();
        }
        // A directed scan ends with the first cycle that finds the registry grown.
        if (!broadcast && count > prev)
            break;
        // A broadcast goes on past the minimum for as long as modules keep turning up: sizes of 2,
        // 3, 3 end it at the third cycle if the minimum is reached. Both counts start at 0, so for
        // a directed scan a registry that already holds a module counts as grown in the first
        // cycle.
        if (cycle + 1 >= kMinScanCycles && count <= prev)
            break;
    }
    --scansRunning_;

    bool result = false;
    EndScan(allAdapters, round, result);
    for (NetInterface* a : used)
        a->Release();
    return result;
}

// Needs the exclusive lock because it erases entries. The state is read once per module, before
// any change, so a module set to STAT_DOWN in this pass is not purged in the same pass.
void TalvInternal::EndScan(bool allAdapters, uint32_t round, bool& result)
{
    std::unique_lock lock(lock_);
    for (auto it = modules_.begin(); it != modules_.end();) {
        ModuleInfo& module = *it->second;
        const int32_t state = module.GetState();
        const MacBytes mac = module.ModuleMac();
        // Must come before AddressShared is asked, so that the answers to the last round are
        // settled first.
        if (state == STAT_RESCOM)
            module.EndRound(round);
        if (state == STAT_RESCOM && module.AddressShared()) {
            // Neither module keeps the link its RESCOM opened, and the address is not offered.
            NetInterface* adapter = module.GetInterface();
            if (adapter)
                adapter->SendFrame(ControlFrame(mac, adapter->Mac(), kEndcomLength));
            module.SetModStat(STAT_DOWN);
            SetError(module.Error(), kDriverAddressShared, 0, module.SharedAnswers());
            print_message(kTraceError, "Two modules answer with the address %s", MacText(mac).c_str());
        } else if (state == STAT_RESCOM) {
            if (allAdapters) {
                NetInterface* adapter = module.GetInterface();
                const auto frame = ControlFrame(mac, adapter ? adapter->Mac() : module.OwnMac(), kEndcomLength);
                // Only a module whose ENDCOM went out is offered as free; otherwise it is marked
                // down.
                if (adapter && adapter->SendFrame(frame)) {
                    module.SetModStat(STAT_FREE);
                    print_message(kTraceModule, "New Module registered: %s ", MacText(mac).c_str());
                    result = true;
                } else {
                    print_message(kTraceError, "Scan ENDCOM failed: dst=%s ", MacText(mac).c_str());
                    module.SetModStat(STAT_DOWN);
                }
            } else {
                print_message(kTraceLink, "New Module to open: %s ", MacText(mac).c_str());
                // The state stays STAT_RESCOM on purpose: OpenModule takes it as the sign that the
                // module answered.
                result = true;
            }
        } else if ((state == STAT_FREE || state == STAT_DOWN) && module.SinceLastReceive() > kPurgeMicros) {
            StatCount(stats_->modulesPurged);
            // Kept, not destroyed, because other threads may still hold the pointer.
            // HandleScanReply takes an entry out of purged_ when the id answers again, so an id is
            // never in both maps and this assignment replaces no live module.
            purged_[it->first] = std::move(it->second);
            // erase returns the next entry, so the continue skips the increment below.
            it = modules_.erase(it);
            continue;
        }
        ++it;
    }
}

// Finds the module by the frame's source MAC. During a scan a known module's frame goes both to
// HandleScanReply and to its link. A module registered by this very frame is still null here, so
// ReceivePacket begins with its next frame.
void TalvInternal::DispatchPacket(NetInterface& adapter, std::span<const uint8_t> frame)
{
    StatCount(stats_->framesDispatched);
    StatMark(stats_->receiveThreadMark, kDispatchEntry);
    const uint32_t id = ModuleIdFromMac(FrameSource(frame));
    ModuleInfo* module = LookUp(id);
    StatMark(stats_->receiveThreadMark, kDispatchLookedUp);
    if (scansRunning_ > 0) {
        StatMark(stats_->receiveThreadMark, kDispatchScanReply);
        HandleScanReply(module, adapter, frame);
    }
    if (module) {
        StatMark(stats_->receiveThreadMark, kDispatchBeforeLink);
        module->ReceivePacket(frame);
    }
    StatMark(stats_->receiveThreadMark, kDispatchDone);
}

void TalvInternal::HandleScanReply(ModuleInfo* module, NetInterface& adapter, std::span<const uint8_t> frame)
{
    StatCount(stats_->scanReplies);
    // Two payload bytes are read next, so the frame must be longer than kPayloadOffset + 1.
    if (frame.size() <= kPayloadOffset + 1 || FrameEtherType(frame) != kLinkEtherType)
        return;
    if (frame[kPayloadOffset] == 0 || frame[kPayloadOffset + 1] != kReplyIdentification)
        return;
    if (!module) {
        const uint32_t id = ModuleIdFromMac(FrameSource(frame));
        std::unique_lock lock(lock_);
        // Looked up again under the exclusive lock: another adapter's receive thread may have
        // registered the id since DispatchPacket searched.
        module = FindModule(id);
        if (!module) {
            std::unique_ptr<ModuleInfo> fresh;
            // Reusing the purged object keeps older pointers to it valid, and it already has its
            // timers and send queue; only Renew is needed.
            if (auto old = purged_.find(id); old != purged_.end()) {
                fresh = std::move(old->second);
                purged_.erase(old);
                fresh->Renew();
            } else {
                fresh = std::make_unique<ModuleInfo>(stats_);
                fresh->CreateTimers(alarm_);
                fresh->SetJobList(jobs_);
            }
            module = fresh.get();
            modules_[id] = std::move(fresh);
        }
    }
    // Read before NewModule takes in the frame, so that TallyAnswer can set the earlier
    // identification against the new one.
    const std::string previous = module->Identification();
    module->NewModule(adapter, frame);
    // Only answers to this adapter's own RESCOM count: a capture on a shared segment may also
    // see the answers to another adapter.
    if (FrameDestination(frame) == adapter.Mac() &&
        module->TallyAnswer(rescomRound_.load(), &adapter, previous))
        print_message(kTraceLink, "Second answer to one RESCOM from %s", MacText(FrameSource(frame)).c_str());
    // An open module that answers a scan is no longer open: its adapter user goes.
    if (module->HoldsAdapter()) {
        // The flag is cleared along with the release, so that CloseModule does not release the
        // same adapter user again.
        module->SetHoldsAdapter(false);
        if (NetInterface* held = module->GetInterface())
            held->Release();
    }
    module->SetModStat(STAT_RESCOM);
    if (!noNop_)
        module->SendNow(kNop); // the greeting: packet 1 of the fresh link
}

// ---- open, search, close ----

bool TalvInternal::OpenModule(uint32_t id, bool noNop)
{
    print_message(kTraceInfo, "OpenModule() start");
    MacBytes mac{};
    NetInterface* adapter = nullptr;
    {
        std::shared_lock lock(lock_);
        ModuleInfo* module = FindModule(id);
        if (!module || module->GetState() != STAT_FREE) {
            if (!module)
                SetError(error_, kDriverModuleNotFound, 0);
            else if (module->AddressShared())
                SetError(module->Error(), kDriverAddressShared, 0, module->SharedAnswers());
            else
                SetError(module->Error(), kDriverWrongState, 0);
            print_message(kTraceInfo, "OpenModule() end");
            return false;
        }
        // Copied while the lock is held, because Scan takes lock_ itself and so must run after it
        // is released.
        mac = module->ModuleMac();
        adapter = module->GetInterface();
        module->ResetLink();
    }
    // Set before the scan because the greeting is sent from HandleScanReply on the receive thread,
    // not from here.
    noNop_ = noNop;
    Scan(mac, adapter);
    bool opened = false;
    {
        std::shared_lock lock(lock_);
        ModuleInfo* module = FindModule(id);
        if (module && module->GetState() == STAT_RESCOM) {
            if (NetInterface* a = module->GetInterface()) {
                a->Acquire();
                module->SetHoldsAdapter(true);
            }
            module->SetModStat(STAT_CONNECTED);
            print_message(kTraceInfo, "OpenModule() ok");
            StatCount(stats_->modulesOpened);
            // For a shared address EndScan has already stored the error and sent the ENDCOM, so
            // that case is left alone.
            opened = true;
        } else if (module && !module->AddressShared()) {
            // It stays free; one that heard the RESCOM but whose answer was lost keeps no link.
            if (adapter)
                adapter->SendFrame(ControlFrame(mac, adapter->Mac(), kEndcomLength));
            SetError(module->Error(), kDriverNoAnswer, 0);
            print_message(kTraceError, "OpenModule() no answer from %s", MacText(mac).c_str());
        }
    }
    noNop_ = false;
    print_message(kTraceInfo, "OpenModule() end");
    return opened;
}

// Looks in the registry first and scans only if that fails, then looks once more, so there is at
// most one scan. The scan covers all adapters, which leaves a module that answered in STAT_FREE,
// one of the states accepted here.
uint32_t TalvInternal::SearchModule(const MacBytes& mac)
{
    print_message(kTraceInfo, "SearchModule() start");
    const uint32_t id = ModuleIdFromMac(mac);
    for (int attempt = 0;; ++attempt) {
        {
            std::shared_lock lock(lock_);
            ModuleInfo* module = FindModule(id);
            const int32_t state = module ? module->GetState() : STAT_DOWN;
            if (module && (state == STAT_FREE || state == STAT_CONNECTED || state == STAT_UPDATE)) {
                print_message(kTraceInfo, "SearchModule() ok");
                return id;
            }
            // Found all the same: OpenModule refuses it and tells why.
            if (attempt > 0 && module && module->AddressShared()) {
                print_message(kTraceInfo, "SearchModule() address shared");
                return id;
            }
        }
        if (attempt > 0)
            break;
        Scan(mac, nullptr);
    }
    print_message(kTraceInfo, "SearchModule() fail");
    return 0;
}

bool TalvInternal::CloseModule(uint32_t id)
{
    print_message(kTraceInfo, "CloseModule() start");
    ModuleInfo* module = GetConnectedModule(id, true);
    if (!module) {
        print_message(kTraceInfo, "CloseModule() end");
        return false;
    }
    {
        std::shared_lock lock(lock_);
        // Read before the state changes. A connected module becomes free and can be opened again
        // at once; an updating or broken one goes down and must first answer a scan.
        const bool connected = module->GetState() == STAT_CONNECTED;
        // Sent before ResetLink clears the link and before the adapter is released.
        module->SendEndcom();
        module->SetModStat(connected ? STAT_FREE : STAT_DOWN);
        module->ResetLink();
        if (module->HoldsAdapter()) {
            module->SetHoldsAdapter(false);
            if (NetInterface* a = module->GetInterface())
                a->Release();
        }
    }
    StatCount(stats_->modulesClosed);
    print_message(kTraceInfo, "CloseModule() end");
    return true;
}

// The result of the scan is not used: when a busy module prevents it, the free modules already in
// the registry are still offered.
uint32_t TalvInternal::SearchFreeModule()
{
    Scan(kBroadcastMac, nullptr);
    std::shared_lock lock(lock_);
    return FirstFreeFrom(modules_.begin());
}

// Does not scan. upper_bound takes the first id above the given one, which need not be registered
// itself: with ids 5 and 9, both 5 and 7 lead to 9.
uint32_t TalvInternal::NextFreeModule(uint32_t id)
{
    std::shared_lock lock(lock_);
    return FirstFreeFrom(modules_.upper_bound(id));
}

} // namespace talvex
