#pragma once
// Logical signals and their pin references. Inputs and outputs have separate id spaces of 2048
// ids each; ids 1..99 are predefined, user signals start at 100. A pin reference names a
// global module pin, a logic-array net, or a bit of a Modbus register.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace talvex {

class AxisMap;
class IoMapping;
class IoModuleBase;

inline constexpr int kSignalIds = 2048;
inline constexpr int kFirstUserSignal = 100;
inline constexpr int kMaxOutputPins = 10;
inline constexpr int kPwmOutput = 5;

class IoPin {
public:
    enum Kind : std::int32_t { kNone = 0, kModulePin = 1, kLogicNet = 2, kModbus = 3 };

    IoPin() = default;
    IoPin(int kind, int number, int device, int reg, int bit)
        : kind_(kind), number_(number), device_(device), register_(reg), bit_(bit)
    {
    }
    virtual ~IoPin() = default;
    IoPin(const IoPin&) = default;
    IoPin& operator=(const IoPin&) = default;

    // A kind-1 reference with number 0 is the empty reference of an unwired signal.
    bool IsAssigned() const { return kind_ == kLogicNet || kind_ == kModbus || number_ != 0; }
    bool IsModulePin() const { return kind_ == kModulePin; }
    bool IsLogicNet() const { return kind_ == kLogicNet; }
    bool IsModbus() const { return kind_ == kModbus; }
    int GetKind() const { return kind_; }
    int GetNumber() const { return number_; }
    int GetDevice() const { return device_; }
    int GetRegister() const { return register_; }
    int GetBit() const { return bit_; }

    // Two kind-0 references are never equal.
    bool Equals(const IoPin& other) const;
    bool NotEquals(const IoPin& other) const { return !Equals(other); }
    std::int32_t RegisterKey(bool write) const;

private:
    std::int32_t kind_ = kNone;
    std::int32_t number_ = 0;
    std::int32_t device_ = 0;
    std::int32_t register_ = 0;
    std::int32_t bit_ = 0;
};

// "0", "net #N<n>", "MB: <register hex>-<bit>", or the name of the module pin; empty when no
// module of the mapping holds the pin's number. The first form reads the process-wide mapping.
std::string PinText(const IoPin& pin);
std::string PinText(const IoPin& pin, const IoMapping& mapping);

class Signal {
public:
    virtual ~Signal() = default;

    std::int32_t id = 0;
    std::string name; // predefined signals: the untranslated English text
    bool HasRange = false;
    std::uint32_t MinReg = 0;
    std::uint32_t MaxReg = 1;
    double MinVal = 0.0;
    double MaxVal = 1.0;
};

// The value of an analog signal for a register value, and the register value for a value,
// scaled linearly between the range fields. Equal register limits (or equal value limits for
// the way back) give the lower end of the range.
double RegisterToValue(const Signal& signal, std::uint32_t reg);
std::uint32_t ValueToRegister(const Signal& signal, double value);

class InputSignal : public Signal {
public:
    IoPin pin;
    bool Invert = false;
    IoModuleBase* module = nullptr; // not owned; only for module pins
};

class OutputSignal : public Signal {
public:
    bool IsFull() const { return pins[kMaxOutputPins - 1].IsAssigned(); }

    std::array<IoPin, kMaxOutputPins> pins; // filled from the first slot without gaps
    std::array<IoModuleBase*, kMaxOutputPins> modules{}; // not owned; module of the same slot
    std::atomic<bool> IsOn{false};
    std::atomic<bool> ForceNext{true};
    std::int32_t SafetyLevel = 0; // bit 0: stays on when the outputs go off after a stop
};

// One mapping-file entry as it was read, so that a mapping saved without modules writes the
// same entries back: digital entries with their pin and Invert, ranged ones with their range,
// outputs with the SafetyLevel they were read with.
class BackupSignal : public InputSignal {
public:
    bool hasSafetyLevel = false;
    std::int32_t SafetyLevel = 0;
    // The live table refused the entry when it was read (its module not there yet, or the
    // module's rules), so a pin-model module added later does not make it vanish.
    bool refused = false;
};

constexpr bool IsUserSignalId(int id)
{
    return id >= kFirstUserSignal;
}

constexpr bool IsValidSignalId(int id)
{
    return id >= 0 && id < kSignalIds;
}

// Tool length probe, 3D/edge probe and the home switches: best on the first module.
constexpr bool IsProbeLikeInput(int id)
{
    return id == 4 || id == 9 || (id >= 30 && id <= 38);
}

// Drive channel n as the operator knows it: the letter of its axis, with "(m)" or "(s)" on a
// gantry; the digit when no axis uses the channel.
std::string ChannelText(int channel, const AxisMap& map);

// The operator's name of a signal (translated where predefined). Without an axis map the
// machine's is used.
std::string SignalDisplayName(const InputSignal& signal, const AxisMap* axisMap = nullptr);
std::string OutputSignalDisplayName(const OutputSignal& signal);

} // namespace talvex
