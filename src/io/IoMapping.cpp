/*
 * Ties signal ids to module pins, logic nets or Modbus registers and keeps the list of modules
 * those pins belong to. Binding a module pin finds the module by global pin number, claims the
 * local pin there and stores pin and module pointer in the signal; releasing goes the same way
 * back. The pin bases from NumberPins must therefore be in place before module pins are bound.
 * Signal edits take the exclusive lock once and leave the work to Locked twins, because one thread
 * cannot take the shared mutex twice; lookups take no lock and leave that to the caller. One
 * process-wide instance at the end also feeds the Modbus carrier and the live error texts.
 */
#include "io/IoMapping.h"

#include "core/Logging.h"
#include "driver/TalvDriver.h"
#include "io/Modbus.h"
#include "io/StopTexts.h"

#include <algorithm>
#include <cstdio>

namespace talvex {

namespace {

constexpr int kLogModules = kLogUserActions | 3; // 0x13
constexpr int kLogMappingSchedule = kLogModbus | 3;     // 0x2003

// A row of the predefined inputs; invert becomes the signal's starting Invert, and the signal has
// no pin until one is assigned.
struct DefaultInput {
    int id;
    const char* name;
    bool invert;
};

// Ids 1 to 9. Each row lands in the slot of its own id, so the order of the rows has no effect on
// the result.
constexpr DefaultInput kLeadingInputs[] = {
    {1, "emergency stop", true},   {2, "alarm 1", false},         {3, "alarm 2", false},
    {4, "tool length probe", false}, {5, "stand still", true},    {6, "safety loop 1", false},
    {7, "safety loop 2", false},   {8, "air pressure OK", true},  {9, "3D/edge probe", false},
};

// Ids 49 to 59, 80 and 81. The gap 60 to 79 belongs to the handwheel signals, which
// BuildHandwheelSignals adds when such a module is in the list.
constexpr DefaultInput kTrailingInputs[] = {
    {49, "VFD speed OK", false},      {80, "VFD load", false},          {50, "tool clamped", true},
    {51, "tool released", true},      {52, "toolchanger open", true},   {53, "toolchanger closed", true},
    {54, "plasma THC up", false},     {55, "plasma THC down", false},   {56, "plasma touch probe", false},
    {57, "plasma arc OK", true},      {58, "safety door open 1", false}, {59, "safety door open 2", false},
    {81, "auto homing done", false},
};

struct DefaultOutput {
    int id;
    const char* name;
};

// Covers ids 1 to 27 without a gap, though not in numeric order; 17 and 18 sit beside the signals
// they invert.
constexpr DefaultOutput kDefaultOutputs[] = {
    {1, "servo enable"},
    {2, "current reduction"},
    {17, "servo enable inverted"},
    {18, "current reduction inverted"},
    {3, "spindle forward"},
    {4, "spindle reverse"},
    {5, "PWM output"},
    {6, "charge pump"},
    {7, "mist coolant"},
    {8, "flood coolant"},
    {9, "holding brake"},
    {10, "unlock door"},
    {11, "safety loop 1"},
    {12, "safety loop 2"},
    {13, "open toolchanger"},
    {14, "tool unclamp"},
    {15, "tool clean air"},
    {16, "sealing air"},
    {19, "automatic lubrication"},
    {20, "mist coolant X+"},
    {21, "mist coolant X-"},
    {22, "mist coolant Y+"},
    {23, "mist coolant Y-"},
    {24, "traffic light red"},
    {25, "traffic light yellow"},
    {26, "traffic light green"},
    {27, "homing completed"},
};

// Outputs that start with safety level 3. Its bit 0 is what keeps an output as it is when
// AllOutputsOff runs without the all flag. Both the table build and DefaultSafetyLevel read this
// list, so the two agree.
constexpr int kKeptOnOutputs[] = {6, 2, 10, 9, 24, 17, 11, 12, 27};

// The format must hold exactly one int conversion; snprintf cuts the result at 63 characters.
std::string ChannelName(const char* format, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// The master holds the register, and the reference can name it without aliasing another
// (the key keeps 8 bits of device and 16 of register).
bool ModbusRegisterExists(const IoPin& pin, bool write)
{
    // The range test has to come before the lookup: register 0x10005 would shrink to 0x0005 in a
    // 16-bit key and name a different register. A pin that is not a Modbus reference also ends
    // here, so callers need no test of their own.
    if (!pin.IsModbus() || pin.GetDevice() < 0 || pin.GetDevice() > 0xFF || pin.GetRegister() < 0 ||
        pin.GetRegister() > 0xFFFF)
        return false;
    return GetModbus().HasRegister(pin.GetDevice(), pin.GetRegister(), write);
}

// Turns a signal into an analog one. HasRange is also what makes AssignOutputPinLocked refuse
// further pins on an output. An empty name keeps the stored one.
void SetRange(Signal& s, double minVal, double maxVal, std::uint32_t minReg, std::uint32_t maxReg,
              const std::string& name)
{
    s.MinVal = minVal;
    s.MaxVal = maxVal;
    s.MinReg = minReg;
    s.MaxReg = maxReg;
    s.HasRange = true;
    if (!name.empty())
        s.name = name;
}

} // namespace

// No lock is taken, since no other thread can reach the object while it is being constructed.
IoMapping::IoMapping()
{
    BuildDefaultSignalsLocked();
}

// The two calls lock one after the other, so the destructor must not hold the lock itself. Signals
// go first because giving pins back calls into the modules.
IoMapping::~IoMapping()
{
    ClearSignals();
    ClearModules();
}

// --- module list ----------------------------------------------------------------------------

void IoMapping::AddModule(std::unique_ptr<IoModule> module)
{
    // The module must not be null. The pin bases are not touched here, so NumberPins has to run
    // afterwards before pins of a new pin model can be bound.
    std::unique_lock lock(mutex_);
    const auto same = std::find_if(modules_.begin(), modules_.end(),
                                   [&](const auto& m) { return m->address.Equals(module->address); });
    // Without a match this is the index that push_back fills. A replacement keeps the old place,
    // so the primary module stays first in the list.
    std::size_t place = modules_.size();
    if (same != modules_.end()) {
        place = static_cast<std::size_t>(same - modules_.begin());
        // Must come before the assignment below, which destroys the old object while signals could
        // still point at it.
        ForgetModule(same->get());
        *same = std::move(module);
    } else {
        modules_.push_back(std::move(module));
    }
    // Positions count from 1: index 0 gives "#1".
    modules_[place]->position = "#" + std::to_string(place + 1);
}

// Takes no lock, because callers such as the Modbus carrier source already hold ReadLock(). The
// pointer is good only while the module stays in the list.
IoModule* IoMapping::FirstModule() const
{
    return modules_.empty() ? nullptr : modules_.front().get();
}

// Searches for the module again at each step, so a walk needs no stored index. It has to begin
// with FirstModule, as the argument names the module to step on from.
IoModule* IoMapping::NextModule(const IoModule* module) const
{
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        if (modules_[i].get() == module)
            return i + 1 < modules_.size() ? modules_[i + 1].get() : nullptr;
    }
    return nullptr;
}

int IoMapping::ModuleCount() const
{
    return static_cast<int>(modules_.size());
}

int IoMapping::FindModuleIndex(const MacAddress& address) const
{
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        if (modules_[i]->address.Equals(address))
            return static_cast<int>(i);
    }
    return -1;
}

