#pragma once
// The I/O assignment dialog apart from its window: the module, register and pin rows, the
// controls' texts and states, the choice of one module pin, logic net or Modbus register bit,
// the live input boxes and the outputs switched for a test. It reads the mapping, the logic
// array and the Modbus master and never changes them; a switched output is put back as it was
// when the mode call ends and when the model goes. GUI thread only.
#include "core/EntryRule.h"
#include "io/IoSignal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace talvex {

class IoMapping;
class IoModuleBase;
class LogicArray;
class Modbus;
struct ModbusDevice;
struct ModbusRegister;

class IoAssignModel {
public:
    enum class Mode { Input, Output, RegisterPick };
    enum Source { kNone = 0, kModulePin = 1, kLogicNet = 2, kModbus = 3 };
    enum RangeField { kValueFrom = 0, kValueTo = 1, kRegisterFrom = 2, kRegisterTo = 3 };
    // What the view tells the operator after an action.
    enum class Notice { None, ProbeWarning, InputHint };

    struct ModuleRow {
        std::string text;
        IoModuleBase* module = nullptr; // not owned
        ModbusDevice* device = nullptr; // not owned; neither: the logic array
    };
    struct PinRow {
        std::string text;
        int pin = 0; // module-local pin, net or bit
        bool checked = false;
    };
    struct RegisterRow {
        std::string text;
        int number = 0;
    };

    // Switches one output of an open module at once (module id, bit, state).
    using OutputSwitch = std::function<void(std::uint32_t moduleId, int bit, bool on)>;
    // May the operator switch outputs? A refusal is explained by the check itself.
    using SwitchRight = std::function<bool()>;

    IoAssignModel(const IoMapping& mapping, const LogicArray& logic, const Modbus& modbus,
                  OutputSwitch switchOutput, SwitchRight maySwitch);
    ~IoAssignModel();
    IoAssignModel(const IoAssignModel&) = delete;
    IoAssignModel& operator=(const IoAssignModel&) = delete;

    // --- the mode calls: preparing the controls, and the result once closed with OK ----------
    // `freePin` is listed with the free pins although the mapping holds it.
    void PrepareInput(bool isNew, int number, const IoPin& pin, const std::string& description,
                      bool activeLow, const IoPin& freePin = IoPin());
    void PrepareOutput(bool isNew, int number, const IoPin& pin, const std::string& description,
                       int safetyLevel);
    // Null: no register chosen yet.
    void PrepareRegisterPick(const ModbusRegister* reg);
    // False, leaving the arguments as they are, while no module row is chosen.
    bool FinishInput(int& number, IoPin& pin, std::string& description, bool& activeLow);
    bool FinishOutput(int& number, IoPin& pin, std::string& description);
    // True with the master's read register of the chosen device and number; a number without
    // one gives null and false. Without a device row the argument stays.
    bool FinishRegisterPick(ModbusRegister*& reg);
    // Why OK cannot give a result now (no row chosen, in the picker no register, or a signal
    // number outside the user range); empty when it can. The view says it and keeps the dialog
    // open.
    std::string OkRefusal() const;
    // However the mode call ended: every output switched goes back to its state before.
    void EndCall() { RestoreOutputs(); }

    // --- the analog type and ranges -----------------------------------------------------
    // A digital signal stores 0.0, 1.0, 0 and 1.
    void SetAnalogRange(bool analog, double valueFrom, double valueTo, int registerFrom, int registerTo);
    void GetAnalogRange(double& valueFrom, double& valueTo, int& registerFrom, int& registerTo) const;
    bool IsAnalog() const { return analog_; }

    // --- operator actions ---------------------------------------------------------------
    Notice SelectModule(int row);
    void SelectRegister(int row);
    // A click on a pin row's name.
    void SelectPinRow(int row) { selectedPinRow_ = row; }
    // A row's box toggled to `on`; the row's box may be put back (see PinRows).
    Notice TogglePin(int row, bool on);
    void SetActiveLow(bool on);
    void SetType(bool analog);
    void SetNumberText(const std::string& text) { numberText_ = text; }
    void SetDescription(const std::string& text) { description_ = text; }
    void SetRangeText(RangeField field, const std::string& text);
    // The live inputs into the boxes; true when a box changed.
    bool Refresh();

