#pragma once
// The Modbus configuration's edit flows over the live master: the line settings, the device and
// register lists with their selections, and adding, editing, copying and removing devices and
// registers with their duplicate checks. Every change reaches the master at once; the opener
// keeps it with SaveSettings or drops it by reloading the table file. The editors and the
// questions are behind ModbusEditingPort. Without the toolkit; GUI thread only, while the back
// end's Modbus polling is off.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace talvex {

class IoMapping;
class Modbus;
class ParaFile;

// The seven values of the register editor.
struct ModbusRegisterValues {
    int address = 1;
    std::string deviceName;
    int number = 0;
    std::string name;
    int interval = 200; // ms
    bool write = false;
    bool size32 = false;
};

// The register editor's run: edit, add, or the retry after a refused entry (no title).
enum class RegisterEditorMode { Edit, Add, Retry };

class ModbusEditingPort {
public:
    virtual ~ModbusEditingPort() = default;
    // The register editor with these values; true and the entered values after OK.
    virtual bool EditRegister(RegisterEditorMode mode, ModbusRegisterValues& values) = 0;
    // The device editor; true and the entered name and address after OK.
    virtual bool EditDevice(std::string& name, int& address) = 0;
    // "A register with the same address ..." with OK and Cancel; true for OK.
    virtual bool AskDuplicateRegister() = 0;
    // Whether the whole device moves to the new address; true for Yes.
    virtual bool AskMoveDevice() = 0;
    // A box with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

class ModbusEditing {
public:
    static constexpr std::array<int, 6> kRates = {9600, 19200, 38400, 57600, 115200, 230400};
    static constexpr int kMinTimeout = 10;
    static constexpr int kMaxTimeout = 2000;
    static constexpr int kMinReadInterval = 10;
    static constexpr int kMaxInterval = 3600000;

    // Remembers the registers the master has now, for the check of the removed ones at OK.
    ModbusEditing(Modbus& master, ModbusEditingPort& port);

    Modbus& Master() { return master_; }

    // The choice entry of a rate (other rates show as 38400) and the rate of an entry (19200
    // without one).
    static int RateIndex(int rate);
    static int RateOfIndex(int index);

    // Sets the master's number display; both selections are cleared.
    void SetHexDisplay(bool hex);

    // Device addresses in address order; register keys in key order, only the selected
    // device's while one is selected.
    std::vector<int> DeviceRows() const;
    std::vector<std::int32_t> RegisterRows() const;
    // "Adr", "Name".
    std::array<std::string, 2> DeviceTexts(int address) const;
    // "Adr", "Number", "R/W", "Interval", "Device", "Description".
    std::array<std::string, 6> RegisterTexts(std::int32_t key) const;

    // 0 and -1 for none. Selecting a device clears the register selection.
    int SelectedDevice() const { return selectedDevice_; }
    std::int32_t SelectedRegister() const { return selectedRegister_; }
    void SelectDevice(int address);
    void SelectRegister(std::int32_t key);

    // The register editor for a new register; a key already taken asks the duplicate question.
    void AddRegister();
    // The selected register in the editor; may move it, or its whole device, to a new address.
    void EditRegister();
    void RemoveRegister();
    // The selected device's name and address in the device editor.
    void EditDevice();
    // The selected device with its registers at the lowest free address, then selected.
    void CopyDevice();
    void RemoveDevice();

    // The editor defaults of the next "Add" with no register selected.
    const ModbusRegisterValues& Remembered() const { return remembered_; }

    // The signals of the mapping and the axes in a MODBUS step mode that name a register removed
    // since the dialog opened, as the operator knows them.
    std::vector<std::string> SignalsOfRemovedRegisters(const IoMapping& mapping) const;
    // OK may close the dialog: true when no signal names a removed register, or the operator
    // keeps the change after the list of such signals.
    bool ConfirmClose(const IoMapping& mapping);

    // The line settings into the master and the whole table into the file, written to disk; a
    // failed write is reported. False when it failed.
    bool SaveSettings(int rate, int timeout, bool hex, ParaFile& file);

private:
    // The editor run with the pre-fill of its mode; a read interval below the minimum opens it
    // again with the entered values. The shown values become the defaults, whatever the answer.
    bool RunRegisterEditor(RegisterEditorMode mode, ModbusRegisterValues& values);
    void LoadValues(std::int32_t key, ModbusRegisterValues& values) const;
    // Drops selections whose rows no longer exist.
    void KeepSelections();

    Modbus& master_;
    ModbusEditingPort& port_;
    int selectedDevice_ = 0;
    std::int32_t selectedRegister_ = -1;
    ModbusRegisterValues remembered_;
    std::set<std::int32_t> openingKeys_;
};

} // namespace talvex
