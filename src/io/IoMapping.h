#pragma once
// The I/O mapping: which logical signal is wired to which module pin, logic-array net or
// Modbus register. It owns every signal, the ordered module list (the first module is the
// primary one), the entries of the mapping file last read and the module alias cache, and
// reads and writes "MappingTable.txt".
//
// Threads: the GUI thread edits the mapping (dialogs, connection, import) while the back end's
// worker reads signals at every I/O poll. Every structural change (assign, unassign, read,
// clear, module list) takes the mapping's lock exclusively. A thread other than the GUI thread
// holds ReadLock() for as long as it uses signal or module pointers; the GUI thread, the only
// writer, reads without it. An output's IsOn and ForceNext and a module's words are atomic.
#include "driver/DriverRecords.h"
#include "io/IoModule.h"
#include "io/IoSignal.h"
#include "io/NameCache.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace talvex {

class ParaFile;
class RaskModule;
class StopCondition;

class IoMapping {
public:
    IoMapping();
    virtual ~IoMapping();
    IoMapping(const IoMapping&) = delete;
    IoMapping& operator=(const IoMapping&) = delete;

    std::shared_lock<std::shared_mutex> ReadLock() const { return std::shared_lock(mutex_); }

    // --- module list ----------------------------------------------------------------------
    // "moduleNum" is in the file and above 0.
    static bool HasModuleList(ParaFile& file);
    // Loads the alias cache; when the file has "moduleNum", the list becomes one closed record
    // per valid "moduleAdr_NN" (read no further than the file has lines), or with "moduleNum"
    // 0 the one of the settings' "ControllerAdr" when valid. Without it the list is kept. A
    // record whose "moduleType_NN" names a type with a pin model is that (closed) pin model,
    // and the pins are numbered.
    void LoadModuleList(ParaFile& file);
    // Takes the object; it replaces the record with an equal address, or is appended.
    void AddModule(std::unique_ptr<IoModule> module);
    IoModule* FirstModule() const;
    // Null after the last or for a module not in the list.
    IoModule* NextModule(const IoModule* module) const;
    int ModuleCount() const;
    // -1 when no record has an equal address.
    int FindModuleIndex(const MacAddress& address) const;
    // The first pin-model module whose range holds the global pin number; null otherwise.
    IoModuleBase* ModuleOfPin(int number) const;
    // Gives the pin-model modules consecutive ranges from 0 in list order; returns the count.
    int NumberPins();
    int TotalPins() const;
    // Opens every module of the list through the driver, types it from its identification and
    // puts its pin-model object in place of the record, numbering the pins anew. 0 when a module
    // could not be found, opened or recognised, 1 when one has too old firmware (the later of
    // the two in list order wins), else the primary module's type. When an object was
    // replaced the signals are cleared: the caller reads the mapping again. GUI thread.
    int CheckModulesOpen();
    // Closes every open module through the driver and clears the output words.
    void CloseModules();
    // Switches the outputs off in the module words and sends the words of the open modules at
    // once, with the primary module's PWM at 0 %. Unless all, outputs whose SafetyLevel has
    // bit 0 stay as they are, but safety loops 11 and 12 only with "RedundantCircuit" and servo
    // enable 1 only with "EnablePermanent". Each bit changes by an atomic read-modify-write, so
    // bits the worker sets meanwhile survive. A thread other than the GUI thread holds
    // ReadLock() around the call.
    void AllOutputsOff(bool all);
    // How often AllOutputsOff ran: a write held back to be sent later and made before the last
    // switch-off is void (it would switch on again what was switched off after it).
    unsigned OutputsOffCount() const { return outputsOffCount_.load(); }
    // CloseModules, ClearSignals, then every module object deleted.
    void ClearModules();

    // --- signals --------------------------------------------------------------------------
    // Releases every claimed pin and deletes every signal (predefined ones too) and backup.
    void ClearSignals();
    void BuildDefaultSignals();

    bool AddInputSignal(int id, int pinNumber, bool invert, const std::string& name);
    // False, changing nothing, for an id outside 0..2047, an input that already has a pin, a
    // module pin no module holds or its module refuses, or a register the Modbus master cannot
    // read. An empty name keeps the stored one.
    bool AssignInputPin(int id, const IoPin& pin, bool invert, const std::string& name);
    bool AssignInputModbus(int id, const IoPin& pin, double minVal, double maxVal, std::uint32_t minReg,
                           std::uint32_t maxReg, const std::string& name);
    // Gives the pin back; a user input is deleted.
    void UnassignInput(int id);

    bool AddOutputSignal(int id, int pinNumber, const std::string& name);
    // The pin goes into the first free slot. Refused for a full output, a second pin on the PWM
    // output, an analog output, and pins that cannot be claimed.
    bool AssignOutputPin(int id, const IoPin& pin, const std::string& name);
    bool AssignOutputModbus(int id, const IoPin& pin, double minVal, double maxVal, std::uint32_t minReg,
                            std::uint32_t maxReg, const std::string& name);
    // Later slots move up; a user output left without pins is deleted.
    void UnassignOutputPin(int id, const IoPin& pin);
    void UnassignAllOutputPins(int id);
    // Takes the pin from the first output (lowest id) that drives it.
    void RemoveOutputPinEverywhere(const IoPin& pin);