// Modules without a pin model fail the cast and are passed over. The answer depends on the bases
// last set by NumberPins.
IoModuleBase* IoMapping::ModuleOfPin(int number) const
{
    for (const auto& m : modules_) {
        auto* pins = dynamic_cast<IoModuleBase*>(m.get());
        if (pins && pins->HoldsPin(number))
            return pins;
    }
    return nullptr;
}

// With modules of 40 pins, no pin model and 20 pins, the bases are 0 for the first and 40 for the
// third, and the total is 60. Signals store global numbers, so renumber only while no signal holds
// a module pin: a moved base would make a later release address another local pin.
int IoMapping::NumberPins()
{
    std::unique_lock lock(mutex_);
    totalPins_ = 0;
    for (const auto& m : modules_) {
        if (auto* pins = dynamic_cast<IoModuleBase*>(m.get())) {
            pins->SetPinBase(totalPins_);
            totalPins_ += pins->PinCount();
        }
    }
    return totalPins_;
}

int IoMapping::TotalPins() const
{
    return totalPins_;
}

void IoMapping::CloseModules()
{
    std::unique_lock lock(mutex_);
    CloseModulesLocked();
}

// The caller holds the exclusive lock. Module id 0 marks a closed module, so a second call passes
// over what the first one closed.
void IoMapping::CloseModulesLocked()
{
    for (const auto& m : modules_) {
        if (m->GetModuleId() == 0)
            continue;
        LogMessage(kLogModules, "Closing module %s", m->identity.c_str());
        // Without an active driver there is nothing to tell, but the module is still marked closed
        // and its output word cleared.
        if (TalvDriver* driver = ActiveDriver())
            driver->CloseModule(m->GetModuleId());
        m->SetModuleId(0);
        if (auto* pins = dynamic_cast<IoModuleBase*>(m.get()))
            pins->outputWord = 0;
    }
}

