#pragma once
// Inputs that stop the motion without waiting for the host: limit switches, the home switch
// while homing, the probe while probing. Per module three masks over its input word: the bits
// that stop as a normal stop, those that stop as an emergency stop, and the raw level of each
// selected bit at which it fires. The primary module gets its masks and watches them itself;
// inputs on other modules are compared in software by the back end while it moves, through the
// mapping's software stop condition.
//
// Built, sent and checked by the back end's worker, which holds the mapping's ReadLock() while
// it does; the module references are the mapping's and not owned.
#include "io/IoMapping.h"

#include <cstdint>
#include <vector>

namespace talvex {

class StopCondition {
public:
    explicit StopCondition(IoMapping& mapping = GetIoMapping());
    StopCondition(int signal, bool estop, bool level, IoMapping& mapping = GetIoMapping());
    StopCondition(int signal1, int signal2, bool estop, bool level1, bool level2,
                  IoMapping& mapping = GetIoMapping());
    // Stops being the software stop condition, so the motion checks never read a dead one.
    ~StopCondition();
    StopCondition(const StopCondition&) = delete;
    StopCondition& operator=(const StopCondition&) = delete;

    // Empties the masks; the primary module, when it has a pin model, becomes entry 0.
    void Reset();
    // -1 when the module has no entry.
    int FindModule(const IoModuleBase* module) const;
    // A new entry with zero masks; -1 for no module.
    int AddModule(IoModuleBase* module);
    // Input signal id stops the motion when it leaves its logical level `level` (an emergency
    // stop with estop). Signals not on a module pin change nothing.
    void AddSignal(int id, bool estop, bool level);
    // Takes the input's bit out of its own module's masks.
    void RemoveSignal(int id);
    // The masks and modules of another condition (the back end keeps the one in force).
    void Assign(const StopCondition& other);
    // Sends entry 0 to the primary module, and makes this the software stop condition when
    // another module is involved (or the primary has no entry); otherwise clears that.
    void SetStopCondition();
    // 0 nothing matches, 1 normal stop, 2 emergency stop. With skipPrimary the primary module is
    // left to itself and the others' inputs are read from the driver first; otherwise the
    // stored input words are compared.
    int CheckInputs(bool skipPrimary);

    // Parallel: entry k of each mask list belongs to modules[k].
    std::vector<std::uint32_t> selectMasks;
    std::vector<std::uint32_t> estopSelectMasks;
    std::vector<std::uint32_t> stateMasks;
    std::vector<IoModuleBase*> modules;

private:
    IoMapping* mapping_;
};

} // namespace talvex
