#pragma once
// One module's link on an in-process wire, with the timer service, the send queue, an
// adapter with its receive thread and an emulated module in the module's place.
#include "driver/AlarmClock.h"
#include "driver/InProcessTransport.h"
#include "driver/JobList.h"
#include "driver/NetInterface.h"
#include "driver/NetworkBuffer.h"
#include "VethEnds.h"
#include "module-emulator/ModuleEmulator.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace talvex::test {

inline constexpr MacBytes kHostMac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
inline constexpr MacBytes kModuleMac = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};

// Hands the module's frames to its link, as the driver core does.
class LinkDispatcher : public FrameDispatcher {
public:
    NetworkBuffer* link = nullptr;
    MacBytes module = kModuleMac;
    void DispatchPacket(NetInterface&, std::span<const uint8_t> frame) override
    {
        if (link && FrameSource(frame) == module)
            link->ReceivePacket(frame);
    }
};

class LinkBench {
public:
    // On the bench's own in-process wire, or on the ends given.
    explicit LinkBench(DriverClock& clock, std::optional<WireEnds> ends = std::nullopt)
    {
        if (!ends)
            ends = WireEnds{{"mem0", "in-process wire", kHostMac, wire.Attach()}, wire.Attach(), kModuleMac};
        hostMac = ends->adapter.mac;
        moduleMac = ends->moduleMac;
        alarm = std::make_unique<AlarmClock>(clock, &stats);
        jobs = std::make_unique<JobList>(&stats);
        peer = std::make_unique<emu::ModuleEmulator>(std::move(ends->module), clock);
        emu::ModuleIdentity identity;
        identity.mac = moduleMac;
        peer->AddModule(identity);
        link = std::make_unique<NetworkBuffer>(&stats);
        dispatcher.link = link.get();
        dispatcher.module = moduleMac;
        adapter = std::make_unique<NetInterface>(dispatcher, std::move(ends->adapter), &stats);
        link->CreateTimers(*alarm);
        link->SetJobList(*jobs);
        link->SetRoute(*adapter, hostMac, moduleMac);
        jobs->Start();
        adapter->StartReadThread();
    }

    // The send thread ends before the adapter it sends through, the receive thread before
    // the link it feeds, the link before the send queue it withdraws its packets from.
    ~LinkBench()
    {
        jobs->Stop();
        adapter.reset();
        link.reset();
        peer.reset();
        jobs.reset();
        alarm.reset();
    }

    // As the driver opens a module: the link reset by the scan on both sides, then connected.
    void Connect()
    {
        link->SetModStat(STAT_RESCOM);
        peer->ResetLink();
        link->SetModStat(STAT_CONNECTED);
    }

    // A status frame from the module, as the peer would send it.
    static std::vector<uint8_t> StatusFrame(uint16_t sn, uint8_t an, uint8_t ab, uint16_t gauge = 0,
                                            uint8_t status = 0)
    {
        std::vector<uint8_t> frame(kLinkHeaderSize + 10, 0);
        FrameHeader header;
        header.destination = kHostMac;
        header.source = kModuleMac;
        header.llpLen = 10;
        header.sn = sn;
        header.an = an;
        header.ab = ab;
        header.Write(frame);
        frame[20] = 8; // hlpLen
        frame[21] = 0; // answers a NOP
        WriteLe16(frame.data() + 22, gauge);
        frame[26] = status;
        return frame;
    }

    // Waits until a condition on the host's side holds, looking again every 50 µs.
    static bool Eventually(const std::function<bool()>& condition,
                           std::chrono::milliseconds patience = std::chrono::seconds(10))
    {
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return true;
    }

    MacBytes hostMac{};
    MacBytes moduleMac{};
    DriverStatistics stats{};
    std::unique_ptr<AlarmClock> alarm;
    std::unique_ptr<JobList> jobs;
    InProcessWire wire;
    std::unique_ptr<emu::ModuleEmulator> peer;
    std::unique_ptr<NetworkBuffer> link;
    LinkDispatcher dispatcher;
    std::unique_ptr<NetInterface> adapter;
};

} // namespace talvex::test