// Signals are cleared while the modules still exist, since releasing a pin calls through the
// signal's module pointer. The Locked twins keep all of it under one lock, so no reader sees a
// half-cleared state.
void IoMapping::ClearModules()
{
    std::unique_lock lock(mutex_);
    CloseModulesLocked();
    ClearSignalsLocked();
    modules_.clear();
    totalPins_ = 0;
}

// Only the pointers are dropped; the signals keep their pin references. Release code tests the
// pointer for null, so such a pin is later removed without a call into the deleted module.
void IoMapping::ForgetModule(const IoModule* module)
{
    for (auto& in : inputs_) {
        if (in && in->module == module)
            in->module = nullptr;
    }
    for (auto& out : outputs_) {
        if (!out)
            continue;
        for (auto& m : out->modules) {
            if (m == module)
                m = nullptr;
        }
    }
}

// --- signals --------------------------------------------------------------------------------

void IoMapping::ClearSignals()
{
    std::unique_lock lock(mutex_);
    ClearSignalsLocked();
}

// Unlike the unassign methods, this deletes predefined signals too, so BuildDefaultSignals is
// needed to get them back. The caller holds the exclusive lock.
void IoMapping::ClearSignalsLocked()
{
    for (auto& in : inputs_) {
        // Modules count pins from their own base: global pin 44 on a module with base 40 is local
        // pin 4.
        if (in && in->pin.IsAssigned() && in->pin.IsModulePin() && in->module)
            in->module->FreeInputPin(in->pin.GetNumber() - in->module->GetPinBase());
        in.reset();
    }
    for (auto& out : outputs_) {
        if (out) {
            for (int slot = 0; slot < kMaxOutputPins; ++slot) {
                const IoPin& pin = out->pins[static_cast<std::size_t>(slot)];
                IoModuleBase* module = out->modules[static_cast<std::size_t>(slot)];
                if (pin.IsAssigned() && pin.IsModulePin() && module)
                    module->FreeOutputPin(pin.GetNumber() - module->GetPinBase());
            }
        }
        out.reset();
    }
    // The entries read from the file go as well, otherwise a later save could write back
    // assignments that were just cleared.
    inputBackups_.clear();
    outputBackups_.clear();
}

void IoMapping::BuildDefaultSignals()
{
    std::unique_lock lock(mutex_);
    BuildDefaultSignalsLocked();
}

// Can run over an existing table. An input that has a pin is refused and keeps its name and
// inversion. An output that can still take a pin keeps its pins and gets the default name back;
// one that cannot is left alone.
void IoMapping::BuildDefaultSignalsLocked()
{
    // An unassigned reference: assigning it creates the named signal without claiming a pin, which
    // is why this works in the constructor, before any module is listed.
    const IoPin none(IoPin::kModulePin, 0, 0, 0, 0);
    for (const DefaultInput& in : kLeadingInputs)
        AssignInputPinLocked(in.id, none, in.invert, in.name);
    // Nine channels, with the tens of the id choosing the kind: n = 3 gives ids 13, 23, 33 and 43.
    // Ids 19, 29 and 39 stay empty.
    for (int n = 0; n <= 8; ++n) {
        AssignInputPinLocked(10 + n, none, true, ChannelName("servo ready axis%d", n));
        AssignInputPinLocked(20 + n, none, false, ChannelName("limit- axis%d", n));
        AssignInputPinLocked(30 + n, none, false, ChannelName("home switch axis%d", n));
        AssignInputPinLocked(40 + n, none, false, ChannelName("limit+ axis%d", n));
    }
    for (const DefaultInput& in : kTrailingInputs)
        AssignInputPinLocked(in.id, none, in.invert, in.name);
    for (const DefaultOutput& out : kDefaultOutputs)
        AssignOutputPinLocked(out.id, none, out.name);
    // Applied to outputs that existed before as well, so a level changed earlier on one of these
    // ids goes back to 3.
    for (int id : kKeptOnOutputs) {
        if (OutputSignal* out = GetOutputSignal(id))
            out->SafetyLevel = 3;
    }
}

