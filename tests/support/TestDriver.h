#pragma once
// The process's driver for gui tests whose windows search modules (the hardware selection, a
// start-up that searches): one adapter on an in-process wire where no module answers, so that
// no test opens the host's network adapters. In force for its lifetime; the driver in force
// before comes back. The window then uses it instead of making its own.
#include "driver/AdapterSource.h"
#include "driver/InProcessTransport.h"
#include "driver/TalvDriver.h"

#include <memory>
#include <utility>
#include <vector>

namespace talvex::test {

class TestDriver {
public:
    TestDriver() : previous_(ActiveDriver())
    {
        std::vector<OpenedAdapter> adapters;
        adapters.push_back({"mem0", "in-process wire", {0x02, 0x00, 0x00, 0x00, 0x00, 0x01}, wire_.Attach()});
        source_ = std::make_unique<PresetAdapterSource>(std::move(adapters));
        DriverOptions options;
        options.adapters = source_.get();
        options.scanCycleMicros = 20000; // nothing answers: a short scan
        driver_ = std::make_unique<TalvDriver>(options);
        SetActiveDriver(driver_.get());
    }
    ~TestDriver()
    {
        if (ActiveDriver() == driver_.get())
            SetActiveDriver(previous_);
    }
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    TalvDriver& Driver() { return *driver_; }

private:
    TalvDriver* previous_;
    InProcessWire wire_;
    std::unique_ptr<PresetAdapterSource> source_;
    std::unique_ptr<TalvDriver> driver_;
};

} // namespace talvex::test