    // --- what the controls show ---------------------------------------------------------
    Mode GetMode() const { return mode_; }
    const std::string& Title() const { return title_; }
    const std::string& NumberText() const { return numberText_; }
    bool NumberEnabled() const { return numberEnabled_; }
    // The number field's keys and its text on leaving.
    EntryRule NumberRule() const;
    const std::string& Description() const { return description_; }
    bool DescriptionEnabled() const { return mode_ != Mode::RegisterPick; }
    bool ActiveLow() const { return activeLow_; }
    bool ActiveLowEnabled() const { return activeLowEnabled_; }
    bool EstopBoxShown() const { return mode_ == Mode::Output; }
    bool EstopBoxChecked() const { return clearedOnEstop_; }
    const std::string& RangeText(RangeField field) const { return rangeTexts_[field]; }
    bool RangesEnabled() const { return analog_; }
    static EntryRule RangeRule(RangeField field);
    // An enabled field whose text is no number inside its range.
    bool RangeFlagged(RangeField field) const;
    bool ModuleListEnabled() const { return moduleListEnabled_; }
    bool PinListEnabled() const { return pinListEnabled_; }
    const std::string& PinHeader() const { return pinHeader_; }

    const std::vector<ModuleRow>& ModuleRows() const { return moduleRows_; }
    int SelectedModuleRow() const { return selectedModuleRow_; }
    const std::vector<RegisterRow>& RegisterRows() const { return registerRows_; }
    int SelectedRegisterRow() const { return selectedRegisterRow_; }
    const std::vector<PinRow>& PinRows() const { return pinRows_; }
    int SelectedPinRow() const { return selectedPinRow_; }
    // Counts every refill of the lists, so a view rebuilds them only when they changed.
    int ListRevision() const { return listRevision_; }

    int Kind() const { return kind_; }
    int SelectedPin() const { return selectedPin_; }
    int SelectedRegister() const { return selectedRegister_; }
    int SelectedBit() const { return selectedBit_; }

    // "always on" or "always off".
    static std::string AlwaysStateText(bool on);

private:
    void FillModuleList();
    void ShowPin(const IoPin& pin);
    void FillInputPins();
    void FillOutputPins();
    void FillRegisters(const ModbusDevice& device, bool write);
    void TakeSelectedPin();
    void ShowRange();
    int ReadNumber() const;
    // Why OK cannot take the number field's text, naming the field and its range.
    std::string NumberRefusal() const;
    void ReadRanges();
    const ModuleRow* SelectedRow() const;
    bool ModuleStillThere(const IoModuleBase* module) const;
    void RestoreOutputs();

    const IoMapping& mapping_;
    const LogicArray& logic_;
    const Modbus& modbus_;
    OutputSwitch switchOutput_;
    SwitchRight maySwitch_;

    Mode mode_ = Mode::Input;
    std::string title_;
    bool isNew_ = false;
    int number_ = 0; // as handed in
    std::string numberText_;
    bool numberEnabled_ = true;
    std::string description_;
    bool activeLow_ = false;
    bool activeLowEnabled_ = true;
    bool clearedOnEstop_ = true;
    bool moduleListEnabled_ = true;
    bool pinListEnabled_ = true;
    std::string pinHeader_;
    IoPin freePin_;

    std::vector<ModuleRow> moduleRows_;
    std::vector<PinRow> pinRows_;
    std::vector<RegisterRow> registerRows_;
    int selectedModuleRow_ = -1;
    int selectedPinRow_ = -1;
    int selectedRegisterRow_ = -1;
    int listRevision_ = 0;

    int selectedPin_ = 0;
    int selectedRegister_ = -1;
    int selectedBit_ = 0;
    int kind_ = kNone;
    bool analog_ = false;
    bool modbusOnly_ = false;
    bool probeLike_ = false;
    bool alwaysRow_ = false;
    double valueFrom_ = 0.0;
    double valueTo_ = 1.0;
    int registerFrom_ = 0;
    int registerTo_ = 1;
    std::string rangeTexts_[4];

    // The state each switched output had before its first toggle, by module and bit.
    std::map<std::pair<IoModuleBase*, int>, bool> switched_;
};

} // namespace talvex
