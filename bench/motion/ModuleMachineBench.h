#pragma once
// What the motion benchmarks share: the machine's axes, and one emulated module wired up as the
// machine's only I/O module.
#include "driver/DriverBench.h"
#include "io/IoMapping.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "motion/SafetyPlc.h"
#include "support/NetNamespace.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace talvex::bench {

// A milling machine's X, Y and Z: every axis 1000 counts per mm, 100 mm/s and 1000 mm/s²,
// within ±`travel` mm; `more` sets what a benchmark needs besides.
inline void SetUpBenchAxes(double travel, const std::function<void(AxisRecord&)>& more = {})
{
    AxisParameters& axes = GetAxisParameters();
    for (AxisRecord& axis : axes.Axes) {
        axis.Resolution = 250;
        axis.MaxVelocity = 100;
        axis.WorkAcceler = 1000;
        axis.MinPosition = -travel;
        axis.MaxPosition = travel;
        if (more)
            more(axis);
    }
    axes.Validate(kMillingMachine);
    GetAxisMap().Build({1, 2, 3}, kMillingMachine, axes);
}

// The driver and one emulated module at the two ends of a veth pair, in real time.
struct VethModule {
    explicit VethModule(std::uint32_t moduleId)
        : mac(emu::EmulatorMac(moduleId)), driverBench(SystemClock::Instance(), test::OpenVethEnds(veth)),
          module(driverBench.emulator->AddModule(Identity(mac)))
    {
    }
    static emu::ModuleIdentity Identity(const MacBytes& mac)
    {
        emu::ModuleIdentity identity;
        identity.mac = mac;
        return identity;
    }

    MacBytes mac;
    test::VethPair veth;
    test::DriverBench driverBench;
    emu::EmulatedModule& module;
};

// The module at `mac` as the machine's only I/O module, on `driver`, with the default signals
// and no e-stop input; the mapping is cleared and the driver let go with the object.
class WiredModule {
public:
    WiredModule(const MacBytes& mac, TalvDriver* driver)
    {
        IoMapping& mapping = GetIoMapping();
        auto record = std::make_unique<IoModule>();
        record->address.Set(mac.data());
        mapping.AddModule(std::move(record));
        SetActiveDriver(driver);
        mapping.CheckModulesOpen();
        mapping.BuildDefaultSignals();
        mapping.AssignInputPin(safety_signal::kInEstop, IoPin(), false, "emergency stop");
    }
    ~WiredModule()
    {
        GetIoMapping().ClearModules();
        SetActiveDriver(nullptr);
    }
    WiredModule(const WiredModule&) = delete;
    WiredModule& operator=(const WiredModule&) = delete;
};

// A main for benchmarks over veth pairs: runs what `registerAll` registers, or says why it
// cannot make the pairs (without root) and runs nothing.
inline int RunVethBenchmarks(int argc, char** argv, const char* program,
                             const std::function<void()>& registerAll)
{
    benchmark::Initialize(&argc, argv);
    const std::string why = test::NetTestBlocker();
    if (!why.empty()) {
        std::printf("%s: %s\n", program, why.c_str());
        return 0;
    }
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace talvex::bench
