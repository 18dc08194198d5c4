#pragma once
// Taking the operator's hardware selection into use: the settings "DemoMode" and
// "ControllerAdr", the configured modules of the mapping opened, the e-stop input wired when the
// mapping has it on no pin, the safety test when the primary module is new or the e-stop was
// wired, then
// "MappingTable.txt" and "ParameterTable.txt" written. Cancel and every failure put back the
// configuration that was in force. GUI thread, with the real I/O shut down.
#include "driver/DriverRecords.h"
#include "io/MacAddress.h"

#include <functional>
#include <string>
#include <vector>

namespace talvex {

class IoMapping;
class ParaFile;
class MachineSettings;

struct HardwareChoice {
    std::vector<ModuleInfoRecord> connected; // in module order, entry 0 the primary
    bool configValid = false;
    bool configValidAtStart = false;
    bool demoChecked = true;
    MacAddress primaryMacAtStart;
    int primaryTypeAtStart = 0;
};

struct HardwareApplyPorts {
    // The safety test (press, pause, release); true when passed.
    std::function<bool()> safetyTest;
    std::function<void(const std::string& text, const std::string& caption)> message;
};

struct HardwareApplyResult {
    bool applied = false; // a usable configuration was applied and written
    bool primaryChanged = false;
    int primaryTypeNow = 0;
};

class HardwareApply {
public:
    HardwareApply(IoMapping& mapping, MachineSettings& settings, ParaFile& parameters, ParaFile& mappingFile,
                  HardwareApplyPorts ports);

    // OK ("Save") or Cancel of the selection.
    HardwareApplyResult Run(const HardwareChoice& choice, bool ok);

private:
    // True when the e-stop input was put on the primary module's pin.
    bool WireEstop();
    void Restore(bool configValidAtStart);
    void TypeChangeNotice(const HardwareChoice& choice, int primaryTypeNow);

    IoMapping& mapping_;
    MachineSettings& settings_;
    ParaFile& parameters_;
    ParaFile& mappingFile_;
    HardwareApplyPorts ports_;
    int demoModeAtStart_ = 0;
    std::string controllerAdrAtStart_;
};

} // namespace talvex
