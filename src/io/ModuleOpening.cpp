// Opening the module list through the driver, and switching every output off after a stop.
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/Translate.h"
#include "driver/TalvDriver.h"
#include "io/IoMapping.h"
#include "io/ModuleType.h"
#include "machine/MachineSettings.h"


namespace talvex {

namespace {

constexpr int kLogOpening = kLogUserActions | 3; // 0x13
constexpr int kLogOutputsOff = kLogInOutput | 3; // 0x83

// The record already is the object the type asks for (a handwheel module of its variant, too).
bool IsPinModelOf(const IoModule& record, int type)
{
    // Builds a throwaway model just to compare its type with the record's. A type that has no pin
    // model yields null and so false, and the caller's own MakePinModel then yields null too,
    // which leaves the plain record in use.
    const std::unique_ptr<IoModuleBase> wanted = MakePinModel(type);
    return wanted && PinModelType(record) == PinModelType(*wanted);
}

// The operator learns why a module the list names is not used; the question that follows
// (hardware problem, hardware dialog) cannot say it.
void PrintNotOpened(TalvDriver& driver, const MacAddress& address, std::uint32_t id)
{
    // GetError may have nothing to give for this id; the second message then still names the
    // module, without a reason.
    DriverErrorRecord error;
    if (driver.GetError(id, &error)) {
        Print(FormatTranslated("Module %s answered but could not be opened: %s",
                               ModuleMacText(address).c_str(), FieldText(error.text).c_str()));
    } else {
        Print(FormatTranslated("Module %s answered but could not be opened", ModuleMacText(address).c_str()));
    }
}

void PrintUnknownType(const MacAddress& address, const ModuleInfoRecord& info)
{
    Print(FormatTranslated("Module %s: unknown or unsupported module type \"%s\" (%s, %s)",
                           ModuleMacText(address).c_str(), FieldText(info.name).c_str(),
                           FieldText(info.hwVersion).c_str(), FieldText(info.swVersion).c_str()));
}

// The minimum is the text GetModuleType left in its output argument, so the message names the
// version the check really compared with.
void PrintFirmwareTooOld(const MacAddress& address, const ModuleInfoRecord& info, const std::string& minimum)
{
    Print(FormatTranslated("Module %s: firmware %s of \"%s\" is too old, version %s is required",
                           ModuleMacText(address).c_str(), FirmwareVersionOf(info).c_str(),
                           FieldText(info.name).c_str(), minimum.c_str()));
}

} // namespace

// Walks the module list in order, opens what is not open yet, swaps a plain record for the pin
// model of the type that answered, and renumbers the pins. The result starts as the type of entry
// 0. A later entry that fails sets it to 0 and one with too old firmware sets it to 1, while a
// later success leaves it alone. Types 3 and 5 give 3; type 3 followed by a module that does not
// answer gives 0.
int IoMapping::CheckModulesOpen()
{
    TalvDriver* driver = ActiveDriver();
    int result = 0;
    bool changed = false;
    int pins = 0;
    // Goes by index because AddModule exchanges the object behind an entry during the walk;
    // modules_[i] is read afresh for the pin numbering below.
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        IoModule* record = modules_[i].get();
        if (const std::uint32_t openId = record->GetModuleId(); openId != 0) {
            if (i == 0)
                result = record->GetType();
            // A stored id other than 0 means an earlier call opened the module, so it is not
            // searched or identified again. Its pins are still renumbered below, since entries
            // before it may have changed their pin count.
            LogMessage(kLogOpening, "Module %08X already open", openId);
            aliases_.MarkInUse(record->address);
        } else {
            std::uint32_t id = 0;
            bool opened = false;
            if (driver && record->address.valid) {
                MacBytes mac{};
                record->address.CopyTo(mac.data());
                id = driver->SearchModule(mac);
                // Id 0 means the search found nothing, and OpenModule is not tried then. An id
                // without a successful open is the one case the operator is told about at this
                // point.
                opened = id != 0 && driver->OpenModule(id, false);
                if (id != 0 && !opened)
                    PrintNotOpened(*driver, record->address, id);
            }
            ModuleInfoRecord info;
            std::string minimumFirmware;
            // When the identification cannot be read, the type stays unknown and the module is
            // closed again below, although the open itself succeeded.
            const int type = opened && driver->GetModuleInfo(id, &info) ? GetModuleType(info, minimumFirmware)
                                                                        : kModuleUnknown;
            if (opened && i == 0)
                result = type;
            std::unique_ptr<IoModuleBase> made;
            IoModule* object = nullptr;
            if (opened && type == kModuleFirmwareTooOld) {
                PrintFirmwareTooOld(record->address, info, minimumFirmware);
                result = kModuleFirmwareTooOld;
                // The record itself carries the open module, as no pin model is made for this
                // type. With the id stored in it, the next call takes the already open branch.
                object = record;
            } else if (opened && type > kModuleFirmwareTooOld) {
                if (!IsPinModelOf(*record, type))
                    made = MakePinModel(type);
                // The pointer is taken before made is moved away, so the fields below can be
                // filled in the same way for a new model and for the record.
                object = made ? made.get() : record;
            } else if (opened) {
                PrintUnknownType(record->address, info);
                // The id is not stored in the record in this case, so the next call searches for
                // the module again.
                driver->CloseModule(id);
            }
            if (object) {
                object->SetModuleId(id);
                // A new model takes over the address from the record. This has to come before
                // AddModule, because the record is deleted there and must not be used afterwards.
                object->address = record->address;
                driver->GetModuleInfo(id, &info);
                object->identity = ModuleIdText(info);
                object->description = ModuleDescription(info);
                aliases_.MarkInUse(object->address);
                if (made) {
                    AddModule(std::move(made)); // deletes the record
                    changed = true;
                }
                LogMessage(kLogOpening, "Opened module %s ok, alias %s", object->identity.c_str(),
                           object->description.c_str());
            } else {
                // Reached when there is no driver or valid address, when the search or the open
                // failed, and after an unknown type was closed. The logged id is 0 when no module
                // was found.
                result = 0;
                LogMessage(kLogOpening, "Opening module %08X failed", id);
            }
        }
        // Each pin model starts where the one before it ended: with 16 and 8 pins the bases are 0
        // and 16 and the total is 24. Records without a pin model take no numbers. The exclusive
        // lock covers just this step of the iteration, so the driver calls above run without it.
        std::unique_lock lock(mutex_);
        if (auto* model = dynamic_cast<IoModuleBase*>(modules_[i].get())) {
            model->SetPinBase(pins);
            pins += model->PinCount();
        }
    }
    {
        std::unique_lock lock(mutex_);
        totalPins_ = pins;
    }
    LogMessage(kLogOpening, "CheckModulesOpen result=%d changed=%d", result, changed ? 1 : 0);
    // Signals store plain pointers to module objects, and an exchanged record is deleted, so the
    // signals are cleared whenever an exchange took place.
    if (changed)
        ClearSignals();
    return result;
}

