/*
 * Puts a hardware selection into force step by step, with a way back until the last check has
 * passed. Run notes the old settings, stores the new ones, rebuilds and opens the module list,
 * reads the pin mapping onto it, wires the e-stop and asks for the safety test. The mapping file
 * object keeps the old configuration through all of this, because Restore reloads from it. It is
 * rewritten only once nothing more can be refused.
 */
#include "ui/hardware/HardwareApply.h"

#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/IoModule.h"
#include "io/ModuleType.h"
#include "machine/MachineSettings.h"
#include "motion/SafetyPlc.h"

#include <memory>
#include <utility>

namespace talvex {

// The four objects are held by reference and must outlive this one. Both ports are called without
// a test, so both must be set.
HardwareApply::HardwareApply(IoMapping& mapping, MachineSettings& settings, ParaFile& parameters,
                             ParaFile& mappingFile, HardwareApplyPorts ports)
    : mapping_(mapping), settings_(settings), parameters_(parameters), mappingFile_(mappingFile),
      ports_(std::move(ports))
{
}

HardwareApplyResult HardwareApply::Run(const HardwareChoice& choice, bool ok)
{
    // What was in force, so that a cancel or a failure never leaves the untested choice behind.
    demoModeAtStart_ = settings_.DemoMode;
    // Restore relies on these two members, so they are taken before anything is changed and on
    // every run.
    controllerAdrAtStart_ = settings_.ControllerAdr;
    HardwareApplyResult result;
    if (!ok) {
        Restore(choice.configValidAtStart);
        return result;
    }
    // The flag alone is not enough: front() on an empty list is undefined.
    const bool valid = choice.configValid && !choice.connected.empty();
    if (valid) {
        const ModuleInfoRecord& primary = choice.connected.front();
        MacAddress mac;
        mac.Set(primary.mac.data());
        settings_.ControllerAdr = ModuleMacText(mac);
        // Bit 1 marks a valid configuration and bit 0 the demo mode: 3 is valid with the box
        // ticked, 2 valid without it, and 1 demo for want of a configuration.
        settings_.DemoMode = choice.demoChecked ? 3 : 2;
        result.primaryChanged = !mac.Equals(choice.primaryMacAtStart);
        result.primaryTypeNow = ModuleTypeOf(primary);
    } else {
        settings_.ControllerAdr.clear();
        settings_.DemoMode = 1;
    }
    settings_.Save(parameters_, true);
    mapping_.ClearModules();
    // Without a valid choice there is nothing to open or test: the module list stays empty and
    // `applied` false.
    if (!valid)
        return result;
    for (const ModuleInfoRecord& record : choice.connected) {
        auto module = std::make_unique<IoModule>();
        module->address.Set(record.mac.data());
        mapping_.AddModule(std::move(module));
    }
    // A result below 2 counts as failure. The loop then names the culprits: a chosen module is
    // open when the mapping has one with its MAC address and a module id other than 0.
    if (mapping_.CheckModulesOpen() < 2) {
        std::string names;
        for (const ModuleInfoRecord& record : choice.connected) {
            MacAddress mac;
            mac.Set(record.mac.data());
            bool open = false;
            for (IoModule* m = mapping_.FirstModule(); m != nullptr; m = mapping_.NextModule(m))
                open = open || (m->address.Equals(mac) && m->GetModuleId() != 0);
            if (!open)
                names += mapping_.ModuleDescription(record) + "\n";
        }
        // Drops the line break after the last name; pop_back on an empty string would be
        // undefined.
        if (!names.empty())
            names.pop_back();
        ports_.message(FormatTranslated("The selected modules could not be opened:\n%s\nThe previous configuration "
                                        "is kept.",
                                        names.c_str()),
                       Translate("Select Controller Hardware"));
        Restore(choice.configValidAtStart);
        // A fresh result is returned, so that the primaryChanged set above does not reach the
        // caller for a choice that was taken back.
        return {};
    }
    // Must come before WireEstop, which judges input 1 by the pin this mapping gives it.
    mapping_.ReadMapping(mappingFile_);
    // A new primary module, or the e-stop put on a pin now: nothing proves that pin yet.
    const bool rewired = WireEstop();
    if ((result.primaryChanged || rewired) && !ports_.safetyTest()) {
        Restore(choice.configValidAtStart);
        return {};
    }
    // Not earlier: until the safety test has passed, Restore still needs the old contents of this
    // object.
    mappingFile_.Clear();
    mapping_.WriteToFile(mappingFile_, true);
    parameters_.Write();
    // The modules are in force until the program ends; the next start reads the files.
    if (const std::string unwritten = TellUnwritten({&mappingFile_, &parameters_}); !unwritten.empty())
        ports_.message(unwritten, Translate("System error!"));
    TypeChangeNotice(choice, result.primaryTypeNow);
    result.applied = true;
    return result;
}

bool HardwareApply::WireEstop()
{
    // An e-stop on no pin reads as pressed for good, and neither the I/O page nor "Add" may
    // edit input 1: every Save puts it on the primary module's e-stop pin, active low, the
    // pin the safety test proves.
    using safety_signal::kInEstop;
    // A missing input 1 and one without a pin are treated alike. An input already on some pin is
    // left there, and then no test is asked for on account of the wiring.
    const InputSignal* estop = mapping_.GetInputSignal(kInEstop);
    const auto* primary = dynamic_cast<const PinSetModule*>(mapping_.FirstModule());
    if ((estop && estop->pin.IsAssigned()) || !primary)
        return false;
    // The pin number counts across modules: with a pin base of 100 and e-stop pin 11 it would be
    // 111.
    const IoPin pin(IoPin::kModulePin, primary->GetPinBase() + primary->EstopPin(), 0, 0, 0);
    const auto onPin = [&](const IoPin& other) { return other.IsModulePin() && other.GetNumber() == pin.GetNumber(); };
    // Another signal on the pin would read the e-stop contact, or keep input 1 off it: the
    // operator is told which.
    std::string holder;
    for (InputSignal* input = nullptr; mapping_.NextSignal(input);) {
        if (input->id != kInEstop && onPin(input->pin)) {
            holder = FormatTranslated("input %d \"%s\"", input->id, input->name.c_str());
            break;
        }
    }
    OutputSignal* output = nullptr;
    IoPin* outputPin = nullptr;
    int slot = 0;
    // Outputs are searched only if no input holds the pin, and the first holder found ends the
    // search, so the operator is told of one signal at most.
    while (holder.empty() && mapping_.NextOutputPin(output, outputPin, slot)) {
        if (outputPin && onPin(*outputPin))
            holder = FormatTranslated("output %d \"%s\"", output->id, output->name.c_str());
    }
    const bool wired =
        mapping_.AssignInputPin(kInEstop, pin, true, estop && !estop->name.empty() ? "" : "emergency stop");
    // A shared pin is only a warning and still counts as wired, so the safety test follows. If the
    // assignment fails, the holder explains why, as in: pin 11, which holds input 5 "Door".
    if (!wired) {
        ports_.message(FormatTranslated("The emergency stop input (signal 1) could not be put on pin %d%s%s.\n"
                                        "Wire it in the I/O assignment.",
                                        pin.GetNumber(), holder.empty() ? "" : Translate(", which holds ").c_str(),
                                        holder.c_str()),
                       Translate("Select Controller Hardware"));
    } else if (!holder.empty()) {
        ports_.message(FormatTranslated("The emergency stop input (signal 1) is now on pin %d, which %s reads too.\n"
                                        "Check the I/O assignment.",
                                        pin.GetNumber(), holder.c_str()),
                       Translate("Select Controller Hardware"));
    }
    return wired;
}

void HardwareApply::Restore(bool configValidAtStart)
{
    settings_.DemoMode = demoModeAtStart_;
    settings_.ControllerAdr = controllerAdrAtStart_;
    // The modules of the refused choice must go before the old list is loaded.
    mapping_.ClearModules();
    if (configValidAtStart) {
        mapping_.LoadModuleList(mappingFile_);
        // The pin mapping is read only if the check does not return 0.
        if (mapping_.CheckModulesOpen() != 0)
            mapping_.ReadMapping(mappingFile_);
    } else {
        // With no valid configuration to go back to, no module is loaded and demo mode is forced:
        // an old value of 2 becomes 3.
        settings_.DemoMode |= 1;
    }
    // Run may already have saved the refused choice into the parameters, so the old values are
    // saved over it and written.
    settings_.Save(parameters_, true);
    parameters_.Write();
}

void HardwareApply::TypeChangeNotice(const HardwareChoice& choice, int primaryTypeNow)
{
    // The notice appears only if exactly one of the two types is kModuleNetWix2. A change between
    // two other types, or a first configuration, stays silent.
    if (!choice.configValidAtStart || (choice.primaryTypeAtStart == kModuleNetWix2) == (primaryTypeNow == kModuleNetWix2))
        return;
    ports_.message(Translate("The type of hardware module has changed\nto a board with considerably more or "
                             "less\ninput and output pins. This means that some\nof the existing pin assignments "
                             "could be lost.\nIt is recommended to (re-)load a default\nconfiguration that matches "
                             "the board.\nPlease go to File - Import settings...\nand press the 'Defaults' button to "
                             "check\nthe available options.\n"),
                   Translate("Hardware Type change"));
}

} // namespace talvex
