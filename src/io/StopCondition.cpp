/*
 * Turns input signals into bit masks per module and compares them with the input words to detect a
 * stop. A condition is filled signal by signal, then put in force by SetStopCondition, which hands
 * the first entry to the primary module and registers the object with the mapping if software has
 * to watch other modules. CheckInputs then does that comparison. The mapping holds a plain pointer
 * to the registered condition, so the destructor withdraws it.
 */
#include "io/StopCondition.h"

#include "core/Logging.h"
#include "driver/TalvDriver.h"

namespace talvex {

namespace {

constexpr int kLogStopMasks = kLogInOutput | 2;  // 0x82
constexpr int kLogStopInputs = kLogInOutput | 4; // 0x84

// The input signal's module and its input-word bit; false when it is not on a module pin.
bool InputBitOf(const IoMapping& mapping, int id, IoModuleBase*& module, std::uint32_t& bit)
{
    const InputSignal* in = mapping.GetInputSignal(id);
    if (!in || !in->pin.IsAssigned() || !in->pin.IsModulePin() || !in->module)
        return false;
    // The pin number runs through all modules, so the base is taken off before the module
    // translates it to a bit. Results outside 0 to 31 are refused, as the shift below would be
    // undefined.
    const int n = in->module->InputBit(in->pin.GetNumber() - in->module->GetPinBase());
    if (n < 0 || n >= 32)
        return false;
    module = in->module;
    bit = std::uint32_t{1} << n;
    return true;
}

} // namespace

StopCondition::StopCondition(IoMapping& mapping) : mapping_(&mapping)
{
    Reset();
}

StopCondition::StopCondition(int signal, bool estop, bool level, IoMapping& mapping) : mapping_(&mapping)
{
    Reset();
    AddSignal(signal, estop, level);
}

StopCondition::StopCondition(int signal1, int signal2, bool estop, bool level1, bool level2,
                             IoMapping& mapping)
    : mapping_(&mapping)
{
    Reset();
    AddSignal(signal1, estop, level1);
    AddSignal(signal2, estop, level2);
}

StopCondition::~StopCondition()
{
    // Has an effect just when this object is the registered one; another condition set since then
    // stays in force.
    mapping_->ForgetStopCondition(this);
}

void StopCondition::Reset()
{
    selectMasks.clear();
    estopSelectMasks.clear();
    stateMasks.clear();
    modules.clear();
    // The primary gets its entry even before any signal is added. A condition without signals
    // therefore still sends zero masks and replaces what the module was watching.
    if (auto* primary = dynamic_cast<IoModuleBase*>(mapping_->FirstModule()))
        AddModule(primary);
}

int StopCondition::FindModule(const IoModuleBase* module) const
{
    for (std::size_t k = 0; k < modules.size(); ++k) {
        if (modules[k] == module)
            return static_cast<int>(k);
    }
    return -1;
}

int StopCondition::AddModule(IoModuleBase* module)
{
    if (!module)
        return -1;
    // The four lists grow together here, which keeps index k valid for all of them. Nothing checks
    // for an existing entry, so callers ask FindModule first.
    modules.push_back(module);
    selectMasks.push_back(0);
    estopSelectMasks.push_back(0);
    stateMasks.push_back(0);
    return static_cast<int>(modules.size()) - 1;
}

// Adding a signal again replaces its earlier setting, since its bit is moved to one select mask
// and taken out of the other. For a signal that is not inverted, level false sets the state bit,
// so it fires at raw 1; level true clears it, so it fires at raw 0. An inverted signal has these
// swapped.
void StopCondition::AddSignal(int id, bool estop, bool level)
{
    IoModuleBase* module = nullptr;
    std::uint32_t bit = 0;
    if (!InputBitOf(*mapping_, id, module, bit))
        return;
    int k = FindModule(module);
    if (k < 0)
        k = AddModule(module);
    const auto e = static_cast<std::size_t>(k);
    if (estop) {
        selectMasks[e] &= ~bit;
        estopSelectMasks[e] |= bit;
    } else {
        selectMasks[e] |= bit;
        estopSelectMasks[e] &= ~bit;
    }
    // The raw level that fires is the one whose logical value is not `level`.
    if (level == mapping_->GetInputSignal(id)->Invert)
        stateMasks[e] |= bit;
    else
        stateMasks[e] &= ~bit;
}

// The module's entry stays even when its masks become zero. Such an entry matches nothing, but it
// still counts in SetStopCondition when deciding about the software check.
void StopCondition::RemoveSignal(int id)
{
    IoModuleBase* module = nullptr;
    std::uint32_t bit = 0;
    if (!InputBitOf(*mapping_, id, module, bit))
        return;
    const int k = FindModule(module);
    if (k < 0)
        return;
    const auto e = static_cast<std::size_t>(k);
    selectMasks[e] &= ~bit;
    estopSelectMasks[e] &= ~bit;
    stateMasks[e] &= ~bit;
}

// Copies no registration: the mapping goes on pointing to whichever condition was set before. The
// module pointers are shared with the other condition.
void StopCondition::Assign(const StopCondition& other)
{
    selectMasks = other.selectMasks;
    estopSelectMasks = other.estopSelectMasks;
    stateMasks = other.stateMasks;
    modules = other.modules;
}

void StopCondition::SetStopCondition()
{
    const IoModule* primary = mapping_->FirstModule();
    // Entry 0 can belong to another module when the primary had no pin model at the reset, and its
    // masks must not go to the primary then.
    const bool primaryFirst = !modules.empty() && primary && modules.front() == primary;
    if (primaryFirst) {
        LogMessage(kLogStopMasks, "SetStopCondition sel=%6x st=%6x esel=%6x", selectMasks[0], stateMasks[0],
                   estopSelectMasks[0]);
        if (TalvDriver* driver = ActiveDriver(); driver && primary->GetModuleId() != 0)
            driver->SetStopCondition(primary->GetModuleId(), selectMasks[0], stateMasks[0],
                                     estopSelectMasks[0]);
    }
    // With just the primary's entry this is false, and the call below also removes a condition
    // registered earlier. A second entry, or a single one for another module, makes it true.
    const bool software = !modules.empty() && (modules.size() > 1 || !primaryFirst);
    mapping_->SetSoftwareStopCondition(software ? this : nullptr);
}

int StopCondition::CheckInputs(bool skipPrimary)
{
    const IoModule* primary = mapping_->FirstModule();
    TalvDriver* driver = skipPrimary ? ActiveDriver() : nullptr;
    for (std::size_t k = 0; k < modules.size(); ++k) {
        IoModuleBase* module = modules[k];
        if (skipPrimary) {
            if (module == primary)
                continue;
            std::uint32_t word = 0;
            // If the read fails, the word stored earlier stays and is the one compared below.
            if (driver && driver->GetInputs(module->GetModuleId(), &word))
                module->inputWord = word;
        }
        const std::uint32_t input = module->inputWord.load();
        // A bit is 1 where input and wanted level agree, also for inputs nobody selected, so the
        // select masks have to be applied. Input 0x05 with state 0x04 differs in bit 0 alone; with
        // select mask 0x04 bit 2 matches and the result is 1.
        const std::uint32_t matches = ~(input ^ stateMasks[k]);
        const bool estop = (matches & estopSelectMasks[k]) != 0;
        if (estop || (matches & selectMasks[k]) != 0) {
            LogMessage(kLogStopInputs, "Inputs=%04x mask=%4x state=%4x estop=%d", input, selectMasks[k],
                       stateMasks[k], estop ? 1 : 0);
            // Within one module an emergency stop outranks a normal stop that matches at the same
            // time.
            return estop ? 2 : 1;
        }
    }
    return 0;
}

// --- the mapping's side ---------------------------------------------------------------------

void IoMapping::ClearStopCondition()
{
    LogMessage(kLogStopMasks, "ClearStopCondition");
    if (const IoModule* first = FirstModule(); first && first->GetModuleId() != 0) {
        if (TalvDriver* driver = ActiveDriver())
            driver->SetStopCondition(first->GetModuleId(), 0, 0, 0);
    }
    softwareStop_ = nullptr;
}

void IoMapping::ForgetStopCondition(const StopCondition* condition)
{
    // The cast just makes the pointer types equal for the comparison; the object is not changed.
    // Compare and exchange is one atomic step, so a condition registered in between by another
    // thread is not wiped out.
    StopCondition* expected = const_cast<StopCondition*>(condition);
    softwareStop_.compare_exchange_strong(expected, nullptr);
}

} // namespace talvex
