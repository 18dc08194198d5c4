/*
 * Holds the state behind choosing a module pin, logic net or Modbus register for an input, an
 * output or a register pick. A Prepare call sets the mode, fills the module list, selects the row
 * of the present pin and fills the rows below it; SelectModule refills those, and the matching
 * Finish call turns the selection back into a pin or register. The fill steps read mode, kind,
 * number and selected pin from the members, so these must be set first. Outputs switched through
 * the boxes are remembered and put back by RestoreOutputs, which the destructor also runs.
 */
#include "ui/hardware/IoAssignModel.h"

#include "core/NumberText.h"
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/IoModule.h"
#include "io/MacAddress.h"
#include "io/Modbus.h"
#include "motionrules/LogicArray.h"

#include <algorithm>
#include <set>

namespace talvex {

namespace {

constexpr int kLastSignalId = kSignalIds - 1;
// One row for each bit of a 16-bit Modbus register; the row index is the bit number, which the
// Finish calls and TogglePin rely on.
constexpr int kBitRows = 16;

// A bit outside 0 to 31 reads as off, as shifting a 32-bit word that far is undefined. With word
// 10 (binary 1010), bit 3 gives true and bit 2 gives false.
bool BitOf(std::uint32_t word, int bit)
{
    return bit >= 0 && bit < 32 && (word >> bit & 1u) != 0;
}

// The product a pin model stands for.
const char* ModuleTypeName(const IoModuleBase& module)
{
    // The first cast that fits decides, so a class derived from another one in this chain has to
    // be tested before its base.
    if (dynamic_cast<const CncBrikModule*>(&module))
        return "CncBrik";
    if (dynamic_cast<const MicroBrikModule*>(&module))
        return "MicroBrik";
    if (dynamic_cast<const NetWix2Module*>(&module))
        return "NetWix2";
    if (dynamic_cast<const NetWixModule*>(&module))
        return "NetWix";
    if (dynamic_cast<const PortixModule*>(&module))
        return "NetPortix1";
    if (const auto* rask = dynamic_cast<const RaskModule*>(&module))
        return rask->GetVariant() == 0 ? "NetRask3" : "NetRask4";
    return "Module";
}

// A module without a description (Demo mode's stand-in, or one not identified yet) goes by its
// type and address, or its place in the list while it has no address.
std::string ModuleRowText(const IoModuleBase& module)
{
    if (!module.description.empty())
        return module.description;
    return std::string(ModuleTypeName(module)) + " " +
           (module.address.valid ? ModuleMacText(module.address) : module.position);
}

} // namespace

IoAssignModel::IoAssignModel(const IoMapping& mapping, const LogicArray& logic, const Modbus& modbus,
                             OutputSwitch switchOutput, SwitchRight maySwitch)
    : mapping_(mapping), logic_(logic), modbus_(modbus), switchOutput_(std::move(switchOutput)),
      maySwitch_(std::move(maySwitch)), pinHeader_(Translate("Pin"))
{
    // The Prepare calls do not write the range texts, so they are filled here; otherwise
    // ReadRanges would meet empty texts when no range was ever set.
    ShowRange();
}

// Switched outputs go back to their earlier state here too, so whatever the switchOutput callback
// captures must live at least as long as the model.
IoAssignModel::~IoAssignModel()
{
    RestoreOutputs();
}

// Text of the row with pin 0, which has no real input behind it and counts as low: active low
// turns that into "always on", otherwise it is "always off".
std::string IoAssignModel::AlwaysStateText(bool on)
{
    return Translate(on ? "always on" : "always off");
}

// --- the mode calls ------------------------------------------------------------------------

void IoAssignModel::PrepareInput(bool isNew, int number, const IoPin& pin, const std::string& description,
                                 bool activeLow, const IoPin& freePin)
{
    title_ = Translate(isNew ? "Add new input signal" : "Assign input pin");
    // The mode comes before FillModuleList, which offers the logic array to inputs only.
    mode_ = Mode::Input;
    freePin_ = freePin;
    FillModuleList();
    isNew_ = isNew;
    number_ = number;
    numberText_ = FormatInt(number);
    numberEnabled_ = isNew;
    description_ = description;
    // An analog input has no polarity. The analog type is read here, so SetAnalogRange has to run
    // before this call to have an effect on it.
    activeLow_ = activeLow && !analog_;
    activeLowEnabled_ = !analog_;
    probeLike_ = IsProbeLikeInput(number);
    ShowPin(pin);
    // Signal 1 is the emergency stop: it gets no "always" row, and both its lists are locked, so
    // it cannot be moved or tied to a constant state here.
    const bool estop = number == 1;
    // Needs the kind that ShowPin has just worked out, and has to be settled before FillInputPins,
    // which puts the row first.
    alwaysRow_ = !estop && kind_ == kModulePin;
    moduleListEnabled_ = !estop;
    pinListEnabled_ = !estop && !analog_;
    FillInputPins();
}

void IoAssignModel::PrepareOutput(bool isNew, int number, const IoPin& pin, const std::string& description,
                                  int safetyLevel)
{
    title_ = Translate(isNew ? "Add new output signal" : "Assign output pin");
    mode_ = Mode::Output;
    freePin_ = IoPin();
    FillModuleList();
    isNew_ = isNew;
    number_ = number;
    numberText_ = FormatInt(number);
    // Only a new signal in the user range may be renumbered; otherwise ReadNumber returns the
    // number handed in.
    numberEnabled_ = isNew && IsUserSignalId(number);
    description_ = description;
    activeLow_ = false;
    activeLowEnabled_ = false;
    // Bit 0 of the level decides: level 2 gives true, level 3 gives false.
    clearedOnEstop_ = (safetyLevel & 1) == 0;
    alwaysRow_ = false;
    probeLike_ = false;
    moduleListEnabled_ = true;
    pinListEnabled_ = true;
    ShowPin(pin);
    FillOutputPins();
}

void IoAssignModel::PrepareRegisterPick(const ModbusRegister* reg)
{
    title_ = Translate("Select MODBUS register");
    mode_ = Mode::RegisterPick;
    freePin_ = IoPin();
    analog_ = true;
    // Set before FillModuleList, which then leaves out the modules and the logic array and lists
    // Modbus devices alone.
    modbusOnly_ = true;
    FillModuleList();
    isNew_ = false;
    numberEnabled_ = false;
    activeLow_ = false;
    activeLowEnabled_ = false;
    clearedOnEstop_ = false;
    alwaysRow_ = false;
    probeLike_ = false;
    moduleListEnabled_ = true;
    pinListEnabled_ = false;
    // Without a register, or with one that has no device, an empty pin is shown in its place.
    ShowPin(reg && reg->device ? IoPin(IoPin::kModbus, 0, reg->device->address, reg->number, 0) : IoPin());
    FillInputPins();
}

int IoAssignModel::ReadNumber() const
{
    // A fixed number is the one handed in, whatever the field shows.
    if (!numberEnabled_)
        return number_;
    // Clamps silently, so an entry beyond the limits becomes the nearest one. OkRefusal checks the
    // same text without clamping and should be asked before a Finish call.
    return static_cast<int>(NumberRule().ReadClamped(numberText_));
}

EntryRule IoAssignModel::NumberRule() const
{
    return EntryRule::Int(kFirstUserSignal, kLastSignalId);
}

// Takes the four range texts over into the stored numbers, clamped to the limits of their fields.
// Until this runs, GetAnalogRange still returns the earlier numbers.
void IoAssignModel::ReadRanges()
{
    valueFrom_ = RangeRule(kValueFrom).ReadClamped(rangeTexts_[kValueFrom]);
    valueTo_ = RangeRule(kValueTo).ReadClamped(rangeTexts_[kValueTo]);
    registerFrom_ = static_cast<int>(RangeRule(kRegisterFrom).ReadClamped(rangeTexts_[kRegisterFrom]));
    registerTo_ = static_cast<int>(RangeRule(kRegisterTo).ReadClamped(rangeTexts_[kRegisterTo]));
}

// Returns false and leaves the arguments untouched when no module row is selected. Otherwise the
// row and kind decide how the pin is built, and the range texts are read last.
bool IoAssignModel::FinishInput(int& number, IoPin& pin, std::string& description, bool& activeLow)
{
    const ModuleRow* row = SelectedRow();
    if (!row)
        return false;
    number = ReadNumber();
    if (kind_ == kModulePin && row->module) {
        TakeSelectedPin();
        // The lists count pins within the module, while the mapping counts them across modules.
        // With a pin base of 100, module pin 5 becomes 105, and ShowPin subtracts the base again.
        // The "always" row gives the base itself.
        pin = IoPin(IoPin::kModulePin, selectedPin_ + row->module->GetPinBase(), 0, 0, 0);
    } else if (kind_ == kLogicNet) {
        TakeSelectedPin();
        pin = IoPin(IoPin::kLogicNet, selectedPin_, 0, 0, 0);
    } else if (kind_ == kModbus && row->device) {
        // Row index and bit number are the same in the Modbus list. Without a selected row the
        // earlier bit is kept.
        if (selectedPinRow_ >= 0 && selectedPinRow_ < static_cast<int>(pinRows_.size()))
            selectedBit_ = selectedPinRow_;
        // No register chosen gives register -1, which the mapping refuses.
        pin = IoPin(IoPin::kModbus, 0, row->device->address, selectedRegister_, selectedBit_);
    }
    description = description_;
    activeLow = activeLow_;
    ReadRanges();
    return true;
}

bool IoAssignModel::FinishOutput(int& number, IoPin& pin, std::string& description)
{
    const ModuleRow* row = SelectedRow();
    if (!row)
        return false;
    number = ReadNumber();
    if (kind_ == kModulePin && row->module) {
        TakeSelectedPin();
        pin = IoPin(IoPin::kModulePin, selectedPin_ + row->module->GetPinBase(), 0, 0, 0);
    } else if (kind_ == kModbus && row->device) {
        if (selectedPinRow_ >= 0 && selectedPinRow_ < static_cast<int>(pinRows_.size()))
            selectedBit_ = selectedPinRow_;
        // Unlike an input, an output without a chosen register comes back as an empty pin.
        pin = selectedRegister_ < 0
                  ? IoPin()
                  : IoPin(IoPin::kModbus, 0, row->device->address, selectedRegister_, selectedBit_);
    }
    description = description_;
    ReadRanges();
    return true;
}

bool IoAssignModel::FinishRegisterPick(ModbusRegister*& reg)
{
    const ModuleRow* row = SelectedRow();
    if (!row || kind_ != kModbus || !row->device)
        return false;
    // The key asks for a read register, matching the rows FillInputPins lists. The result is null,
    // and the return value false, when nothing is chosen or the register no longer exists.
    reg = selectedRegister_ < 0
              ? nullptr
              : modbus_.FindRegister(ModbusRegisterKey(row->device->address, selectedRegister_, false));
    return reg != nullptr;
}

// An empty text means OK may go ahead. The register pick needs a register that can still be found;
// the signal modes need a selected row and, where the number can be edited, an acceptable number.
std::string IoAssignModel::OkRefusal() const
{
    const ModuleRow* row = SelectedRow();
    if (mode_ == Mode::RegisterPick) {
        if (row && kind_ == kModbus && row->device && selectedRegister_ >= 0 &&
            modbus_.FindRegister(ModbusRegisterKey(row->device->address, selectedRegister_, false)))
            return {};
        return Translate("Please choose a MODBUS device and one of its registers.");
    }
    if (!row)
        return Translate("Please choose a module, the internal logic array or a MODBUS device and one of its pins.");
    // A number outside the user signals is told, never changed into another one.
    if (numberEnabled_ && !NumberRule().ReadAccepted(numberText_))
        return NumberRefusal();
    return {};
}

std::string IoAssignModel::NumberRefusal() const
{
    // The message names the field, as it comes up after OK, away from the field itself.
    const EntryRule rule = NumberRule();
    const std::string field = Translate("Signal #");
    const std::string low = rule.LimitText(rule.Minimum());
    const std::string high = rule.LimitText(rule.Maximum());
    // Text of only spaces and tabs counts as empty, as quoting it back in the second message would
    // show nothing useful.
    if (numberText_.find_first_not_of(" \t") == std::string::npos)
        return FormatTranslated("%s is empty. Please enter a number from %s to %s.", field.c_str(), low.c_str(),
                                high.c_str());
    return FormatTranslated("\"%s\" cannot be used as %s. Please enter a number from %s to %s.",
                            numberText_.c_str(), field.c_str(), low.c_str(), high.c_str());
}

// --- the analog type and ranges ------------------------------------------------------------

void IoAssignModel::SetAnalogRange(bool analog, double valueFrom, double valueTo, int registerFrom,
                                   int registerTo)
{
    analog_ = analog;
    // A digital signal always gets the range 0 to 1, whatever is passed in, so the stored numbers
    // agree with the texts ShowRange writes.
    valueFrom_ = analog ? valueFrom : 0.0;
    valueTo_ = analog ? valueTo : 1.0;
    registerFrom_ = analog ? registerFrom : 0;
    registerTo_ = analog ? registerTo : 1;
    ShowRange();
}

void IoAssignModel::GetAnalogRange(double& valueFrom, double& valueTo, int& registerFrom,
                                   int& registerTo) const
{
    valueFrom = valueFrom_;
    valueTo = valueTo_;
    registerFrom = registerFrom_;
    registerTo = registerTo_;
}

EntryRule IoAssignModel::RangeRule(RangeField field)
{
    switch (field) {
    case kValueFrom:
        return EntryRule::Float(-999999.0, 999999.0);
    case kValueTo:
        return EntryRule::Float(0.0, 999999.0);
    // Both register fields share the range of an unsigned 16-bit Modbus register.
    default:
        return EntryRule::Int(0, 65535);
    }
}

bool IoAssignModel::RangeFlagged(RangeField field) const
{
    // The range of a digital signal is fixed, so its fields are never flagged.
    return analog_ && !RangeRule(field).ReadAccepted(rangeTexts_[field]);
}

void IoAssignModel::SetRangeText(RangeField field, const std::string& text)
{
    rangeTexts_[field] = text;
}

// Writes the range texts from the stored numbers, or the fixed digital range. The stored numbers
// stay as they are: with a stored start of 5, switching to digital shows 0.0 and switching back
// shows 5 again. Text typed but not yet taken by ReadRanges is lost.
void IoAssignModel::ShowRange()
{
    // Outputs are never inverted, and the picker has no polarity.
    activeLowEnabled_ = !analog_ && mode_ == Mode::Input;
    if (analog_) {
        rangeTexts_[kValueFrom] = FormatFixed(valueFrom_, 9, true);
        rangeTexts_[kValueTo] = FormatFixed(valueTo_, 9, true);
        rangeTexts_[kRegisterFrom] = FormatInt(registerFrom_);
        rangeTexts_[kRegisterTo] = FormatInt(registerTo_);
        activeLow_ = false;
    } else {
        rangeTexts_[kValueFrom] = "0.0";
        rangeTexts_[kValueTo] = "1.0";
        rangeTexts_[kRegisterFrom] = "0";
        rangeTexts_[kRegisterTo] = "1";
    }
}

void IoAssignModel::SetType(bool analog)
{
    analog_ = analog;
    ShowRange();
}

void IoAssignModel::SetActiveLow(bool on)
{
    activeLow_ = on;
    // Pin 0 marks the "always" row, which FillInputPins puts first. Its text is changed in place,
    // so the lists need no refill and the selection stays.
    if (alwaysRow_ && !pinRows_.empty() && pinRows_[0].pin == 0)
        pinRows_[0].text = AlwaysStateText(on);
}

// --- the lists -----------------------------------------------------------------------------

const IoAssignModel::ModuleRow* IoAssignModel::SelectedRow() const
{
    if (selectedModuleRow_ < 0 || selectedModuleRow_ >= static_cast<int>(moduleRows_.size()))
        return nullptr;
    // Points into moduleRows_, so the result is valid only until FillModuleList runs again.
    return &moduleRows_[static_cast<std::size_t>(selectedModuleRow_)];
}

// Rebuilds the rows and drops the selection, so ShowPin or SelectModule has to follow. A row has a
// module, a device or neither, and the one with neither is the logic array; ShowPin and
// SelectModule tell the kinds apart by this.
void IoAssignModel::FillModuleList()
{
    moduleRows_.clear();
    selectedModuleRow_ = -1;
    // Goes up on each refill of either list, so a change can be noticed without comparing rows.
    ++listRevision_;
    if (!modbusOnly_) {
        // Connected or not, a module has pins once its type is known; a plain record (a module
        // never identified, or with too old firmware) has none to offer.
        for (IoModule* module = mapping_.FirstModule(); module; module = mapping_.NextModule(module))
            if (auto* pins = dynamic_cast<IoModuleBase*>(module))
                moduleRows_.push_back({ModuleRowText(*pins), pins, nullptr});
    }
    if (mode_ == Mode::Input && !modbusOnly_ && !logic_.IsEmpty())
        moduleRows_.push_back({Translate("Internal logic array"), nullptr, nullptr});
    for (ModbusDevice* device = modbus_.NextDevice(nullptr); device; device = modbus_.NextDevice(device)) {
        moduleRows_.push_back({FormatTranslated("MODBUS: %s #%s", device->name.c_str(),
                                                modbus_.FormatRegValue(device->address, 2).c_str()),
                               nullptr, device});
    }
}

// Sets the kind, the selected pin or register, and the row that goes with them. The row stays -1
// when the pin's module, device or logic array is not listed, and the fill steps then leave the
// lists below empty.
void IoAssignModel::ShowPin(const IoPin& pin)
{
    selectedPin_ = 0;
    kind_ = kNone;
    int row = -1;
    const int rows = static_cast<int>(moduleRows_.size());
    switch (pin.GetKind()) {
    case IoPin::kLogicNet:
        for (int r = 0; r < rows; ++r)
            if (!moduleRows_[static_cast<std::size_t>(r)].module &&
                !moduleRows_[static_cast<std::size_t>(r)].device) {
                row = r;
                break;
            }
        selectedPin_ = pin.GetNumber();
        kind_ = kLogicNet;
        break;
    case IoPin::kModulePin:
        // When no module holds the pin, the kind stays kNone with no row selected.
        if (IoModuleBase* module = mapping_.ModuleOfPin(pin.GetNumber())) {
            for (int r = 0; r < rows; ++r)
                if (moduleRows_[static_cast<std::size_t>(r)].module == module) {
                    row = r;
                    break;
                }
            selectedPin_ = pin.GetNumber() - module->GetPinBase();
            kind_ = kModulePin;
        }
        break;
    case IoPin::kModbus:
        for (int r = 0; r < rows; ++r) {
            const ModbusDevice* device = moduleRows_[static_cast<std::size_t>(r)].device;
            if (device && device->address == pin.GetDevice()) {
                row = r;
                break;
            }
        }
        kind_ = kModbus;
        selectedBit_ = pin.GetBit();
        selectedRegister_ = pin.GetRegister();
        break;
    default:
        break;
    }
    selectedModuleRow_ = row;
}

IoAssignModel::Notice IoAssignModel::SelectModule(int row)
{
    if (row < 0 || row >= static_cast<int>(moduleRows_.size())) {
        selectedModuleRow_ = -1;
        return Notice::None;
    }
    const ModuleRow& chosen = moduleRows_[static_cast<std::size_t>(row)];
    kind_ = chosen.module ? kModulePin : chosen.device ? kModbus : kLogicNet;
    // A pin number of the former module means nothing in the new one. Where there is an "always"
    // row, 0 also makes it the selected one.
    selectedPin_ = 0;
    selectedModuleRow_ = row;
    if (mode_ == Mode::Output) {
        FillOutputPins();
        return Notice::None;
    }
    const bool estop = ReadNumber() == 1;
    alwaysRow_ = !estop && kind_ == kModulePin;
    FillInputPins();
    // Any row after the first, the logic array and Modbus rows included.
    return row > 0 && probeLike_ && mode_ == Mode::Input ? Notice::ProbeWarning : Notice::None;
}

void IoAssignModel::SelectRegister(int row)
{
    if (kind_ != kModbus || row < 0 || row >= static_cast<int>(registerRows_.size()))
        return;
    selectedRegisterRow_ = row;
    selectedRegister_ = registerRows_[static_cast<std::size_t>(row)].number;
}

// Appends the registers of one device in one direction, then the 16 bit rows. The caller has
// cleared both lists and selections; a stored register that this device lacks leaves no register
// row selected.
void IoAssignModel::FillRegisters(const ModbusDevice& device, bool write)
{
    for (ModbusRegister* reg = modbus_.NextRegister(nullptr); reg; reg = modbus_.NextRegister(reg)) {
        if (reg->device != &device || reg->write != write)
            continue;
        // The size before the push is the index the row is about to get.
        if (reg->number == selectedRegister_)
            selectedRegisterRow_ = static_cast<int>(registerRows_.size());
        registerRows_.push_back(
            {FormatTranslated("#%s %s", modbus_.FormatRegValue(reg->number, 4).c_str(), reg->name.c_str()),
             reg->number});
    }
    for (int bit = 0; bit < kBitRows; ++bit)
        pinRows_.push_back({FormatInt(bit), bit, false});
    selectedPinRow_ = selectedBit_ >= 0 && selectedBit_ < kBitRows ? selectedBit_ : -1;
    pinHeader_ = Translate("Bit");
}

void IoAssignModel::FillInputPins()
{
    pinRows_.clear();
    registerRows_.clear();
    selectedPinRow_ = -1;
    selectedRegisterRow_ = -1;
    ++listRevision_;
    const ModuleRow* row = SelectedRow();
    if (!row)
        return;
    if (alwaysRow_) {
        // The "always" row must be pushed before the real pins, as it is row 0 here and in
        // SetActiveLow.
        if (selectedPin_ == 0)
            selectedPinRow_ = 0;
        pinRows_.push_back({AlwaysStateText(activeLow_), 0, false});
    }
    if (kind_ == kModulePin && row->module) {
        const IoModuleBase& module = *row->module;
        // The set keeps the pins sorted and unique when the signal's own pin joins the free ones.
        // With 3 and 7 free and 5 its own, the rows after "always" are 3, 5 and 7, so pin 5 is row
        // 2.
        std::set<int> pins;
        for (int pin = module.NextFreeInputPin(-1); pin >= 0; pin = module.NextFreeInputPin(pin))
            if (pin >= 1)
                pins.insert(pin);
        // The signal's own pin, still held while it is edited.
        if (freePin_.IsModulePin() && module.HoldsPin(freePin_.GetNumber()) &&
            freePin_.GetNumber() - module.GetPinBase() >= 1)
            pins.insert(freePin_.GetNumber() - module.GetPinBase());
        const int number = ReadNumber();
        for (int pin : pins) {
            // A free pin may still be unfit for this signal number, so the number has to be known
            // before the list is filled.
            if (!module.CanBeInput(number, pin))
                continue;
            if (pin == selectedPin_)
                selectedPinRow_ = static_cast<int>(pinRows_.size());
            pinRows_.push_back({module.PinName(pin), pin, false});
        }
        pinHeader_ = Translate("Pin");
    } else if (kind_ == kLogicNet) {
        for (int net = logic_.NextNetIndex(-1); net >= 1; net = logic_.NextNetIndex(net)) {
            if (net == selectedPin_)
                selectedPinRow_ = static_cast<int>(pinRows_.size());
            pinRows_.push_back({PinText(IoPin(IoPin::kLogicNet, net, 0, 0, 0), mapping_), net, false});
        }
        pinHeader_ = Translate("Net");
    } else if (kind_ == kModbus && row->device) {
        FillRegisters(*row->device, false);
    }
}

void IoAssignModel::FillOutputPins()
{
    pinRows_.clear();
    registerRows_.clear();
    selectedPinRow_ = -1;
    selectedRegisterRow_ = -1;
    ++listRevision_;
    const ModuleRow* row = SelectedRow();
    if (!row)
        return;
    if (kind_ == kModulePin && row->module) {
        const IoModuleBase& module = *row->module;
        const int number = ReadNumber();
        // Read once, so that all boxes show the same moment even if the word changes meanwhile.
        const std::uint32_t word = module.outputWord.load();
        for (int pin = module.NextFreeOutputPin(-1); pin >= 0; pin = module.NextFreeOutputPin(pin)) {
            if (pin < 1 || !module.CanBeOutput(number, pin))
                continue;
            if (pin == selectedPin_)
                selectedPinRow_ = static_cast<int>(pinRows_.size());
            pinRows_.push_back({module.PinName(pin), pin, BitOf(word, module.OutputBit(pin))});
        }
        pinHeader_ = Translate("Pin");
    } else if (kind_ == kModbus && row->device) {
        FillRegisters(*row->device, true);
    }
}

// Without a selected row the pin set by ShowPin or SelectModule stays, so confirming does not lose
// an assigned pin that the list does not show.
void IoAssignModel::TakeSelectedPin()
{
    if (selectedPinRow_ >= 0 && selectedPinRow_ < static_cast<int>(pinRows_.size()))
        selectedPin_ = pinRows_[static_cast<std::size_t>(selectedPinRow_)].pin;
}

// --- boxes ---------------------------------------------------------------------------------

IoAssignModel::Notice IoAssignModel::TogglePin(int row, bool on)
{
    if (row < 0 || row >= static_cast<int>(pinRows_.size()))
        return Notice::None;
    PinRow& pinRow = pinRows_[static_cast<std::size_t>(row)];
    pinRow.checked = on;
    if (kind_ == kModbus) {
        selectedBit_ = row;
        return Notice::None;
    }
    selectedPin_ = pinRow.pin;
    const ModuleRow* moduleRow = SelectedRow();
    IoModuleBase* module = moduleRow ? moduleRow->module : nullptr;
    if (mode_ != Mode::Output)
        return Notice::InputHint; // the next refresh shows the input again
    if (!module || pinRow.pin == 0)
        return Notice::None;
    // Without a permission callback switching is refused, and the box goes back to its former
    // state.
    if (!maySwitch_ || !maySwitch_()) {
        pinRow.checked = !on;
        return Notice::None;
    }
    const int bit = module->OutputBit(pinRow.pin);
    if (bit < 0 || bit >= 32)
        return Notice::None;
    const std::uint32_t mask = 1u << bit;
    // Must come before the word changes. An existing entry is kept, so the state before the first
    // click survives: an output that was off and is clicked on, off and on again is still recorded
    // as off.
    switched_.emplace(std::make_pair(module, bit), (module->outputWord.load() & mask) != 0);
    // Changes this one bit atomically, leaving the others as another thread may have set them. Bit
    // 3 has mask 8.
    if (on)
        module->outputWord.fetch_or(mask);
    else
        module->outputWord.fetch_and(~mask);
    if (switchOutput_)
        switchOutput_(module->GetModuleId(), bit, on);
    return Notice::None;
}

// Brings the input boxes in line with the last stored word and tells whether one of them changed,
// so the view need redraw only then. Rows without a module, and outputs, are left alone.
bool IoAssignModel::Refresh()
{
    const ModuleRow* row = SelectedRow();
    if (!row || mode_ == Mode::Output || !row->module)
        return false;
    // The word the back end's poll stored last; nothing is polled here.
    const std::uint32_t word = row->module->inputWord.load();
    bool changed = false;
    for (PinRow& pinRow : pinRows_) {
        const bool high = pinRow.pin != 0 && BitOf(word, row->module->InputBit(pinRow.pin));
        // The box shows the signal, not the level: a high pin is checked normally and unchecked
        // when active low. The "always" row counts as low, so its box equals activeLow_.
        const bool checked = activeLow_ != high;
        changed = changed || checked != pinRow.checked;
        pinRow.checked = checked;
    }
    return changed;
}

// Compares addresses only and does not look into the module, so it can be asked about one that has
// been removed.
bool IoAssignModel::ModuleStillThere(const IoModuleBase* module) const
{
    for (IoModule* m = mapping_.FirstModule(); m; m = mapping_.NextModule(m))
        if (m == module)
            return true;
    return false;
}

// Puts each switched output back to its state before the first click, skipping modules that have
// left the mapping. The record is then cleared, so a second call, such as the one from the
// destructor, switches nothing again.
void IoAssignModel::RestoreOutputs()
{
    for (const auto& [key, wasOn] : switched_) {
        IoModuleBase* module = key.first;
        if (!ModuleStillThere(module))
            continue;
        const std::uint32_t mask = 1u << key.second;
        if (wasOn)
            module->outputWord.fetch_or(mask);
        else
            module->outputWord.fetch_and(~mask);
        if (switchOutput_)
            switchOutput_(module->GetModuleId(), key.second, wasOn);
    }
    switched_.clear();
    // The boxes follow the words again.
    if (mode_ == Mode::Output)
        if (const ModuleRow* row = SelectedRow(); row && row->module) {
            const std::uint32_t word = row->module->outputWord.load();
            for (PinRow& pinRow : pinRows_)
                pinRow.checked = BitOf(word, row->module->OutputBit(pinRow.pin));
        }
}

} // namespace talvex
