#pragma once
// Module objects: the identity of a configured module and, for each module type the system can
// drive, its pin model (pin names, which pins may be inputs or outputs, which are claimed, and
// where each pin sits in the module's input and output bit words).
//
// Pin operations take local pin numbers (0 .. PinCount() - 1); a module's local pin p has the
// global number GetPinBase() + p. Pin claims are made and released by the I/O mapping only.
// The input and output words are read and written by the back end's worker and the GUI thread.
#include "driver/DriverRecords.h"
#include "io/MacAddress.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talvex {

// A configured module: a plain record while it is not open (or its firmware is too old),
// otherwise the base of its pin model.
class IoModule {
public:
    IoModule() = default;
    virtual ~IoModule() = default;
    IoModule(const IoModule&) = delete;
    IoModule& operator=(const IoModule&) = delete;

    // The driver's id of the opened module; 0 while it is not open.
    std::uint32_t GetModuleId() const { return moduleId_.load(); }
    void SetModuleId(std::uint32_t id) { moduleId_ = id; }

    // The driver's identification of the module: by its id, or while it is not open by its
    // address (which may scan). False when it is not found or without a driver.
    bool QueryInfo(ModuleInfoRecord& record) const;
    // The module type the identification gives (ModuleType.h); 0 when it cannot be read.
    int GetType() const;

    std::string identity;    // "<name> #<address bytes 2..5>"
    std::string description; // the identity, or product name and alias
    std::string position;    // "#<1-based place in the module list>"
    MacAddress address;

private:
    std::atomic<std::uint32_t> moduleId_{0};
};

class IoModuleBase : public IoModule {
public:
    static constexpr int kNone = -1;

    // Closes the module through the driver when it is still open.
    ~IoModuleBase() override;

    virtual int NextFreeOutputPin(int after) const = 0;
    virtual int NextFreeInputPin(int after) const = 0;
    virtual std::string PinName(int pin) const = 0;
    virtual int PinCount() const = 0;
    virtual bool AllocOutputPin(int pin) = 0;
    virtual bool AllocInputPin(int pin) = 0;
    virtual void FreeOutputPin(int pin) = 0;
    virtual void FreeInputPin(int pin) = 0;
    virtual bool CanBeInput(int signalId, int pin) const = 0;
    virtual bool CanBeOutput(int signalId, int pin) const = 0;
    virtual int InputBit(int pin) const;
    virtual int OutputBit(int pin) const;
    virtual bool HasThc() const { return false; }

    int GetPinBase() const { return pinBase_; }
    void SetPinBase(int base) { pinBase_ = base; }
    bool HoldsPin(int global) const { return global >= pinBase_ && global - pinBase_ < PinCount(); }

    std::atomic<std::uint32_t> inputWord{0};
    std::atomic<std::uint32_t> outputWord{0};

private:
    int pinBase_ = 0;
};

// One row of a class's pin table.
struct PinBits {
    int pin;
    int inputBit;  // -1: not an input
    int outputBit; // -1: not an output
};

// The modules that record every claim: input pins may be shared by several input signals, an
// output pin is held by one output and then by no input.
class PinSetModule : public IoModuleBase {
public:
    int NextFreeOutputPin(int after) const override;
    int NextFreeInputPin(int after) const override;
    int PinCount() const override { return count_; }
    bool AllocOutputPin(int pin) override;
    bool AllocInputPin(int pin) override;
    void FreeOutputPin(int pin) override;
    void FreeInputPin(int pin) override;
    bool CanBeInput(int signalId, int pin) const override;
    bool CanBeOutput(int signalId, int pin) const override;
    int InputBit(int pin) const override;
    int OutputBit(int pin) const override;

    bool IsOutputAllocated(int pin) const { return InRange(pin) && pins_[Index(pin)].takenAsOutput; }
    // The one pin the emergency stop (input 1) may be wired to.
    int EstopPin() const { return estopPin_; }
    int InputUses(int pin) const { return InRange(pin) ? pins_[Index(pin)].inputUses : 0; }

protected:
    PinSetModule(int count, const std::vector<PinBits>& table, int estopPin);
    // The class's rule for output signals that only some pins may carry: 1 allowed, 0 refused,
    // -1 when the pin's output capability decides.
    virtual int OutputSignalRule(int signalId, int pin) const = 0;

