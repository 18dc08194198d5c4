/*
 * Compares pin references, turns them and the signals that carry them into text for the operator,
 * and scales analog signals between register and value. A reference is told apart by its kind
 * first, and the kind decides which of its fields count. Names of predefined signals are derived
 * from the digits of their id together with the axis map, so they follow the machine's axis
 * letters, while user signals keep their own name.
 */
#include "io/IoSignal.h"

#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/IoModule.h"
#include "io/Modbus.h"
#include "machine/AxisMap.h"

#include <cmath>
#include <limits>

namespace talvex {

bool IoPin::Equals(const IoPin& other) const
{
    // Only the fields that identify a pin of this kind count: the number for module pins and nets,
    // and device, register and bit for Modbus.
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
    case kModulePin:
    case kLogicNet:
        return number_ == other.number_;
    case kModbus:
        return device_ == other.device_ && register_ == other.register_ && bit_ == other.bit_;
    default:
        return false;
    }
}

std::int32_t IoPin::RegisterKey(bool write) const
{
    return ModbusRegisterKey(device_, register_, write);
}

std::string PinText(const IoPin& pin, const IoMapping& mapping)
{
    if (!pin.IsAssigned())
        return "0";
    if (pin.IsLogicNet())
        return FormatTranslated("net #N%d", pin.GetNumber());
    if (pin.IsModbus())
        return FormatTranslated("MB: %04X-%d", static_cast<unsigned>(pin.GetRegister()), pin.GetBit());
    if (pin.IsModulePin()) {
        // PinName takes a local pin, so the module's base comes off first: global pin 45 on a
        // module with base 40 is its pin 5.
        if (const IoModuleBase* module = mapping.ModuleOfPin(pin.GetNumber()))
            return module->PinName(pin.GetNumber() - module->GetPinBase());
    }
    return {};
}

std::string PinText(const IoPin& pin)
{
    return PinText(pin, GetIoMapping());
}

double RegisterToValue(const Signal& signal, std::uint32_t reg)
{
    // In doubles: a register below MinReg must not wrap around.
    const double span = static_cast<double>(signal.MaxReg) - static_cast<double>(signal.MinReg);
    if (span == 0.0)
        return signal.MinVal;
    // With registers 0 to 4000 and values 0 to 10, register 1000 gives 0.25 and so 2.5. Nothing is
    // clamped: register 6000 gives 15.
    const double fraction = (static_cast<double>(reg) - static_cast<double>(signal.MinReg)) / span;
    return fraction * (signal.MaxVal - signal.MinVal) + signal.MinVal;
}

std::uint32_t ValueToRegister(const Signal& signal, double value)
{
    const double span = signal.MaxVal - signal.MinVal;
    if (span == 0.0 || !std::isfinite(span) || !std::isfinite(value))
        return signal.MinReg;
    const double reg = (value - signal.MinVal) / span *
                           (static_cast<double>(signal.MaxReg) - static_cast<double>(signal.MinReg)) +
                       static_cast<double>(signal.MinReg);
    constexpr double kTop = std::numeric_limits<std::uint32_t>::max();
    // Negated so that a NaN ends here as well. The limits are those of the 32-bit register, not
    // MinReg and MaxReg, so a value beyond MaxVal can give a register beyond MaxReg.
    if (!(reg > 0.0))
        return 0;
    if (reg >= kTop)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::lround(reg));
}

std::string ChannelText(int channel, const AxisMap& map)
{
    const int axis = map.AxisOfChannel(channel);
    if (axis < 0)
        return std::to_string(channel);
    std::string text = map.GetLetter(axis);
    if (map.SlaveChannel(axis) >= 0) {
        if (channel == map.MasterChannelOfAxis(axis))
            text += Translate("(m)");
        else if (channel == map.SlaveChannel(axis))
            text += Translate("(s)");
    }
    return text;
}

std::string SignalDisplayName(const InputSignal& signal, const AxisMap* axisMap)
{
    const int id = signal.id;
    if (IsUserSignalId(id))
        return signal.name;
    // The tens digit selects the kind of signal and the units digit the drive channel: id 23 is
    // limit- of channel 3. Ids ending in 9 are not read this way and keep their own name.
    const int n = id % 10;
    const int g = id / 10;
    if (n == 9 || id < 0)
        return Translate(signal.name.c_str());
    const AxisMap& map = axisMap ? *axisMap : GetAxisMap();
    switch (g) {
    case 1:
        return FormatTranslated("servo ready axis %s", ChannelText(n, map).c_str());
    case 2:
        return FormatTranslated("limit- axis %s", ChannelText(n, map).c_str());
    case 3:
        return FormatTranslated("home switch axis %s", ChannelText(n, map).c_str());
    case 4:
        return FormatTranslated("limit+ axis %s", ChannelText(n, map).c_str());
    case 7:
        if (id >= 72 && id <= 77)
            return FormatTranslated("handwheel %s button", DirectionName(id - 72).c_str());
        break;
    default:
        break;
    }
    return Translate(signal.name.c_str());
}

std::string OutputSignalDisplayName(const OutputSignal& signal)
{
    if (IsUserSignalId(signal.id))
        return signal.name;
    if (signal.id >= 61 && signal.id <= 66)
        return FormatTranslated("handwheel axis%d LED", signal.id - 60);
    return Translate(signal.name.c_str());
}

} // namespace talvex