int IoMapping::DefaultSafetyLevel(int id)
{
    for (int kept : kKeptOnOutputs) {
        if (kept == id)
            return 3;
    }
    return 0;
}

// A test only: nothing is claimed, and a module pin another signal already holds still passes. An
// unassigned module pin passes too, as it needs no module.
bool IoMapping::CanHoldPin(const IoPin& pin, bool output) const
{
    if (pin.IsModulePin())
        return !pin.IsAssigned() || ModuleOfPin(pin.GetNumber()) != nullptr;
    if (pin.IsLogicNet())
        return !output;
    if (pin.IsModbus())
        return ModbusRegisterExists(pin, output);
    return true;
}

// The number is global, meaning the module's base plus its local pin.
bool IoMapping::AddInputSignal(int id, int pinNumber, bool invert, const std::string& name)
{
    return AssignInputPin(id, IoPin(IoPin::kModulePin, pinNumber, 0, 0, 0), invert, name);
}

bool IoMapping::AssignInputPin(int id, const IoPin& pin, bool invert, const std::string& name)
{
    std::unique_lock lock(mutex_);
    return AssignInputPinLocked(id, pin, invert, name);
}

// Everything that can refuse comes before the slot is touched, and the claim on the module is the
// last such step. A refusal therefore leaves neither a half-made signal nor a claimed pin behind.
bool IoMapping::AssignInputPinLocked(int id, const IoPin& pin, bool invert, const std::string& name)
{
    if (!IsValidSignalId(id))
        return false;
    auto& slot = inputs_[static_cast<std::size_t>(id)];
    // A signal without a pin is not in the way: it is filled in below and keeps its other
    // settings, such as its safety level.
    if (slot && slot->pin.IsAssigned())
        return false;
    // Stays null for nets and registers, and for a signal created without a pin; release code then
    // has no module to call.
    IoModuleBase* module = nullptr;
    if (pin.IsAssigned() && pin.IsModulePin()) {
        module = ModuleOfPin(pin.GetNumber());
        if (!module || !module->AllocInputPin(pin.GetNumber() - module->GetPinBase()))
            return false;
    } else if (pin.IsModbus() && !ModbusRegisterExists(pin, false)) {
        return false;
    }
    if (!slot)
        slot = std::make_unique<InputSignal>();
    slot->id = id;
    slot->pin = pin;
    slot->module = module;
    slot->Invert = invert;
    // UnassignInputLocked leaves the flag set, so an input that was analog before would otherwise
    // keep its old range on a digital pin.
    slot->HasRange = false;
    if (!name.empty())
        slot->name = name;
    return true;
}

bool IoMapping::AssignInputModbus(int id, const IoPin& pin, double minVal, double maxVal, std::uint32_t minReg,
                                  std::uint32_t maxReg, const std::string& name)
{
    std::unique_lock lock(mutex_);
    return AssignInputModbusLocked(id, pin, minVal, maxVal, minReg, maxReg, name);
}

// A register is not claimed from anyone, so several inputs may read the same one. Invert is not
// set here and keeps the value the signal had.
bool IoMapping::AssignInputModbusLocked(int id, const IoPin& pin, double minVal, double maxVal,
                                        std::uint32_t minReg, std::uint32_t maxReg, const std::string& name)
{
    if (!IsValidSignalId(id))
        return false;
    auto& slot = inputs_[static_cast<std::size_t>(id)];
    if ((slot && slot->pin.IsAssigned()) || !ModbusRegisterExists(pin, false))
        return false;
    if (!slot)
        slot = std::make_unique<InputSignal>();
    slot->id = id;
    slot->pin = pin;
    slot->module = nullptr;
    SetRange(*slot, minVal, maxVal, minReg, maxReg, name);
    return true;
}

void IoMapping::UnassignInput(int id)
{
    std::unique_lock lock(mutex_);
    UnassignInputLocked(id);
}