// Works in two passes: first the bits are cleared in the stored output words, then each open pin
// model's word is sent once, so the outputs of one module change together. With all false, outputs
// whose SafetyLevel has bit 0 set can stay on.
void IoMapping::AllOutputsOff(bool all)
{
    const MachineSettings& settings = GetMachineSettings();
    const bool keepSafetyLoops = settings.RedundantCircuit != 0;
    const bool keepEnable = settings.EnablePermanent;
    LogMessage(kLogOutputsOff, "AllOutputsOff() keepS=%d keepE=%d", keepSafetyLoops ? 1 : 0,
               keepEnable ? 1 : 0);
    ++outputsOffCount_;

    // NextOutputPin keeps its place in these three variables, so they start empty and are not
    // changed inside the loop.
    OutputSignal* out = nullptr;
    IoPin* pin = nullptr;
    int slot = 0;
    while (NextOutputPin(out, pin, slot)) {
        if (!all && (out->SafetyLevel & 1) != 0) {
            // Of the protected outputs, ids 11 and 12 go off unless RedundantCircuit is set, and
            // id 1 goes off unless EnablePermanent is set. Any other protected output is skipped,
            // so its bit and its IsOn stay as they are.
            const bool loopGoesOff = (out->id == 11 || out->id == 12) && !keepSafetyLoops;
            const bool enableGoesOff = out->id == 1 && !keepEnable;
            if (!loopGoesOff && !enableGoesOff)
                continue;
        }
        IoModuleBase* module = out->modules[static_cast<std::size_t>(slot)];
        if (!module)
            continue;
        // Pin numbers run through all modules, so the base is taken off first: pin 18 on a module
        // with base 16 is its local pin 2. The range check below keeps the shift defined, which it
        // would not be for a negative bit or one of 32 and more.
        const int bit = module->OutputBit(pin->GetNumber() - module->GetPinBase());
        // An atomic and, so a change another thread makes to other bits of the word at the same
        // moment is not lost. Bit 3 turns 0x0F into 0x07.
        if (bit >= 0 && bit < 32)
            module->outputWord.fetch_and(~(std::uint32_t{1} << bit));
        out->IsOn = false;
        out->ForceNext = all;
    }

    TalvDriver* driver = ActiveDriver();
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        auto* module = dynamic_cast<IoModuleBase*>(modules_[i].get());
        // Entries without a pin model count as id 0 and are skipped together with modules that are
        // not open.
        const std::uint32_t id = module ? module->GetModuleId() : 0;
        if (id == 0)
            continue;
        // The word is sent even if no bit changed above, so the module is set to the stored state
        // again.
        const std::uint32_t word = module->outputWord.load();
        LogMessage(kLogOutputsOff, "AllOutputsOff() i=%d mod=%X state=%X", static_cast<int>(i), id, word);
        if (!driver)
            continue;
        driver->SetOutputs(id, static_cast<std::uint16_t>(word), nullptr, false);
        if (i == 0)
            driver->SetPwm(id, 0.0, nullptr, false, 0.0);
    }
}

} // namespace talvex
