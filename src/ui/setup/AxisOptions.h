#pragma once
// The advanced options of one axis channel apart from their window: the channel's step and
// direction mode, the MODBUS read register that holds its absolute position and the machine's
// homing option for absolute encoders. They load from the process-wide MODBUS master and axis
// parameters, and "Save" writes straight into those and into "ParameterTable.txt" and
// "ModbusTable.txt": the configuration dialog's copies are not involved. Without the toolkit;
// GUI thread only, while nothing else edits the MODBUS table.
#include <array>
#include <string>

namespace talvex {

class AxisParameters;
class Modbus;
class ParaFile;
struct ModbusRegister;

// Picks a configured MODBUS register: `reg` holds the current one (or null) and, on true, the
// one chosen.
class ModbusRegisterPicker {
public:
    virtual ~ModbusRegisterPicker() = default;
    virtual bool PickRegister(ModbusRegister*& reg) = 0;
};

// The register picker and the message box of the options: the window, or a fake in tests.
class AxisOptionsPort : public ModbusRegisterPicker {
public:
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

class AxisOptions {
public:
    // The step mode radio buttons, and the values they store.
    enum StepMode : int { kIncremental, kSingleTurn, kMultiTurn, kStepModeCount };
    // The homing radio buttons: drive cycle, once after power up, never (battery buffered).
    static constexpr int kHomingOptions = 3;
    // The MODBUS fields: device name, device address, register name, register number.
    enum Field : int { kDeviceName, kDeviceAddress, kRegisterName, kRegisterNumber, kFieldCount };

    // Over the process-wide master, axis parameters and their two files.
    explicit AxisOptions(AxisOptionsPort& port);
    AxisOptions(AxisOptionsPort& port, Modbus& master, AxisParameters& axes, ParaFile& parameterFile,
                ParaFile& modbusFile);
    AxisOptions(const AxisOptions&) = delete;
    AxisOptions& operator=(const AxisOptions&) = delete;

    // Loads channel `axis` (0..8) shown as `text`: its position register when the stored pair
    // still names a configured read register, its step mode only with such a register, and the
    // homing option in force.
    void SetAxis(int axis, const std::string& text);
    // A step mode button selected: "Change..." follows, a register's fields are shown.
    void SelectStepMode(int mode);
    void SelectHomingOption(int option);
    // "Change...": the picker, and a read register it chose becomes the position register.
    void ChangeRegister();
    // Whether "Save" may close the dialog: not while a MODBUS step mode has no register (the
    // operator is told).
    bool CheckSave();
    // Stores the homing option and the channel's register and step mode and writes both files;
    // a file that cannot be written is reported once, the values stay in force. False, with
    // nothing stored, when CheckSave refuses.
    bool Save();

    int Axis() const { return axis_; }
    const std::string& AxisText() const { return text_; }
    // The selected step mode button: a stored mode above 2 shows as multi turn.
    StepMode SelectedStepMode() const;
    // The selected homing button; -1 for none (a stored value outside 0..2).
    int SelectedHomingOption() const;
    bool ChangeEnabled() const { return stepMode_ != kIncremental; }
    const ModbusRegister* PositionRegister() const { return register_; }
    const std::string& FieldText(Field field) const { return fields_[static_cast<std::size_t>(field)]; }

private:
    // The fields show the register while a MODBUS step mode is selected; otherwise they keep
    // what they show.
    void UpdateFields();

    AxisOptionsPort& port_;
    Modbus& master_;
    AxisParameters& axes_;
    ParaFile& parameterFile_;
    ParaFile& modbusFile_;
    int axis_ = 0;
    std::string text_;
    int stepMode_ = kIncremental;
    int homingOption_ = 0;
    ModbusRegister* register_ = nullptr; // the master's, not owned
    std::array<std::string, kFieldCount> fields_;
};

} // namespace talvex