// A predefined input survives with its name and can be assigned again. A user input is destroyed,
// so pointers to it must not be used after this call.
void IoMapping::UnassignInputLocked(int id)
{
    InputSignal* in = GetInputSignal(id);
    if (!in)
        return;
    // The pin goes back to the module before the reference is overwritten, because its number is
    // needed to find the local pin.
    if (in->pin.IsAssigned() && in->pin.IsModulePin() && in->module)
        in->module->FreeInputPin(in->pin.GetNumber() - in->module->GetPinBase());
    in->pin = IoPin();
    in->module = nullptr;
    if (IsUserSignalId(id))
        inputs_[static_cast<std::size_t>(id)].reset();
}

bool IoMapping::AddOutputSignal(int id, int pinNumber, const std::string& name)
{
    return AssignOutputPin(id, IoPin(IoPin::kModulePin, pinNumber, 0, 0, 0), name);
}

bool IoMapping::AssignOutputPin(int id, const IoPin& pin, const std::string& name)
{
    std::unique_lock lock(mutex_);
    return AssignOutputPinLocked(id, pin, name);
}

// Also serves to create or rename an output: an unassigned pin passes the checks, claims nothing
// and fills no slot.
bool IoMapping::AssignOutputPinLocked(int id, const IoPin& pin, const std::string& name)
{
    if (!IsValidSignalId(id))
        return false;
    auto& out = outputs_[static_cast<std::size_t>(id)];
    // A full output has no slot left, an analog one is bound to its register, and the PWM output
    // takes a single pin.
    if (out && (out->IsFull() || out->HasRange || (id == kPwmOutput && out->pins[0].IsAssigned())))
        return false;
    IoModuleBase* module = nullptr;
    if (pin.IsAssigned()) {
        if (pin.IsModulePin()) {
            module = ModuleOfPin(pin.GetNumber());
            if (!module || !module->AllocOutputPin(pin.GetNumber() - module->GetPinBase()))
                return false;
        } else if (pin.IsModbus() && !ModbusRegisterExists(pin, true)) {
            return false;
        }
    }
    if (!out)
        out = std::make_unique<OutputSignal>();
    out->id = id;
    if (pin.IsAssigned()) {
        // A free slot exists, since a full output was refused above. Taking the first one keeps
        // the assigned slots together at the front, which IsOutputMapped, NextOutputPin and
        // UnassignAllOutputPinsLocked rely on.
        for (int slot = 0; slot < kMaxOutputPins; ++slot) {
            const auto s = static_cast<std::size_t>(slot);
            if (!out->pins[s].IsAssigned()) {
                out->pins[s] = pin;
                out->modules[s] = module;
                break;
            }
        }
    }
    if (!name.empty())
        out->name = name;
    return true;
}

bool IoMapping::AssignOutputModbus(int id, const IoPin& pin, double minVal, double maxVal, std::uint32_t minReg,
                                   std::uint32_t maxReg, const std::string& name)
{
    std::unique_lock lock(mutex_);
    return AssignOutputModbusLocked(id, pin, minVal, maxVal, minReg, maxReg, name);
}

// Slots fill from the front, so an empty slot 0 means the output has no pins at all. Once HasRange
// is set, no digital pin can join the register.
bool IoMapping::AssignOutputModbusLocked(int id, const IoPin& pin, double minVal, double maxVal,
                                         std::uint32_t minReg, std::uint32_t maxReg, const std::string& name)
{
    if (!IsValidSignalId(id))
        return false;
    auto& out = outputs_[static_cast<std::size_t>(id)];
    if ((out && out->pins[0].IsAssigned()) || !ModbusRegisterExists(pin, true))
        return false;
    if (!out)
        out = std::make_unique<OutputSignal>();
    out->id = id;
    out->pins[0] = pin;
    out->modules[0] = nullptr;
    SetRange(*out, minVal, maxVal, minReg, maxReg, name);
    return true;
}

void IoMapping::UnassignOutputPin(int id, const IoPin& pin)
{
    std::unique_lock lock(mutex_);
    UnassignOutputPinLocked(id, pin);
}

