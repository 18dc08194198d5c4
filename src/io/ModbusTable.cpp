// "ModbusTable.txt": the line settings, the devices, the registers and the per-axis settings of
// the Modbus master, as numbered keys of a parameter file.
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "io/Modbus.h"

#include <algorithm>

namespace talvex {

namespace {

constexpr int kLogFile = kLogModbus | 2;
// Both the default for a table without the key and the floor for lower values.
constexpr int kMinBaudrate = 9600;
constexpr int kDefaultTimeout = 100;

// A count of numbered entries, never more than the file has lines: a wild count must not
// keep start-up busy.
int EntryCount(ParaFile& file, const char* key)
{
    int count = 0;
    file.GetInt(key, count);
    // A negative count becomes 0 and its loop is skipped; a count of 5000 in a file of 40 lines
    // becomes 40.
    return std::clamp(count, 0, static_cast<int>(file.GetLineCount()));
}

// Names are stored raw: a line break in one would end its line and start another entry.
std::string OneLine(std::string text)
{
    // Each break character becomes one space, so the length stays the same and "\r\n" leaves two
    // spaces.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

// Devices are loaded before registers because each register entry looks up its device and is
// dropped without one. Like every registry change, this must run only while polling is off.
void Modbus::LoadTable(ParaFile& file)
{
    int baudrate = kMinBaudrate;
    file.GetInt("Baudrate", baudrate);
    // A stored 4800 is raised to 9600.
    baudrate_ = std::max(baudrate, kMinBaudrate);
    int timeout = kDefaultTimeout;
    file.GetInt("Timeout", timeout);
    timeout_ = timeout > 0 ? timeout : kDefaultTimeout;
    bool hex = true;
    file.GetBool("DisplayHex", hex);
    displayHex_ = hex;

    // Only the value 1 merges the file into the present registry; then a listed device takes the
    // file's name, while a register whose key is already present stays as it is. SaveTable does
    // not write this key.
    int keep = 0;
    file.GetInt("KeepExisting", keep);
    if (keep != 1)
        ClearAll();

    const int devices = EntryCount(file, "NumDevices");
    for (int n = 0; n < devices; ++n) {
        int address = 0;
        file.GetIntIdx("DevAdr", n, address);
        // Only the low byte counts, as in the register key: 257 loads as device 1, and 256 becomes
        // 0 and is skipped.
        address &= 0xFF;
        if (address == 0)
            continue;
        std::string name;
        file.GetStringIdx("DevName", n, name);
        // The lookup inserts an empty pointer for a new address, which is filled at once. A device
        // already there is kept and only renamed, so the pointers its registers hold stay valid;
        // with duplicate entries the last name wins.
        std::unique_ptr<ModbusDevice>& device = devices_[address];
        if (!device) {
            device = std::make_unique<ModbusDevice>();
            device->address = static_cast<std::uint8_t>(address);
        }
        device->name = name;
    }

    const int registers = EntryCount(file, "NumRegisters");
    for (int n = 0; n < registers; ++n) {
        int address = 0;
        file.GetIntIdx("RegAdr", n, address);
        if ((address & 0xFFFF) == 0)
            continue;
        int number = 0, interval = 0;
        bool write = false, size32 = false;
        std::string name;
        file.GetIntIdx("RegNum", n, number);
        file.GetStringIdx("RegName", n, name);
        file.GetIntIdx("RegInterval", n, interval);
        file.GetBoolIdx("RegWrite", n, write);
        file.GetBoolIdx("RegSize", n, size32);
        ModbusDevice* device = FindDevice(address & 0xFF);
        // Device 1, number 100 gives 131072 + 200 = 131272 for reading and 131273 for writing, so
        // the same number can be configured once for each direction.
        const std::int32_t key = ModbusRegisterKey(address, number, write);
        if (!device || registers_.count(key)) {
            LogMessage(kLogFile, "ModbusTable register entry %d dropped (%s)", n,
                       device ? "already configured" : "no such device");
            continue;
        }
        auto reg = std::make_unique<ModbusRegister>();
        reg->name = name;
        reg->device = device;
        // Cut to 16 bits just as the key is, so the register's Key() equals the key it is stored
        // under.
        reg->number = static_cast<std::uint16_t>(number);
        reg->interval = interval;
        reg->write = write;
        reg->size32 = size32;
        // Must match the registers stored for the device, since the device goes with its last one.
        ++device->registerCount;
        registers_.emplace(key, std::move(reg));
    }

    for (int n = 0; n < kAxes; ++n) {
        // Only numbers are stored here; GetAxisRegister looks the register up at each call, so it
        // may be absent from the table.
        AxisSetting& axis = axes_[static_cast<std::size_t>(n)];
        file.GetIntIdx("AxisStepMode", n, axis.stepMode);
        file.GetIntIdx("AxisDevAdr", n, axis.deviceAddress);
        file.GetIntIdx("AxisPosReg", n, axis.positionRegister);
    }
}

void Modbus::SaveTable(ParaFile& file) const
{
    file.SetInt("Baudrate", baudrate_);
    file.SetInt("Timeout", timeout_);
    file.SetBool("DisplayHex", displayHex_);
    // The index counts entries and is not the address, so the numbering has no gaps and n ends as
    // the count LoadTable reads back.
    int n = 0;
    for (const auto& [address, device] : devices_) {
        file.SetIntIdx("DevAdr", n, device->address);
        file.SetStringIdx("DevName", n, OneLine(device->name));
        ++n;
    }
    file.SetInt("NumDevices", n);
    n = 0;
    // Map order sorts the entries by device address, then number, with read before write. Each
    // register must have its device set, as its address is taken from there.
    for (const auto& [key, reg] : registers_) {
        file.SetIntIdx("RegNum", n, reg->number);
        file.SetStringIdx("RegName", n, OneLine(reg->name));
        file.SetIntIdx("RegAdr", n, reg->device->address);
        file.SetIntIdx("RegInterval", n, reg->interval);
        file.SetIntIdx("RegWrite", n, reg->write ? 1 : 0);
        file.SetIntIdx("RegSize", n, reg->size32 ? 1 : 0);
        ++n;
    }
    file.SetInt("NumRegisters", n);
    for (int a = 0; a < kAxes; ++a) {
        const AxisSetting& axis = axes_[static_cast<std::size_t>(a)];
        file.SetIntIdx("AxisStepMode", a, axis.stepMode);
        file.SetIntIdx("AxisDevAdr", a, axis.deviceAddress);
        file.SetIntIdx("AxisPosReg", a, axis.positionRegister);
    }
}

ModbusRegister* Modbus::GetAxisRegister(int axis) const
{
    if (axis < 0 || axis >= kAxes)
        return nullptr;
    const AxisSetting& a = axes_[static_cast<std::size_t>(axis)];
    // The key is always that of a read register, so a write register with the same number is not
    // found.
    return FindRegister(ModbusRegisterKey(a.deviceAddress, a.positionRegister, false));
}

void Modbus::SetAxisRegister(int axis, const ModbusRegister* reg)
{
    if (axis < 0 || axis >= kAxes)
        return;
    AxisSetting& a = axes_[static_cast<std::size_t>(axis)];
    if (reg && reg->device) {
        // The direction of the register is not kept, and the step mode stays unchanged. A register
        // without a device counts as null.
        a.deviceAddress = reg->device->address;
        a.positionRegister = reg->number;
    } else {
        a = AxisSetting{};
    }
}

int Modbus::GetAxisStepMode(int axis) const
{
    return axis < 0 || axis >= kAxes ? 0 : axes_[static_cast<std::size_t>(axis)].stepMode;
}

void Modbus::SetAxisStepMode(int axis, int mode)
{
    if (axis >= 0 && axis < kAxes)
        axes_[static_cast<std::size_t>(axis)].stepMode = mode;
}

Modbus::AxisSetting Modbus::GetAxisSetting(int axis) const
{
    return axis < 0 || axis >= kAxes ? AxisSetting{} : axes_[static_cast<std::size_t>(axis)];
}

} // namespace talvex