    bool InRange(int pin) const { return pin >= 0 && pin < count_; }
    static std::size_t Index(int pin) { return static_cast<std::size_t>(pin); }

private:
    struct Pin {
        int inputBit = -1;
        int outputBit = -1;
        bool freeForInput = false;
        bool freeForOutput = false;
        bool takenAsOutput = false;
        int inputUses = 0;
    };

    int count_;
    int estopPin_;
    std::array<Pin, 64> pins_{};
};

// (register, value) pairs of the special output routing (command 12).
using RoutingPair = std::pair<std::uint8_t, std::uint8_t>;
using RoutingPairs = std::array<RoutingPair, 4>;

class CncBrikModule : public PinSetModule {
public:
    CncBrikModule();
    std::string PinName(int pin) const override;
    bool HasThc() const override;
    // The routing that puts the PWM (signal 5) or charge-pump (signal 6) function on a pin; pin
    // 0 switches it off. False with count 0 when the pin cannot carry it.
    static bool SpecialOutputMapping(int signalId, int pin, RoutingPairs& pairs, int& count);

protected:
    int OutputSignalRule(int signalId, int pin) const override;
};

class MicroBrikModule : public PinSetModule {
public:
    MicroBrikModule();
    std::string PinName(int pin) const override;
    static bool SpecialOutputMapping(int signalId, int pin, RoutingPairs& pairs, int& count);

protected:
    int OutputSignalRule(int signalId, int pin) const override;
};

class NetWixModule : public PinSetModule {
public:
    NetWixModule();
    std::string PinName(int pin) const override;

protected:
    int OutputSignalRule(int signalId, int pin) const override;
};

class NetWix2Module : public PinSetModule {
public:
    NetWix2Module();
    std::string PinName(int pin) const override;

protected:
    int OutputSignalRule(int signalId, int pin) const override;
};

// Inputs are never used up; of the outputs only the free set is recorded.
class PortixModule : public IoModuleBase {
public:
    PortixModule();
    int NextFreeOutputPin(int after) const override;
    int NextFreeInputPin(int after) const override;
    std::string PinName(int pin) const override;
    int PinCount() const override { return 20; }
    bool AllocOutputPin(int pin) override;
    bool AllocInputPin(int pin) override;
    void FreeOutputPin(int pin) override;
    void FreeInputPin(int) override {}
    bool CanBeInput(int signalId, int pin) const override;
    bool CanBeOutput(int signalId, int pin) const override;
    int InputBit(int pin) const override;
    int OutputBit(int pin) const override;

private:
    std::bitset<20> freeForOutput_;
};

// The operator panels: variant 0 NetRask3 (30 pins), variant 1 NetRask4 (40 pins).
class RaskModule : public IoModuleBase {
public:
    explicit RaskModule(int variant);
    int GetVariant() const { return variant_; }
    int NextFreeOutputPin(int after) const override;
    int NextFreeInputPin(int after) const override;
    std::string PinName(int pin) const override;
    int PinCount() const override { return variant_ == 0 ? 30 : 40; }
    bool AllocOutputPin(int pin) override;
    bool AllocInputPin(int pin) override { return IsInputPin(pin); }
    void FreeOutputPin(int pin) override;
    void FreeInputPin(int) override {}
    bool CanBeInput(int, int pin) const override { return IsInputPin(pin); }
    bool CanBeOutput(int signalId, int pin) const override;
    int InputBit(int pin) const override;
    int OutputBit(int pin) const override;

private:
    bool IsInputPin(int pin) const;

    int variant_;
    std::bitset<40> freeForOutput_;
};

// The pin-model object a module type (ModuleType.h) is driven through; null for types without
// one (unknown, firmware too old).
std::unique_ptr<IoModuleBase> MakePinModel(int type);
// The type whose pin model the module is, the one MakePinModel gives the same object for
// (NetWix for a Quorvan); 0 for a plain record.
int PinModelType(const IoModule& module);

// The six direction names "X+", "X-", "Y+", "Y-", "Z+", "Z-".
const std::string& DirectionName(int index);

} // namespace talvex