void IoMapping::UnassignOutputPinLocked(int id, const IoPin& pin)
{
    OutputSignal* out = GetOutputSignal(id);
    if (!out || !pin.IsAssigned())
        return;
    int found = -1;
    for (int slot = 0; slot < kMaxOutputPins && found < 0; ++slot) {
        if (out->pins[static_cast<std::size_t>(slot)].Equals(pin))
            found = slot;
    }
    if (found < 0)
        return;
    const auto f = static_cast<std::size_t>(found);
    if (out->pins[f].IsModulePin() && out->modules[f])
        out->modules[f]->FreeOutputPin(out->pins[f].GetNumber() - out->modules[f]->GetPinBase());
    // Closes the gap: with pins A, B, C and B removed, C moves to slot 1 and slot 2 becomes empty.
    // Pins and modules move in step, as a slot's module is what releases its pin.
    for (std::size_t s = f; s + 1 < kMaxOutputPins; ++s) {
        out->pins[s] = out->pins[s + 1];
        out->modules[s] = out->modules[s + 1];
    }
    // The shift never writes the last slot, so without this a full output would keep its last pin
    // twice.
    out->pins[kMaxOutputPins - 1] = IoPin();
    out->modules[kMaxOutputPins - 1] = nullptr;
    if (!out->pins[0].IsAssigned()) {
        // Without its register an output is no longer analog, so it can take pins again.
        out->HasRange = false;
        // This destroys the object behind out, so nothing may use that pointer afterwards.
        if (IsUserSignalId(id))
            outputs_[static_cast<std::size_t>(id)].reset();
    }
}

void IoMapping::UnassignAllOutputPins(int id)
{
    std::unique_lock lock(mutex_);
    UnassignAllOutputPinsLocked(id);
}

void IoMapping::UnassignAllOutputPinsLocked(int id)
{
    OutputSignal* out = GetOutputSignal(id);
    if (!out)
        return;
    // Stopping at the first empty slot is enough, because assigned slots have no gaps between
    // them.
    for (std::size_t s = 0; s < kMaxOutputPins && out->pins[s].IsAssigned(); ++s) {
        if (out->pins[s].IsModulePin() && out->modules[s])
            out->modules[s]->FreeOutputPin(out->pins[s].GetNumber() - out->modules[s]->GetPinBase());
        out->pins[s] = IoPin();
        out->modules[s] = nullptr;
    }
    out->HasRange = false;
    if (IsUserSignalId(id))
        outputs_[static_cast<std::size_t>(id)].reset();
}

void IoMapping::RemoveOutputPinEverywhere(const IoPin& pin)
{
    std::unique_lock lock(mutex_);
    RemoveOutputPinEverywhereLocked(pin);
}

// Stops at the first match, so a register that drives several outputs stays on the others. The
// early return matters too: unassigning may delete the output that out points to.
void IoMapping::RemoveOutputPinEverywhereLocked(const IoPin& pin)
{
    if (!pin.IsAssigned())
        return;
    for (int id = 1; id < kSignalIds; ++id) {
        const OutputSignal* out = GetOutputSignal(id);
        if (out && std::any_of(out->pins.begin(), out->pins.end(), [&](const IoPin& p) { return p.Equals(pin); })) {
            UnassignOutputPinLocked(id, pin);
            return;
        }
    }
}

// Takes no lock, because the Locked methods call it while holding the exclusive one. The pointer
// lasts until the signal is deleted, which for a user signal includes losing its pin.
InputSignal* IoMapping::GetInputSignal(int id) const
{
    return IsValidSignalId(id) ? inputs_[static_cast<std::size_t>(id)].get() : nullptr;
}

OutputSignal* IoMapping::GetOutputSignal(int id) const
{
    return IsValidSignalId(id) ? outputs_[static_cast<std::size_t>(id)].get() : nullptr;
}

bool IoMapping::IsInputMapped(int id) const
{
    const InputSignal* in = GetInputSignal(id);
    return in && in->pin.IsAssigned();
}

bool IoMapping::IsOutputMapped(int id) const
{
    const OutputSignal* out = GetOutputSignal(id);
    return out && out->pins[0].IsAssigned();
}

// Two inputs without a pin do not count as sharing one.
bool IoMapping::SameInputPins(int id1, int id2) const
{
    const InputSignal* a = GetInputSignal(id1);
    const InputSignal* b = GetInputSignal(id2);
    return a && b && a->pin.IsAssigned() && b->pin.IsAssigned() && a->pin.Equals(b->pin);
}

// Looks at the input table alone; the same id may be in use as an output. Nothing is reserved, so
// the id stays free until an assignment succeeds.
int IoMapping::FirstFreeInputId() const
{
    for (int id = kFirstUserSignal; id < kSignalIds; ++id) {
        if (!inputs_[static_cast<std::size_t>(id)])
            return id;
    }
    return 0;
}

