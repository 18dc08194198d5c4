#pragma once
// Emulated modules on one wire and a mapping whose module list names them as closed records,
// with the driver installed as the process's while the line lives.
#include "ModuleObjects.h"
#include "driver/DriverBench.h"
#include "io/IoMapping.h"
#include "support/ManualClock.h"

#include <memory>
#include <string>
#include <vector>

namespace talvex::test {

struct EmulatedSpec {
    std::uint32_t id;
    std::string name = "CncBrik Fennick-Electronics";
    std::string firmware = "Sw V1.35";
    std::string hardware = "Hw V1.00";
    bool silent = false;        // switched off
    bool sharesAddress = false; // a second board with the address of one listed before
};

// The module on the wire and its closed record at the end of the list (one sharing an address
// takes the place of the record of that address).
inline emu::EmulatedModule& AddListed(DriverBench& bench, IoMapping& mapping, const EmulatedSpec& spec)
{
    emu::ModuleIdentity identity;
    identity.name = spec.name;
    identity.hardware = spec.hardware;
    identity.firmware = spec.firmware;
    identity.mac = emu::EmulatorMac(spec.id);
    identity.handwheel = spec.name.rfind("NetRask", 0) == 0;
    emu::EmulatedModule& module = spec.sharesAddress ? bench.emulator->AddModuleSharingAddress(identity)
                                                     : bench.emulator->AddModule(identity);
    module.SetSilent(spec.silent);
    // The benches wire no e-stop to its pin: every input starts at 0, for the test to set.
    module.SetInputs(0);
    auto record = std::make_unique<IoModule>();
    record->address.Set(identity.mac.data());
    mapping.AddModule(std::move(record));
    return module;
}

// Forced keep-alives: every open module has executed what was sent to it.
inline void Settle(TalvDriver& driver, const IoMapping& mapping)
{
    for (const IoModule* m = mapping.FirstModule(); m; m = mapping.NextModule(m)) {
        if (m->GetModuleId() != 0)
            driver.KeepAlive(m->GetModuleId(), true);
    }
}

class ModuleLine {
public:
    static constexpr std::int32_t kScanCycle = 200000;

    explicit ModuleLine(const std::vector<EmulatedSpec>& specs) : bench(clock, 0, kScanCycle)
    {
        for (const EmulatedSpec& spec : specs)
            AddListed(bench, mapping, spec);
        SetActiveDriver(bench.driver.get());
    }
    ~ModuleLine()
    {
        mapping.ClearModules();
        SetActiveDriver(nullptr);
    }
    ModuleLine(const ModuleLine&) = delete;
    ModuleLine& operator=(const ModuleLine&) = delete;

    emu::EmulatedModule& Module(std::size_t i) { return bench.Module(i); }
    TalvDriver& Driver() { return *bench.driver; }
    // The i-th entry of the mapping's list.
    IoModule* Entry(int i)
    {
        IoModule* m = mapping.FirstModule();
        while (m && i-- > 0)
            m = mapping.NextModule(m);
        return m;
    }
    void Settle() { test::Settle(*bench.driver, mapping); }

    ManualClock clock;
    DriverBench bench;
    IoMapping mapping;
};

} // namespace talvex::test
