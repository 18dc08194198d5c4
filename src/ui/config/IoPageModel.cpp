/*
 * Lists the inputs and outputs of the I/O mapping as table rows and carries out the page's add,
 * edit, duplicate and remove actions on that mapping. Live signals come first in each table,
 * followed by held entries, which are stored assignments whose module is not connected. A
 * selection is a row index that is resolved to the signal or held entry again whenever it is
 * needed. Actions change the mapping directly, then rebuild the affected table, which clears its
 * selection, and mark the configuration as modified. SaveMapping stands apart and writes a mapping
 * into a parameter file.
 */
#include "ui/config/IoPageModel.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "machine/MachineSettings.h"
#include "ui/config/ConfigModel.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

namespace talvex {

namespace {

constexpr int kLogRefusedRestore = kLogUserActions | 2; // in the log by default

// Gives the position of the open module for a module pin and the device number for a Modbus pin;
// device 31 reads "MB: 1F". A module pin without an open module, like an unassigned one, ends up
// with empty text.
std::string ModuleText(const IoPin& pin, const IoModuleBase* module)
{
    if (pin.IsAssigned() && pin.IsModulePin() && module)
        return module->position;
    if (pin.IsModbus()) {
        char text[16];
        // The mask limits the number to two hex digits, so the text always fits the buffer.
        std::snprintf(text, sizeof text, "MB: %02X", static_cast<unsigned>(pin.GetDevice()) & 0xFFu);
        return text;
    }
    return {};
}

// A held pin names no open module: its number stands in for the pin's name.
std::string HeldPinText(const IoPin& pin, const IoMapping& mapping)
{
    std::string text = PinText(pin, mapping);
    return text.empty() ? std::to_string(pin.GetNumber()) : text;
}

// A signal's analog range as it stood before an edit, to give the editor and to put back.
struct SavedRange {
    bool analog;
    double minVal, maxVal;
    std::uint32_t minReg, maxReg;
};

// One template serves both directions because input and output signals carry the same five range
// members.
template <class Signal> SavedRange RangeOf(const Signal& signal)
{
    return {signal.HasRange, signal.MinVal, signal.MaxVal, signal.MinReg, signal.MaxReg};
}

// Compares the number alone, not the pin: a held entry on any pin is enough to hide an unassigned
// signal of that number.
bool HasId(const std::vector<const BackupSignal*>& held, int id)
{
    return std::any_of(held.begin(), held.end(), [id](const BackupSignal* b) { return b->id == id; });
}

} // namespace

IoPageModel::IoPageModel(ConfigModel& config, IoMapping& mapping, IoAssignEditorFactory editors)
    : config_(config), mapping_(mapping), editors_(std::move(editors))
{
    // The tables are filled here so that rows exist before the first selection.
    Refill();
}

void IoPageModel::Refill()
{
    RefillInputs();
    RefillOutputs();
}

void IoPageModel::RefillInputs()
{
    const std::vector<const BackupSignal*> held = mapping_.HeldInputs();
    // A module text is worth showing when there is more than one possible source: several modules,
    // a Modbus device, or a held entry in either direction. RefillOutputs works out the same
    // condition, so both tables agree on the column.
    moduleColumn_ = mapping_.ModuleCount() > 1 || GetModbus().DeviceCount() > 0 || !held.empty() ||
                    !mapping_.HeldOutputs().empty();
    inputs_.clear();
    // Null starts the walk, and NextSignal moves the pointer on until it returns false.
    InputSignal* s = nullptr;
    while (mapping_.NextSignal(s)) {
        // A held entry stands for an input without a pin: the save writes that entry.
        if (s->id == 0 || (!s->pin.IsAssigned() && HasId(held, s->id)))
            continue;
        IoInputRow row;
        row.id = s->id;
        row.signal = "I" + std::to_string(s->id);
        row.pin = PinText(s->pin, mapping_);
        row.polarity = s->Invert ? "-" : "+";
        row.description = SignalDisplayName(*s, &config_.Map());
        if (moduleColumn_)
            row.module = ModuleText(s->pin, s->module);
        inputs_.push_back(std::move(row));
    }
    for (const BackupSignal* b : held) {
        IoInputRow row;
        row.id = b->id;
        row.signal = "I" + std::to_string(b->id);
        row.pin = HeldPinText(b->pin, mapping_);
        row.polarity = b->Invert ? "-" : "+";
        row.description = SignalDisplayName(*b, &config_.Map());
        // Set without asking moduleColumn_, because a held entry being present has already made it
        // true.
        row.module = Translate("not connected");
        row.held = true;
        // SelectedHeld needs this pin together with the number to find the entry again.
        row.heldPin = b->pin;
        inputs_.push_back(std::move(row));
    }
    // The old index may now point at a different row, so the selection is dropped. The fill
    // counter rises even when the new rows look the same as before.
    inputRow_ = -1;
    ++inputFills_;
}

// Produces one row per pin rather than per output, so an output with two pins appears twice under
// the same number with different slots.
void IoPageModel::RefillOutputs()
{
    const std::vector<const BackupSignal*> held = mapping_.HeldOutputs();
    moduleColumn_ = mapping_.ModuleCount() > 1 || GetModbus().DeviceCount() > 0 || !held.empty() ||
                    !mapping_.HeldInputs().empty();
    outputs_.clear();
    OutputSignal* out = nullptr;
    IoPin* pin = nullptr;
    int slot = 0;
    while (mapping_.NextOutputPin(out, pin, slot)) {
        // Looks at the first pin slot: an output without a pin there is left out when a held entry
        // has its number, and that entry's row appears instead.
        if (out->id == 0 || (!out->pins[0].IsAssigned() && HasId(held, out->id)))
            continue;
        IoOutputRow row;
        row.id = out->id;
        // EditOutput and RemoveOutput use the slot to act on this row's pin and leave the output's
        // other pins alone.
        row.slot = slot;
        row.signal = "O" + std::to_string(out->id);
        row.pin = PinText(*pin, mapping_);
        row.description = OutputSignalDisplayName(*out);
        if (moduleColumn_)
            row.module = ModuleText(*pin, out->modules[static_cast<std::size_t>(slot)]);
        outputs_.push_back(std::move(row));
    }
    for (const BackupSignal* b : held) {
        IoOutputRow row;
        row.id = b->id;
        row.signal = "O" + std::to_string(b->id);
        row.pin = HeldPinText(b->pin, mapping_);
        // The live output may exist without a pin and then supplies the name; otherwise the name
        // stored in the held entry is shown.
        const OutputSignal* live = mapping_.GetOutputSignal(b->id);
        row.description = live ? OutputSignalDisplayName(*live) : b->name;
        row.module = Translate("not connected");
        row.held = true;
        row.heldPin = b->pin;
        outputs_.push_back(std::move(row));
    }
    outputRow_ = -1;
    ++outputFills_;
}

// --- selection ------------------------------------------------------------------------------

void IoPageModel::SelectInput(int row)
{
    // Stored before the check below, because SelectedInput and SelectedHeld read inputRow_. A row
    // whose signal has since left the mapping falls back to -1, just like an index outside the
    // table.
    inputRow_ = row >= 0 && row < static_cast<int>(inputs_.size()) ? row : -1;
    if (!SelectedInput() && !SelectedHeld(false))
        inputRow_ = -1;
}

void IoPageModel::SelectOutput(int row)
{
    outputRow_ = row >= 0 && row < static_cast<int>(outputs_.size()) ? row : -1;
    if (!SelectedOutput() && !SelectedHeld(true))
        outputRow_ = -1;
}

// Looks the signal up by number on each call instead of keeping a pointer, so a signal that is
// gone gives null. Held rows give null too, although a live input with the same number may exist.
InputSignal* IoPageModel::SelectedInput() const
{
    if (inputRow_ < 0 || inputs_[static_cast<std::size_t>(inputRow_)].held)
        return nullptr;
    return mapping_.GetInputSignal(inputs_[static_cast<std::size_t>(inputRow_)].id);
}

// Returns the whole output; which of its pins the row means is found through the row's slot.
OutputSignal* IoPageModel::SelectedOutput() const
{
    if (outputRow_ < 0 || outputs_[static_cast<std::size_t>(outputRow_)].held)
        return nullptr;
    return mapping_.GetOutputSignal(outputs_[static_cast<std::size_t>(outputRow_)].id);
}

const BackupSignal* IoPageModel::SelectedHeld(bool output) const
{
    const int row = output ? outputRow_ : inputRow_;
    if (row < 0)
        return nullptr;
    const auto r = static_cast<std::size_t>(row);
    const bool held = output ? outputs_[r].held : inputs_[r].held;
    if (!held)
        return nullptr;
    const int id = output ? outputs_[r].id : inputs_[r].id;
    const IoPin& pin = output ? outputs_[r].heldPin : inputs_[r].heldPin;
    // Both number and pin must match, so that two held entries with the same number are told
    // apart. The pointer refers to the mapping's own entry and must not be used after that entry
    // is dropped or replaced.
    for (const BackupSignal* b : output ? mapping_.HeldOutputs() : mapping_.HeldInputs())
        if (b->id == id && b->pin.Equals(pin))
            return b;
    return nullptr;
}

bool IoPageModel::CanEditInput() const
{
    return SelectedInput() != nullptr || SelectedHeld(false) != nullptr;
}

bool IoPageModel::CanRemoveInput() const
{
    const InputSignal* s = SelectedInput();
    const BackupSignal* held = SelectedHeld(false);
    // Input 1 is the E-stop and cannot be removed, whether it is live or held. CanEditInput still
    // allows it, and EditInput decides whether the change is possible.
    return (s && s->id != 1) || (held && held->id != 1);
}

bool IoPageModel::CanEditOutput() const
{
    return SelectedOutput() != nullptr || SelectedHeld(true) != nullptr;
}

bool IoPageModel::CanDuplicateOutput() const
{
    const OutputSignal* out = SelectedOutput();
    // Held rows have no live output here and cannot be duplicated, and neither can an output whose
    // pin slots are all taken.
    return out && !out->IsFull();
}

// --- actions --------------------------------------------------------------------------------

std::unique_ptr<IoAssignEditor> IoPageModel::MakeEditor() const
{
    // Calling an empty std::function would throw, so a missing factory gives null, which the
    // actions treat like a cancelled editor.
    return editors_ ? editors_() : nullptr;
}

// Takes the type from the editor's current choice, so it must be called while that editor is still
// alive. An analog input goes through the Modbus assignment with its ranges, and the invert flag
// is then not used. False means refused, and the callers report it.
bool IoPageModel::AssignInput(IoAssignEditor& editor, int id, const IoPin& pin, bool invert,
                              const std::string& name)
{
    // Number 0 marks an entry the tables skip, so numbers below 1 are refused before they reach
    // the mapping.
    if (id < 1)
        return false;
    if (editor.IsAnalog()) {
        double minVal = 0.0;
        double maxVal = 1.0;
        std::uint32_t minReg = 0;
        std::uint32_t maxReg = 1;
        editor.GetAnalogRange(minVal, maxVal, minReg, maxReg);
        return mapping_.AssignInputModbus(id, pin, minVal, maxVal, minReg, maxReg, name);
    }
    return mapping_.AssignInputPin(id, pin, invert, name);
}

bool IoPageModel::AssignOutput(IoAssignEditor& editor, int id, const IoPin& pin, const std::string& name)
{
    if (id < 1)
        return false;
    if (editor.IsAnalog()) {
        double minVal = 0.0;
        double maxVal = 1.0;
        std::uint32_t minReg = 0;
        std::uint32_t maxReg = 1;
        editor.GetAnalogRange(minVal, maxVal, minReg, maxReg);
        return mapping_.AssignOutputModbus(id, pin, minVal, maxVal, minReg, maxReg, name);
    }
    return mapping_.AssignOutputPin(id, pin, name);
}

// Expects the caption untranslated, since it is translated here. The message depends on the
// direction, not on the reason for the refusal.
void IoPageModel::Refused(bool output, const char* caption)
{
    config_.Questions().ShowMessage(
        Translate(output ? "Output pin assignment not possible" : "Input pin assignment not possible"),
        Translate(caption));
}

void IoPageModel::AddInput()
{
    // Just a proposal, as add mode lets the operator change it. These variables live outside the
    // loop so that a refused attempt reopens the editor with what was entered.
    int number = mapping_.FirstFreeInputId();
    IoPin pin;
    std::string description;
    bool inverted = false;
    if (auto editor = MakeEditor()) {
        while (
            editor->EditInputSignal(IoAssignEditor::kAddMode, number, pin, description, inverted, IoPin())) {
            // Without this test an existing input would be assigned anew under the cover of an
            // addition. Numbers below 1 pass through to AssignInput, which refuses them.
            if (number >= 1 && mapping_.GetInputSignal(number)) {
                config_.Questions().ShowMessage(
                    Translate(
                        "Input signal with same number already exists\nPlease choose a different number"),
                    Translate("Add Input"));
                continue;
            }
            if (AssignInput(*editor, number, pin, inverted, description)) {
                RefillInputs();
                break;
            }
            Refused(false, "Add Input");
        }
    }
    // Also reached after a cancel or without an editor; the table, in contrast, is rebuilt only
    // after a successful assignment.
    config_.SetModified();
}

// The signal keeps its pin while the editor is open, so a safety input stays watched; the
// editor lists that pin as free.
void IoPageModel::EditInput()
{
    const BackupSignal* held = SelectedHeld(false);
    // A held row takes precedence, so at most one of the two pointers is set from here on.
    const InputSignal* current = held ? nullptr : SelectedInput();
    if (!held && !current)
        return;
    // Every e-stop entry, also one read for a module that is not connected.
    if ((held ? held->id : current->id) == 1 && !dynamic_cast<const MicroBrikModule*>(mapping_.FirstModule())) {
        // Input 1 gets past this point only if the first module is a MicroBrikModule. With no
        // module at all the cast gives null, so the edit is refused then too.
        config_.Questions().ShowMessage(
            Translate(
                "For safety reasons the E-stop input is hardwired and\ncannot be changed. Please contact "
                "Fennick Electronics\nif you need a different pin assignment or polarity."),
            Translate("Edit Input"));
        return;
    }
    if (held) {
        EditHeld(false, *held);
        return;
    }
    // Everything needed to put the input back is copied now, because unassigning changes the
    // signal that current points to.
    const int id = current->id;
    const IoPin savedPin = current->pin;
    const bool savedInvert = current->Invert;
    const std::string savedName = current->name;
    const SavedRange saved = RangeOf(*current);
    // Clears the number and then assigns the saved pin again, through the Modbus call if the input
    // had a range and the plain call otherwise. A refusal at this point leaves no further
    // fallback, so it is both logged and shown.
    const auto restore = [&] {
        mapping_.UnassignInput(id);
        const bool ok = saved.analog ? mapping_.AssignInputModbus(id, savedPin, saved.minVal, saved.maxVal,
                                                                  saved.minReg, saved.maxReg, savedName)
                                     : mapping_.AssignInputPin(id, savedPin, savedInvert, savedName);
        if (!ok) {
            LogMessage(kLogRefusedRestore, "Edit Input: the stored assignment of input %d was refused", id);
            Refused(false, "Edit Input");
        }
    };

    if (auto editor = MakeEditor()) {
        editor->SetAnalogRange(saved.analog, saved.minVal, saved.maxVal, saved.minReg, saved.maxReg);
        int number = id;
        IoPin pin = savedPin;
        std::string description = savedName;
        bool inverted = savedInvert;
        while (editor->EditInputSignal(IoAssignEditor::kEditMode, number, pin, description, inverted,
                                       savedPin)) {
            number = id;
            // Released only after OK and directly before the new assignment, so a cancel in the
            // first round has touched nothing.
            mapping_.UnassignInput(id);
            if (AssignInput(*editor, id, pin, inverted, description))
                break;
            // The old assignment is back before the message appears and the editor reopens. A
            // cancel in the next round therefore needs no clean-up.
            restore();
            Refused(false, "Edit Input");
        }
    }
    RefillInputs();
    config_.SetModified();
}

void IoPageModel::RemoveInput()
{
    // A held input 1 fails this condition and falls through; SelectedInput gives null for a held
    // row, so the method then returns without a change.
    if (const BackupSignal* held = SelectedHeld(false); held && held->id != 1) {
        mapping_.DropBackup(false, held->id, held->pin);
        RefillInputs();
        config_.SetModified();
        return;
    }
    const InputSignal* s = SelectedInput();
    if (!s || s->id == 1)
        return;
    mapping_.UnassignInput(s->id);
    RefillInputs();
    config_.SetModified();
}

void IoPageModel::AddOutput()
{
    // Shares AddOutputPin with DuplicateOutput; the two differ just in the number proposed, here a
    // free one and there the selected output's.
    AddOutputPin(mapping_.FirstFreeOutputId());
}

void IoPageModel::DuplicateOutput()
{
    if (const OutputSignal* out = SelectedOutput())
        AddOutputPin(out->id);
}

// No check for an existing number: it gets one more pin.
void IoPageModel::AddOutputPin(int number)
{
    IoPin pin;
    std::string description;
    if (auto editor = MakeEditor()) {
        // A refused choice loops back with the entries intact, and a cancel ends the loop without
        // an assignment. The level shown is 0, and no level is written afterwards.
        while (editor->EditOutputSignal(IoAssignEditor::kAddMode, number, pin, description, 0)) {
            if (AssignOutput(*editor, number, pin, description)) {
                RefillOutputs();
                break;
            }
            Refused(true, "Add Output");
        }
    }
    config_.SetModified();
}

// Releasing the only pin of a user output deletes it and a new one would start with the default
// level: the level is put back after the edit, also after a cancel.
void IoPageModel::EditOutput()
{
    if (const BackupSignal* held = SelectedHeld(true)) {
        EditHeld(true, *held);
        return;
    }
    const OutputSignal* out = SelectedOutput();
    if (!out)
        return;
    const int id = out->id;
    // Copied by value, because the pin is released below and still has to be available for putting
    // it back.
    const IoPin savedPin =
        out->pins[static_cast<std::size_t>(outputs_[static_cast<std::size_t>(outputRow_)].slot)];
    const std::string savedName = out->name;
    const SavedRange saved = RangeOf(*out);
    const int savedLevel = out->SafetyLevel;

    auto editor = MakeEditor();
    if (editor)
        editor->SetAnalogRange(saved.analog, saved.minVal, saved.maxVal, saved.minReg, saved.maxReg);
    // Unlike EditInput, this releases the pin before the editor is shown, so the editor can list
    // it as free without being told. From here on each way out has to assign a pin again.
    mapping_.UnassignOutputPin(id, savedPin);
    int number = id;
    IoPin pin = savedPin;
    std::string description = savedName;
    bool assigned = false;
    while (editor &&
           editor->EditOutputSignal(IoAssignEditor::kEditMode, number, pin, description, savedLevel)) {
        number = id;
        // The assignment inside the condition is intended: the result is needed after the loop to
        // tell success from a cancel.
        if ((assigned = AssignOutput(*editor, id, pin, description)))
            break;
        Refused(true, "Edit Output");
    }
    // Covers a cancel, a refused choice followed by a cancel, and a missing editor: in each case
    // the saved pin goes back with its old name and range.
    if (!assigned) {
        const bool ok = saved.analog ? mapping_.AssignOutputModbus(id, savedPin, saved.minVal, saved.maxVal,
                                                                   saved.minReg, saved.maxReg, savedName)
                                     : mapping_.AssignOutputPin(id, savedPin, savedName);
        if (!ok) {
            LogMessage(kLogRefusedRestore, "Edit Output: the stored pin of output %d was refused", id);
            Refused(true, "Edit Output");
        }
    }
    // Looked up again, since the earlier pointer may refer to an output that was deleted with its
    // last pin. Null means that neither the new nor the saved pin could be assigned to a new one.
    if (OutputSignal* now = mapping_.GetOutputSignal(id))
        now->SafetyLevel = savedLevel;
    RefillOutputs();
    config_.SetModified();
}

bool IoPageModel::ModulesOpen() const
{
    // A module of a stored type has its pins also while it is not connected.
    for (const IoModule* m = mapping_.FirstModule(); m; m = mapping_.NextModule(m)) {
        // Other kinds of module in the list, and those with the number 0, do not count; the first
        // match ends the search.
        if (dynamic_cast<const IoModuleBase*>(m) && m->GetModuleId() != 0)
            return true;
    }
    return false;
}

// Replaces the whole content of the file with the mapping. In hardware demo mode the stored module
// list is read out first and put back, since the mapping would not write it and it would be lost.
void IoPageModel::SaveMapping(IoMapping& mapping, ParaFile& file)
{
    constexpr int kHardwareDemo = 1; // the mapping then writes no module list
    std::vector<std::pair<std::string, std::string>> moduleKeys;
    // Tests a single bit, so DemoMode 3 keeps the list (3 & 1 = 1) and DemoMode 2 does not.
    if ((GetMachineSettings().DemoMode & kHardwareDemo) != 0) {
        std::string raw;
        int count = 0;
        if (file.GetRaw("moduleNum", raw)) {
            // The raw text is kept for writing back unaltered; the number read next serves only as
            // the loop bound.
            moduleKeys.emplace_back("moduleNum", raw);
            file.GetInt("moduleNum", count);
        }
        // Limits a damaged count: with moduleNum at 1000000 in a file of 40 lines the loop runs 40
        // times. A negative count gives no rounds.
        const int lines = static_cast<int>(std::min<std::size_t>(file.GetLineCount(), INT_MAX));
        for (int i = 0; i < std::min(count, lines); ++i) {
            for (const char* name : {"moduleAdr", "moduleType"}) {
                const std::string key = ParaFile::IndexedKey(name, i);
                // A key absent from the file is skipped rather than written back empty.
                if (file.GetRaw(key, raw))
                    moduleKeys.emplace_back(key, raw);
            }
        }
    }
    // Must come after the keys were collected and before anything is written.
    file.Clear();
    for (const auto& [key, value] : moduleKeys)
        file.SetRaw(key, value);
    mapping.WriteToFile(file, true);
}

void IoPageModel::RemoveOutput()
{
    // In contrast to inputs, no number is exempt from removal here.
    if (const BackupSignal* held = SelectedHeld(true)) {
        mapping_.DropBackup(true, held->id, held->pin);
        RefillOutputs();
        config_.SetModified();
        return;
    }
    const OutputSignal* out = SelectedOutput();
    if (!out)
        return;
    // A copy of the pin of the selected slot; releasing it leaves the output's other pins
    // assigned.
    const IoPin pin =
        out->pins[static_cast<std::size_t>(outputs_[static_cast<std::size_t>(outputRow_)].slot)];
    mapping_.UnassignOutputPin(out->id, pin);
    RefillOutputs();
    config_.SetModified();
}

// A held entry edited: a source the live table can take now replaces it; one it still cannot
// take (another pin of a module not open) is kept as the edited entry, which the save writes.
void IoPageModel::EditHeld(bool output, BackupSignal held)
{
    const char* caption = output ? "Edit Output" : "Edit Input";
    if (auto editor = MakeEditor()) {
        // The entry was passed by value, so its number and pin stay usable below after the mapping
        // has dropped or replaced its own copy.
        editor->SetAnalogRange(held.HasRange, held.MinVal, held.MaxVal, held.MinReg, held.MaxReg);
        int number = held.id;
        IoPin pin = held.pin;
        std::string description = held.name;
        bool inverted = held.Invert;
        // An output shows the level stored with the entry, or the default for its number if none
        // was stored.
        while (output ? editor->EditOutputSignal(IoAssignEditor::kEditMode, number, pin, description,
                                                 held.hasSafetyLevel ? held.SafetyLevel
                                                                     : IoMapping::DefaultSafetyLevel(held.id))
                      : editor->EditInputSignal(IoAssignEditor::kEditMode, number, pin, description, inverted,
                                                IoPin())) {
            number = held.id;
            // An unassigned pin skips this branch and goes to the normal assignment, whose refusal
            // is then reported.
            if (pin.IsAssigned() && !mapping_.CanHoldPin(pin, output)) {
                // Starting from a copy keeps what the editor does not change, such as the safety
                // level.
                BackupSignal edited = held;
                edited.pin = pin;
                edited.name = description;
                // The output editor has no inversion, so the flag is cleared for outputs.
                edited.Invert = !output && inverted;
                edited.HasRange = editor->IsAnalog();
                if (edited.HasRange)
                    editor->GetAnalogRange(edited.MinVal, edited.MaxVal, edited.MinReg, edited.MaxReg);
                // The old number and pin identify the entry to replace, so they are taken from
                // held and not from edited.
                mapping_.ReplaceBackup(output, held.id, held.pin, edited);
                break;
            }
            if (output ? AssignOutput(*editor, held.id, pin, description)
                       : AssignInput(*editor, held.id, pin, inverted, description)) {
                // Dropped only once the live assignment has succeeded; after a refusal the held
                // entry is still there for another try or a cancel.
                mapping_.DropBackup(output, held.id, held.pin);
                // A newly assigned output does not know the stored safety level, so it is carried
                // over here. If the entry had none, the output's own level stays.
                if (OutputSignal* now = output ? mapping_.GetOutputSignal(held.id) : nullptr;
                    now && held.hasSafetyLevel)
                    now->SafetyLevel = held.SafetyLevel;
                break;
            }
            Refused(output, caption);
        }
    }
    // Reached after a cancel as well; the other direction's table is not rebuilt.
    if (output)
        RefillOutputs();
    else
        RefillInputs();
    config_.SetModified();
}

} // namespace talvex
