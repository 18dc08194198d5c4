#pragma once
// The driver core: the opened adapters with their receive threads, the registry of
// identified modules, the scans that find them (RESCOM frames), the dispatch of every
// received frame to its module, and the open, search and close of modules. It owns the
// timer service and the send queue that all modules share.
//
// Lock order: the driver lock (shared for lookups, exclusive to insert or purge modules),
// then a module's link lock. A module object stays valid until the core ends, also after it
// was purged from the registry: a thread may still hold it.
#include "driver/AdapterSource.h"
#include "driver/AlarmClock.h"
#include "driver/DriverRecords.h"
#include "driver/JobList.h"
#include "driver/LogClient.h"
#include "driver/ModuleInfo.h"
#include "driver/NetInterface.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <vector>

namespace talvex {

struct DriverOptions {
    AdapterSource* adapters = nullptr; // none: the machine's wired capture devices
    DriverClock* clock = nullptr;      // none: the system clock
    int32_t scanCycleMicros = 333000;  // one RESCOM cycle of a scan (real time)
};

class TalvInternal : public FrameDispatcher {
public:
    static constexpr int kMinScanCycles = 3;
    static constexpr int32_t kPurgeMicros = 30000000; // silent this long while free: forgotten

    TalvInternal(Log_Client& log, const DriverOptions& options);
    ~TalvInternal() override;
    TalvInternal(const TalvInternal&) = delete;
    TalvInternal& operator=(const TalvInternal&) = delete;

    // The caller holds the driver lock.
    ModuleInfo* FindModule(uint32_t id);
    // Under the driver lock: the module when its state is CONNECTED, or UPDATE or BROKEN with
    // allow. Otherwise none, with error 1 in the driver record (unknown id) or 2 in the
    // module's record.
    ModuleInfo* GetConnectedModule(uint32_t id, bool allow);
    // Looks the module up under the driver lock, whatever its state; none when unknown.
    ModuleInfo* LookUp(uint32_t id);

    // RESCOM cycles to the broadcast MAC or one module's MAC, on all adapters or on the one
    // given; registers what answered. True when a module was registered (or, directed, found
    // to open). A broadcast scan is refused while a module streams or updates its firmware:
    // its link would be reset under it. An address two modules answer with (ModuleInfo::
    // TallyAnswer) is neither registered nor left to open: both get ENDCOM, the module goes
    // STAT_DOWN with error 5 in its record.
    bool Scan(const MacBytes& target, NetInterface* adapter);

    // Receive threads.
    void DispatchPacket(NetInterface& adapter, std::span<const uint8_t> frame) override;
    void HandleScanReply(ModuleInfo* module, NetInterface& adapter, std::span<const uint8_t> frame);

    bool OpenModule(uint32_t id, bool noNop);
    uint32_t SearchModule(const MacBytes& mac);
    bool CloseModule(uint32_t id);
    uint32_t SearchFreeModule();
    uint32_t NextFreeModule(uint32_t id);

    // Counts, time-stamps and traces an error in a record.
    void SetError(ErrorSlot& slot, int32_t code, uint32_t module, std::string_view text = {});
    ErrorSlot& DriverError() { return error_; }

    std::shared_mutex& Lock() { return lock_; }
    DriverStatistics& Stats() { return *stats_; }
    AlarmClock& Alarm() { return alarm_; }
    size_t AdapterCount() const { return adapters_.size(); }
    NetInterface& Adapter(size_t i) { return *adapters_.at(i); }
    // Registered ids in ascending order.
    std::vector<uint32_t> ModuleIds();

private:
    // Under the driver lock: the first module from it on that is FREE or DOWN; 0 at the end.
    uint32_t FirstFreeFrom(std::map<uint32_t, std::unique_ptr<ModuleInfo>>::iterator it);
    // A connected module with motion buffered or moving, or one updating its firmware.
    ModuleInfo* BusyModule();
    // round: the scan's last RESCOM cycle.
    void EndScan(bool allAdapters, uint32_t round, bool& result);

    DriverStatistics* stats_;
    DriverClock& clock_;
    const int32_t scanCycleMicros_;
    std::unique_ptr<AdapterSource> ownSource_;
    AlarmClock alarm_;
    JobList jobs_;
    std::shared_mutex lock_;
    std::map<uint32_t, std::unique_ptr<ModuleInfo>> modules_;
    // Purged modules, kept until the core ends; one that answers again is taken back.
    std::map<uint32_t, std::unique_ptr<ModuleInfo>> purged_;
    std::vector<std::unique_ptr<NetInterface>> adapters_;
    ErrorSlot error_;
    std::atomic<int> scansRunning_{0};
    std::atomic<uint32_t> rescomRound_{0}; // RESCOM cycles of all scans: answers are counted by it
    std::atomic<bool> noNop_{false};
};

} // namespace talvex
