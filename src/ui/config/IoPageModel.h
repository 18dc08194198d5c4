#pragma once
// The "Input/Output" page apart from its window: the rows of the input and output lists and the
// actions on them. It works on the live I/O mapping, so every action is in force at once; the
// mapping reaches "MappingTable.txt" only through SaveMapping.
//
// A row names its signal by id (and an output row its pin slot), and every action looks the
// signal up again: an edit may delete and re-create a signal. Every refill of a list forgets
// that list's selection. Entries read for modules that are not open are listed as "not
// connected" and can be edited and removed; the save writes them as they stand. GUI thread only.
#include "ui/config/IoAssignEditor.h"

#include <string>
#include <vector>

namespace talvex {

class ConfigModel;
class IoMapping;
class ParaFile;

struct IoInputRow {
    int id = 0;
    std::string signal; // "I<id>"
    std::string pin;
    std::string polarity; // "-" inverted, "+" otherwise
    std::string description;
    std::string module; // empty without the module column
    bool held = false;  // an entry read for a module that is not open, saved as read
    IoPin heldPin;      // the held entry's pin
};

struct IoOutputRow {
    int id = 0;
    int slot = 0;
    std::string signal; // "O<id>"
    std::string pin;
    std::string description;
    std::string module;
    bool held = false; // as for inputs
    IoPin heldPin;
};

class IoPageModel {
public:
    IoPageModel(ConfigModel& config, IoMapping& mapping, IoAssignEditorFactory editors);

    // Refills both lists from the mapping (the axis names follow the dialog's working map).
    void Refill();
    void RefillInputs();
    void RefillOutputs();
    // Each refill counts up, so a view knows when to show the rows again.
    int InputFills() const { return inputFills_; }
    int OutputFills() const { return outputFills_; }

    // More than one module, or a Modbus device.
    bool ShowModuleColumn() const { return moduleColumn_; }
    const std::vector<IoInputRow>& InputRows() const { return inputs_; }
    const std::vector<IoOutputRow>& OutputRows() const { return outputs_; }

    // A row outside the list, or whose signal is gone, deselects.
    void SelectInput(int row);
    void DeselectInput() { inputRow_ = -1; }
    int SelectedInputRow() const { return inputRow_; }
    void SelectOutput(int row);
    void DeselectOutput() { outputRow_ = -1; }
    int SelectedOutputRow() const { return outputRow_; }

    bool CanEditInput() const;
    bool CanRemoveInput() const; // never input 1
    bool CanEditOutput() const;
    bool CanRemoveOutput() const { return CanEditOutput(); }
    bool CanDuplicateOutput() const; // the output has a free pin slot

    void AddInput();
    void EditInput();
    void RemoveInput();
    void AddOutput();
    void DuplicateOutput();
    void EditOutput();
    void RemoveOutput();

    // Any pin-model module of the list is open.
    bool ModulesOpen() const;

    // The mapping file emptied and the whole mapping written into it, with the module list; the
    // stored module list stays where the mapping does not write it (Demo).
    static void SaveMapping(IoMapping& mapping, ParaFile& file);

private:
    InputSignal* SelectedInput() const;
    OutputSignal* SelectedOutput() const;
    // The held entry of the selected row; null for a live row.
    const BackupSignal* SelectedHeld(bool output) const;
    void EditHeld(bool output, BackupSignal held);
    std::unique_ptr<IoAssignEditor> MakeEditor() const;
    bool AssignInput(IoAssignEditor& editor, int id, const IoPin& pin, bool invert, const std::string& name);
    bool AssignOutput(IoAssignEditor& editor, int id, const IoPin& pin, const std::string& name);
    void AddOutputPin(int number);
    void Refused(bool output, const char* caption);

    ConfigModel& config_;
    IoMapping& mapping_;
    IoAssignEditorFactory editors_;
    bool moduleColumn_ = false;
    std::vector<IoInputRow> inputs_;
    std::vector<IoOutputRow> outputs_;
    int inputRow_ = -1;
    int outputRow_ = -1;
    int inputFills_ = 0;
    int outputFills_ = 0;
};

} // namespace talvex