int IoMapping::FirstFreeOutputId() const
{
    for (int id = kFirstUserSignal; id < kSignalIds; ++id) {
        if (!outputs_[static_cast<std::size_t>(id)])
            return id;
    }
    return 0;
}

// The walk goes on from the id stored in the signal passed in, so that signal must not be deleted
// between two calls.
bool IoMapping::NextSignal(InputSignal*& signal) const
{
    for (int id = signal ? signal->id + 1 : 1; id < kSignalIds; ++id) {
        if (InputSignal* in = inputs_[static_cast<std::size_t>(id)].get()) {
            signal = in;
            return true;
        }
    }
    signal = nullptr;
    return false;
}

// With two pins on output 3 and none on output 5, the walk gives (3, 0), (3, 1), (5, 0) and then
// false. A pin removed during the walk moves later pins down a slot, so the next step would pass
// over one.
bool IoMapping::NextOutputPin(OutputSignal*& signal, IoPin*& pin, int& slot) const
{
    if (signal && slot + 1 < kMaxOutputPins && signal->pins[static_cast<std::size_t>(slot + 1)].IsAssigned()) {
        ++slot;
        pin = &signal->pins[static_cast<std::size_t>(slot)];
        return true;
    }
    for (int id = signal ? signal->id + 1 : 1; id < kSignalIds; ++id) {
        if (OutputSignal* out = outputs_[static_cast<std::size_t>(id)].get()) {
            signal = out;
            slot = 0;
            pin = &out->pins[0];
            return true;
        }
    }
    signal = nullptr;
    pin = nullptr;
    return false;
}

// Recovers the slot by comparing addresses, so pin must point into the signal itself; a copy of
// the pin counts as slot 0. It steps through further pins of the same output too, not just from
// output to output.
bool IoMapping::NextOutputSignal(OutputSignal*& signal, IoPin*& pin) const
{
    int slot = 0;
    if (signal && pin) {
        for (int s = 0; s < kMaxOutputPins; ++s) {
            if (&signal->pins[static_cast<std::size_t>(s)] == pin)
                slot = s;
        }
    }
    return NextOutputPin(signal, pin, slot);
}

void IoMapping::CompileModbusSchedule()
{
    LogMessage(kLogMappingSchedule, "CompileModbusSchedule start");
    std::vector<std::int32_t> keys;
    {
        // The keys first: the master's own locks are never taken under the mapping's.
        auto lock = ReadLock();
        for (const auto& in : inputs_) {
            if (in && in->pin.IsModbus())
                keys.push_back(in->pin.RegisterKey(false));
        }
    }
    Modbus& modbus = GetModbus();
    modbus.ClearSchedule();
    // By now the mapping's lock is released and the keys are plain copies, so edits to the mapping
    // cannot invalidate them. A key whose register the master no longer has is passed over.
    for (std::int32_t key : keys) {
        if (ModbusRegister* reg = modbus.FindRegister(key))
            modbus.ScheduleRead(reg);
    }
    LogMessage(kLogMappingSchedule, "CompileModbusSchedule end");
}

// --- the process-wide mapping ---------------------------------------------------------------

namespace {

// The mapping and what hangs on it: the Modbus carrier and the composed error texts. Both
// are taken off again before the mapping goes.
struct ProcessMapping {
    ProcessMapping()
    {
        // Looks up the first module anew on each call, so it follows changes to the list. An empty
        // list gives 0, the same id a closed module has. It takes ReadLock(), so it must not be
        // called by a thread that already holds the mapping's lock.
        GetModbus().SetCarrierSource([this]() -> std::uint32_t {
            auto lock = mapping.ReadLock();
            const IoModule* first = mapping.FirstModule();
            return first ? first->GetModuleId() : 0;
        });
        previousTexts = SetLiveErrorText(ComposeStopText);
    }
    ~ProcessMapping()
    {
        GetModbus().SetCarrierSource({});
        SetLiveErrorText(std::move(previousTexts));
    }

    IoMapping mapping;
    LiveErrorText previousTexts;
};

} // namespace

// Created on the first call and destroyed at program exit. Nothing the constructor runs may call
// this function, since re-entering the initialisation of a function static is undefined.
IoMapping& GetIoMapping()
{
    static ProcessMapping process;
    return process.mapping;
}

} // namespace talvex
