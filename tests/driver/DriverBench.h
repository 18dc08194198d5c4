#pragma once
// The driver with emulated modules on one wire: the in-process wire by default, or the two
// ends of a veth pair. The driver and the emulator share a clock the test moves by hand, or
// the system clock.
#include "VethEnds.h"
#include "driver/InProcessTransport.h"
#include "driver/TalvDriver.h"
#include "module-emulator/ModuleEmulator.h"

#include <memory>
#include <optional>
#include <vector>

namespace talvex::test {

inline constexpr MacBytes kDriverHostMac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

class DriverBench {
public:
    // In-process: modules get the ids 0x101, 0x102, ...
    explicit DriverBench(DriverClock& clock, int modules = 1, int32_t scanCycleMicros = 200000)
        : clock_(clock)
    {
        emulator = std::make_unique<emu::ModuleEmulator>(wire.Attach(), clock);
        for (int i = 0; i < modules; ++i)
            AddModule(0x101 + static_cast<uint32_t>(i));
        std::vector<OpenedAdapter> adapters;
        adapters.push_back({"mem0", "in-process wire", kDriverHostMac, wire.Attach()});
        Start(std::move(adapters), scanCycleMicros);
    }
    // On given ends: the emulator's transport and the driver's adapters (none: no adapter).
    DriverBench(DriverClock& clock, std::unique_ptr<FrameTransport> moduleEnd, std::vector<OpenedAdapter> adapters,
                int32_t scanCycleMicros = 200000)
        : clock_(clock)
    {
        emulator = std::make_unique<emu::ModuleEmulator>(std::move(moduleEnd), clock);
        Start(std::move(adapters), scanCycleMicros);
    }
    // The driver on the adapter end of a wire (a veth pair), the emulator on the module end.
    DriverBench(DriverClock& clock, WireEnds ends, int32_t scanCycleMicros = 200000)
        : DriverBench(clock, std::move(ends.module), OneAdapter(std::move(ends.adapter)), scanCycleMicros)
    {
    }
    ~DriverBench()
    {
        driver.reset();
        emulator.reset();
    }

    emu::EmulatedModule& AddModule(uint32_t id, const char* firmware = "Sw V1.35")
    {
        emu::ModuleIdentity identity;
        identity.mac = emu::EmulatorMac(id);
        identity.firmware = firmware;
        // The benches wire no e-stop to its pin: every input starts at 0, for the test to set.
        emu::EmulatedModule& module = emulator->AddModule(identity);
        module.SetInputs(0);
        return module;
    }
    emu::EmulatedModule& Module(size_t i = 0) { return emulator->Module(i); }
    static uint32_t Id(size_t i = 0) { return 0x101 + static_cast<uint32_t>(i); }

    // Found by a broadcast scan and opened: the module's id, 0 on failure.
    uint32_t ScanAndOpen(bool noNop = false)
    {
        const uint32_t id = driver->SearchFreeModule();
        return id != 0 && driver->OpenModule(id, noNop) ? id : 0;
    }

    InProcessWire wire;
    std::unique_ptr<emu::ModuleEmulator> emulator;
    std::unique_ptr<TalvDriver> driver;

private:
    static std::vector<OpenedAdapter> OneAdapter(OpenedAdapter adapter)
    {
        std::vector<OpenedAdapter> adapters;
        adapters.push_back(std::move(adapter));
        return adapters;
    }
    void Start(std::vector<OpenedAdapter> adapters, int32_t scanCycleMicros)
    {
        source_ = std::make_unique<PresetAdapterSource>(std::move(adapters));
        DriverOptions options;
        options.adapters = source_.get();
        options.clock = &clock_;
        options.scanCycleMicros = scanCycleMicros;
        driver = std::make_unique<TalvDriver>(options);
    }

    DriverClock& clock_;
    std::unique_ptr<PresetAdapterSource> source_;
};

} // namespace talvex::test
