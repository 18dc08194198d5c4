// The Modbus configuration's edit flows over the live master.
#include "ui/hardware/ModbusEditing.h"

#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/IoSignal.h"
#include "io/Modbus.h"
#include "machine/AxisMap.h"

#include <algorithm>

namespace talvex {

namespace {

std::string ModbusCaption()
{
    return Translate("MODBUS Configuration");
}

} // namespace

// The registers are remembered by key, not by pointer, so the set stays valid while registers are
// deleted, moved or added again during the dialog.
ModbusEditing::ModbusEditing(Modbus& master, ModbusEditingPort& port) : master_(master), port_(port)
{
    for (const ModbusRegister* reg = master_.NextRegister(nullptr); reg; reg = master_.NextRegister(reg))
        openingKeys_.insert(reg->Key());
}

int ModbusEditing::RateIndex(int rate)
{
    // A rate that is not listed gets index 2, the 38400 entry, so the choice still shows
    // something.
    const auto it = std::find(kRates.begin(), kRates.end(), rate);
    return it == kRates.end() ? 2 : static_cast<int>(it - kRates.begin());
}

int ModbusEditing::RateOfIndex(int index)
{
    // An index outside the table, such as -1 for no choice, gives 19200 instead of reading past
    // the array.
    return index >= 0 && index < static_cast<int>(kRates.size()) ? kRates[static_cast<std::size_t>(index)]
                                                                 : 19200;
}

void ModbusEditing::SetHexDisplay(bool hex)
{
    master_.SetDisplayHex(hex);
    selectedDevice_ = 0;
    selectedRegister_ = -1;
}

// Addresses are returned instead of device pointers, so a list built from them holds nothing that
// a later removal could leave dangling.
std::vector<int> ModbusEditing::DeviceRows() const
{
    std::vector<int> rows;
    for (const ModbusDevice* device = master_.NextDevice(nullptr); device;
         device = master_.NextDevice(device))
        rows.push_back(device->address);
    return rows;
}

std::vector<std::int32_t> ModbusEditing::RegisterRows() const
{
    std::vector<std::int32_t> rows;
    // With no device selected (0) nothing is filtered. Otherwise a register without a device is
    // left out, since it has no address to compare.
    for (const ModbusRegister* reg = master_.NextRegister(nullptr); reg; reg = master_.NextRegister(reg))
        if (selectedDevice_ == 0 || (reg->device && reg->device->address == selectedDevice_))
            rows.push_back(reg->Key());
    return rows;
}

std::array<std::string, 2> ModbusEditing::DeviceTexts(int address) const
{
    const ModbusDevice* device = master_.FindDevice(address);
    return {master_.FormatRegValue(address, 2), device ? device->name : std::string()};
}

std::array<std::string, 6> ModbusEditing::RegisterTexts(std::int32_t key) const
{
    const ModbusRegister* reg = master_.FindRegister(key);
    // A key the master no longer holds gives six empty strings, so a row drawn late shows blanks.
    if (!reg)
        return {};
    const int address = reg->device ? reg->device->address : 0;
    return {master_.FormatRegValue(address, 2),
            master_.FormatRegValue(reg->number, 4),
            reg->write ? "W" : "R",
            std::to_string(reg->interval),
            reg->device ? reg->device->name : std::string(),
            reg->name};
}

void ModbusEditing::SelectDevice(int address)
{
    selectedDevice_ = master_.FindDevice(address) ? address : 0;
    selectedRegister_ = -1;
}

void ModbusEditing::SelectRegister(std::int32_t key)
{
    // The key is checked against the rows now listed, not against the whole master. With device 5
    // selected, a register of device 7 therefore leaves the selection at -1.
    const std::vector<std::int32_t> rows = RegisterRows();
    selectedRegister_ = std::find(rows.begin(), rows.end(), key) != rows.end() ? key : -1;
}

void ModbusEditing::KeepSelections()
{
    // The device comes first because SelectRegister filters by it. Once a vanished device is
    // dropped to 0 the list covers all devices, so a register that still exists keeps its
    // selection.
    if (selectedDevice_ != 0 && !master_.FindDevice(selectedDevice_))
        selectedDevice_ = 0;
    if (selectedRegister_ != -1)
        SelectRegister(selectedRegister_);
}

void ModbusEditing::LoadValues(std::int32_t key, ModbusRegisterValues& values) const
{
    const ModbusRegister* reg = master_.FindRegister(key);
    // An unknown key leaves the values as the caller set them.
    if (!reg)
        return;
    values.address = reg->device ? reg->device->address : 0;
    values.deviceName = reg->device ? reg->device->name : std::string();
    values.number = reg->number;
    values.name = reg->name;
    values.interval = reg->interval;
    values.write = reg->write;
    values.size32 = reg->size32;
}

bool ModbusEditing::RunRegisterEditor(RegisterEditorMode mode, ModbusRegisterValues& values)
{
    // A selected register fills the editor even for Add, so a new register starts as a copy of it.
    // Without one, Add takes the remembered values but not number and name, which stay the
    // caller's. Retry skips both branches, because the operator's refused entry must come back as
    // typed.
    if (mode != RegisterEditorMode::Retry && selectedRegister_ != -1) {
        LoadValues(selectedRegister_, values);
    } else if (mode == RegisterEditorMode::Add) {
        values.address = remembered_.address;
        values.deviceName = remembered_.deviceName;
        values.interval = remembered_.interval;
        values.write = remembered_.write;
        values.size32 = remembered_.size32;
    }
    // Only accepted read registers are held to the minimum: a read every 5 ms opens the editor
    // again, 10 ms passes, and a write register passes with 5 ms. Cancel ends the loop at once.
    bool accepted = port_.EditRegister(mode, values);
    // A read every poll step would flood the line.
    while (accepted && !values.write && values.interval < kMinReadInterval) {
        port_.ShowMessage(Translate("The poll interval of a read register must be at least 10 ms."),
                          ModbusCaption());
        accepted = port_.EditRegister(mode, values);
    }
    remembered_.address = values.address;
    remembered_.deviceName = values.deviceName;
    remembered_.interval = values.interval;
    remembered_.write = values.write;
    remembered_.size32 = values.size32;
    return accepted;
}

void ModbusEditing::AddRegister()
{
    // Nothing reaches the master until the loop ends with a free key. Cancel in the editor or at
    // the duplicate question leaves the table as it was, and OK at the question reopens the editor
    // with the same entry.
    ModbusRegisterValues values;
    values.number = 0;
    RegisterEditorMode mode = RegisterEditorMode::Add;
    for (;;) {
        if (!RunRegisterEditor(mode, values))
            return;
        if (!master_.HasRegister(values.address, values.number, values.write))
            break;
        if (!port_.AskDuplicateRegister())
            return;
        mode = RegisterEditorMode::Retry;
    }
    master_.AddRegister(values.address, values.deviceName, values.number, values.name, values.interval,
                        values.write, values.size32);
    selectedDevice_ = master_.FindDevice(values.address) ? values.address : 0;
    // Without a selected register, the next Add starts from the remembered values instead of
    // copying a register.
    selectedRegister_ = -1;
}

void ModbusEditing::EditRegister()
{
    if (selectedRegister_ == -1)
        return;
    // The key is kept and the register looked up again after each editor run, so no pointer is
    // held while the editor is open. If the register or its device is gone by then, the edit ends
    // without a change.
    const std::int32_t key = selectedRegister_;
    ModbusRegisterValues values;
    RegisterEditorMode mode = RegisterEditorMode::Edit;
    for (;;) {
        if (!RunRegisterEditor(mode, values))
            return;
        ModbusRegister* reg = master_.FindRegister(key);
        if (!reg || !reg->device)
            return;
        ModbusDevice* device = reg->device;
        const int oldAddress = device->address;
        const int oldNumber = reg->number;
        const bool oldWrite = reg->write;
        // Example: a register of device 5 gets address 9. If device 9 exists, only the register
        // goes there and no question is asked. If not, Yes moves device 5 with all its registers
        // and addressChanged becomes false, while No moves just this register and addressChanged
        // stays true.
        bool addressChanged = values.address != oldAddress;
        const bool keyChanged = values.number != oldNumber || values.write != oldWrite;
        bool moveDevice = false;
        if (addressChanged && !master_.FindDevice(values.address)) {
            moveDevice = port_.AskMoveDevice();
            addressChanged = !moveDevice;
        }
        // Asked before anything moves: a moved device's registers keep their numbers, so a new
        // key is taken when its own device has it now.
        const int checkAddress = moveDevice ? oldAddress : values.address;
        // With address, number and direction unchanged the check is skipped, since the register
        // would find itself and count as its own duplicate.
        const bool duplicate =
            (addressChanged || keyChanged) && master_.HasRegister(checkAddress, values.number, values.write);
        if (duplicate) {
            if (!port_.AskDuplicateRegister())
                return;
            mode = RegisterEditorMode::Retry;
            continue;
        }
        // Register keys contain the device address, so they are rebuilt directly after the move,
        // before the calls below look registers up by the new address.
        if (moveDevice) {
            master_.SetDeviceAddress(device, values.address);
            master_.RekeyRegisters();
        }
        // This call also carries the new name, interval and size when the key is unchanged, and
        // then nothing is deleted afterwards.
        master_.AddRegister(values.address, values.deviceName, values.number, values.name, values.interval,
                            values.write, values.size32);
        // The old entry goes only after the new one is in. When the device moved from 5 to 9 and
        // the number changed from 10 to 11, the old entry is by now 10 at address 9, hence the
        // choice of address. A move alone deletes nothing.
        if (addressChanged || keyChanged)
            master_.DeleteRegisterAt(moveDevice ? values.address : oldAddress, oldNumber, oldWrite);
        break;
    }
    KeepSelections();
}

void ModbusEditing::RemoveRegister()
{
    if (selectedRegister_ == -1)
        return;
    master_.DeleteRegister(selectedRegister_);
    // Cleared first, so KeepSelections has only the device left to check.
    selectedRegister_ = -1;
    KeepSelections();
}

void ModbusEditing::EditDevice()
{
    ModbusDevice* device = selectedDevice_ != 0 ? master_.FindDevice(selectedDevice_) : nullptr;
    if (!device)
        return;
    std::string name = device->name;
    int address = device->address;
    if (!port_.EditDevice(name, address))
        return;
    // The name is taken even when the address below is refused as already used.
    device->name = name;
    if (address != device->address) {
        if (const ModbusDevice* other = master_.FindDevice(address)) {
            port_.ShowMessage(
                FormatTranslated("The address %s is used by the device %s.\nThe address was not changed.",
                                 master_.FormatRegValue(address, 2).c_str(), other->name.c_str()),
                ModbusCaption());
        } else {
            master_.SetDeviceAddress(device, address);
            // The registers are keyed by the device address, so their keys must follow it. A
            // register selection made with the old key is cleared below for the same reason.
            master_.RekeyRegisters();
            selectedDevice_ = device->address;
            selectedRegister_ = -1;
        }
    }
    KeepSelections();
}

void ModbusEditing::CopyDevice()
{
    // A copy is still tried with 254 devices and no longer with 255. A free address below 1 counts
    // as none and ends the copy too.
    if (selectedDevice_ == 0 || master_.DeviceCount() > 254)
        return;
    const int address = master_.FreeAddress();
    ModbusDevice* device = master_.FindDevice(selectedDevice_);
    if (!device || address < 1)
        return;
    master_.DuplicateDevice(device, address);
    selectedDevice_ = 0;
    // SelectDevice takes the address only if the master now has a device there, otherwise nothing
    // stays selected.
    SelectDevice(address);
}

void ModbusEditing::RemoveDevice()
{
    ModbusDevice* device = selectedDevice_ != 0 ? master_.FindDevice(selectedDevice_) : nullptr;
    if (!device)
        return;
    // Both selections are cleared with the device, because the selected register may be one of its
    // own.
    master_.RemoveDevice(device);
    selectedDevice_ = 0;
    selectedRegister_ = -1;
}

std::vector<std::string> ModbusEditing::SignalsOfRemovedRegisters(const IoMapping& mapping) const
{
    // A register counts as removed if its key existed at opening and is missing now. One added and
    // deleted in between is ignored, one moved to another address counts under its old key, and
    // one added again under the same key does not count.
    auto removed = [this](std::int32_t key) { return openingKeys_.count(key) && !master_.FindRegister(key); };
    std::vector<std::string> names;
    // Inputs are matched by the read key and outputs further down by the write key, so removing
    // the read register of a number does not report an output that writes to the same number.
    InputSignal* input = nullptr;
    while (mapping.NextSignal(input))
        if (input->pin.IsModbus() && removed(input->pin.RegisterKey(false)))
            names.push_back(SignalDisplayName(*input));
    OutputSignal* output = nullptr;
    IoPin* pin = nullptr;
    int slot = 0;
    while (mapping.NextOutputPin(output, pin, slot))
        if (pin->IsModbus() && removed(pin->RegisterKey(true)))
            names.push_back(OutputSignalDisplayName(*output));
    // An axis in a MODBUS step mode reads its position from its register.
    for (int axis = 0; axis < Modbus::kAxes; ++axis) {
        const Modbus::AxisSetting setting = master_.GetAxisSetting(axis);
        // Step mode 0 is passed over, so an axis outside the MODBUS modes is not reported for a
        // position register left in its setting.
        if (setting.stepMode != 0 &&
            removed(ModbusRegisterKey(setting.deviceAddress, setting.positionRegister, false)))
            names.push_back(FormatTranslated("axis %s", ChannelText(axis, GetAxisMap()).c_str()));
    }
    return names;
}

bool ModbusEditing::ConfirmClose(const IoMapping& mapping)
{
    const std::vector<std::string> names = SignalsOfRemovedRegisters(mapping);
    if (names.empty())
        return true;
    // Each name brings its own leading line break, so the list starts on a new line right after
    // the colon of the question.
    std::string list;
    for (const std::string& name : names)
        list += "\n" + name;
    return port_.AskYesNo(
        FormatTranslated(
            "These I/O signals and axes use a removed MODBUS register and will read or write nothing:%s\n\n"
            "Save the changes anyway?",
            list.c_str()),
        ModbusCaption());
}

bool ModbusEditing::SaveSettings(int rate, int timeout, bool hex, ParaFile& file)
{
    // The settings go into the master before SaveTable, which fills the file from it. A timeout of
    // 5 is stored as 10 and one of 5000 as 2000. If the write fails, the master still keeps the
    // new settings.
    master_.SetBaudrate(rate);
    master_.SetTimeout(std::clamp(timeout, kMinTimeout, kMaxTimeout));
    master_.SetDisplayHex(hex);
    // Emptied first, so entries of removed devices and registers do not survive in the file.
    file.Clear();
    master_.SaveTable(file);
    if (file.Write())
        return true;
    port_.ShowMessage(TellUnwritten({&file}), Translate("System error!"));
    return false;
}

} // namespace talvex