    // Null for an id outside 0..2047 or without a signal.
    InputSignal* GetInputSignal(int id) const;
    OutputSignal* GetOutputSignal(int id) const;
    bool IsInputMapped(int id) const;
    bool IsOutputMapped(int id) const;
    bool SameInputPins(int id1, int id2) const;
    // The lowest user id without a signal; 0 when all are taken.
    int FirstFreeInputId() const;
    int FirstFreeOutputId() const;
    // The input after `signal` in id order (the first from id 1 with null); false at the end.
    bool NextSignal(InputSignal*& signal) const;
    // Walks (output, slot) pairs in id order from id 1: each output's first slot, assigned or
    // not, then its further assigned slots. Start with a null signal; false after the last.
    bool NextOutputPin(OutputSignal*& signal, IoPin*& pin, int& slot) const;
    bool NextOutputSignal(OutputSignal*& signal, IoPin*& pin) const;
    // The level a predefined output starts with.
    static int DefaultSafetyLevel(int id);
    // The live table can take the reference: its module is open, it names a net of an input,
    // or the Modbus master has the register.
    bool CanHoldPin(const IoPin& pin, bool output) const;

    // --- the mapping file -----------------------------------------------------------------
    // Entries with missing keys, garbage values or ids outside 0..2047 are skipped one by one;
    // at most as many entries are read as the file has lines.
    void ReadMapping(ParaFile& file);
    // Writes what the page shows: the live assignments, each predefined signal the file held or
    // whose level changed, and the entries read whose reference the live table cannot take (a
    // module not open, a net on an output, a register the master lacks), so that no hardware
    // state drops a stored assignment. The module list goes in when `withModules` and not demo,
    // with the type of each pin-model module. False when the file, or "ParameterTable.txt"
    // written with it for the controller address, could not be written (see its LastError).
    bool WriteToFile(ParaFile& file, bool withModules);
    // Queues every Modbus input for cyclic reading.
    void CompileModbusSchedule();

    const std::vector<BackupSignal>& InputBackups() const { return inputBackups_; }
    const std::vector<BackupSignal>& OutputBackups() const { return outputBackups_; }
    // The entries read that the live table cannot take or refused when they were read (a
    // pin-model module added after the read, as Demo mode's stand-in), which a save writes back
    // as read: an input's only while the live input has no pin of its own.
    std::vector<const BackupSignal*> HeldInputs() const;
    std::vector<const BackupSignal*> HeldOutputs() const;
    // The operator's edit of the entry read with that id and pin; false when there is none.
    bool ReplaceBackup(bool output, int id, const IoPin& pin, const BackupSignal& entry);
    // Forgets the entry read with that id and pin, so a save no longer writes it.
    void DropBackup(bool output, int id, const IoPin& pin);
    // --- module texts ---------------------------------------------------------------------
    // Empty when the module's address has no alias.
    std::string ModuleAlias(const ModuleInfoRecord& record) const;
    // A non-empty alias goes into the alias cache, made unique there.
    void SetModuleAlias(const ModuleInfoRecord& record, const std::string& alias);
    // The identity text, or "<product> <alias>" when the module has an alias.
    std::string ModuleDescription(const ModuleInfoRecord& record) const;

    NameCache& Aliases() { return aliases_; }
    const NameCache& Aliases() const { return aliases_; }

    // --- stop conditions (io/StopCondition.h) ---------------------------------------------
    // Zero masks to the first module and no software stop condition.
    void ClearStopCondition();
    // The stop condition the back end checks in software while it moves; null when none.
    StopCondition* SoftwareStopCondition() const { return softwareStop_.load(); }
    void SetSoftwareStopCondition(StopCondition* condition) { softwareStop_ = condition; }
    // Clears the reference only while it names this condition.
    void ForgetStopCondition(const StopCondition* condition);

    // --- handwheel-module signals ---------------------------------------------------------
    // The first handwheel module of the list; null when there is none.
    RaskModule* FindHandwheelModule() const;
    // Binds its buttons and LEDs to the predefined signals 60..79. Inputs the mapping already
    // assigned keep their pin, outputs get the LED as one more pin; a refused addition is
    // skipped. False without a handwheel module.
    bool BuildHandwheelSignals();

private:
    bool AssignInputPinLocked(int id, const IoPin& pin, bool invert, const std::string& name);
    bool AssignInputModbusLocked(int id, const IoPin& pin, double minVal, double maxVal, std::uint32_t minReg,
                                 std::uint32_t maxReg, const std::string& name);
    void UnassignInputLocked(int id);
    bool AssignOutputPinLocked(int id, const IoPin& pin, const std::string& name);
    bool AssignOutputModbusLocked(int id, const IoPin& pin, double minVal, double maxVal, std::uint32_t minReg,
                                  std::uint32_t maxReg, const std::string& name);
    void UnassignOutputPinLocked(int id, const IoPin& pin);
    void UnassignAllOutputPinsLocked(int id);
    void RemoveOutputPinEverywhereLocked(const IoPin& pin);
    void ClearSignalsLocked();
    void BuildDefaultSignalsLocked();
    void CloseModulesLocked();
    // Signals that point at a module about to be deleted forget it (its claims go with it).
    void ForgetModule(const IoModule* module);
    void ReadInputEntry(ParaFile& file, int k);
    void ReadOutputEntry(ParaFile& file, int k);

    mutable std::shared_mutex mutex_;
    std::atomic<unsigned> outputsOffCount_{0};
    std::vector<std::unique_ptr<IoModule>> modules_;
    std::array<std::unique_ptr<InputSignal>, kSignalIds> inputs_;
    std::array<std::unique_ptr<OutputSignal>, kSignalIds> outputs_;
    int totalPins_ = 0;
    std::vector<BackupSignal> inputBackups_;
    std::vector<BackupSignal> outputBackups_;
    NameCache aliases_;
    std::atomic<StopCondition*> softwareStop_{nullptr};
};

// The one mapping of the process. Creating it points the Modbus carrier at the first module
// and installs the error texts composed from live inputs.
IoMapping& GetIoMapping();

} // namespace talvex
