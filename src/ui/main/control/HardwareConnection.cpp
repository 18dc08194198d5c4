#include "ui/main/control/HardwareConnection.h"

#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/Translate.h"
#include "interp/FrontEnd.h"
#include "interp/MacroTable.h"
#include "io/IoModule.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motion/SafetyPlc.h"
#include "ui/main/control/EstopHandling.h"
#include "ui/main/control/ModalGuard.h"

#include <cstring>

namespace talvex {

namespace {

constexpr int kDemoOnly = 1;
constexpr int kNothingChosen = 0;
constexpr int kChosenButDemo = 3;
constexpr int kMaxSpindleSpeedVariable = 927;

constexpr const char* kFirstNotice =
    "Warning: It is highly recommended to read the user manual\n"
    "completely before using the software. Failure to obey the\n"
    "safety rules can result in serious injury or even death as\n"
    "consequence of faulty or unexpected machine movement.";
constexpr const char* kSecondNotice =
    "This software version supports user accounts and access rights.\n"
    "To obtain accesss to the machine parameter settings it is\n"
    "necessary to login as administrator. (see Menu - User - login...)\n"
    "If you have problems, again, please read the manual. (see Menu -\n"
    "Help - User manual or Online help...)";

} // namespace

std::string DriverErrorText(const DriverErrorRecord& record)
{
    return std::string(record.text, strnlen(record.text, DriverErrorRecord::kTextWidth));
}

HardwareConnection::HardwareConnection(MainWindowState& state, ModalGuard& guard, MachineSettings& settings,
                                       ModuleMappingPort& mapping, ConnectionPort& port,
                                       RealMachinePort& realMachine, MachineSide simulation, MachineSide real)
    : state_(state), guard_(guard), settings_(settings), mapping_(mapping), port_(port),
      realMachine_(realMachine), sim_(simulation), real_(real)
{
}

void HardwareConnection::InitMachine(EstopHandling& estop)
{
    // The connection reads and then forgets the parameter set's mapping; its hotkeys follow.
    const std::string paramSetFile = paramSetFile_;
    ConnectHardware(true);
    port_.LoadHotkeys(paramSetFile);
    if (state_.ActiveMachine)
        state_.ActiveMachine->SetMaxRpm(ActiveState().GetVar(kMaxSpindleSpeedVariable));
    estop.UpdateEstop();
    port_.ShowNotice(1, "Important information", kFirstNotice);
    port_.ShowNotice(2, "Additional hint", kSecondNotice);
}

void HardwareConnection::ConnectHardware(bool atStart)
{
    bool dropModules = false;
    while (!ConnectOnce(atStart, dropModules))
        atStart = true;
}

bool HardwareConnection::ConnectOnce(bool atStart, bool& dropModules)
{
    mapping_.ClearSignals();
    mapping_.ClearModules();
    mapping_.LoadModuleList();
    if (dropModules)
        mapping_.ClearModules();
    dropModules = false;
    IoModule* module = nullptr;
    {
        // Also resumes when the operator quits from the network question: a refused close
        // must not leave the hotkeys dead.
        ModalGuard::Scope modal(guard_);
        do {
            if (atStart && settings_.IsHardwareSearchMode()) {
                const int result = mapping_.CheckModulesOpen();
                const bool tooOld = result == 1;
                if (result >= 2)
                    break;
                const int check = CheckNetwork();
                if (check == kNetworkQuit)
                    return true;
                HardwareAnswer choice = HardwareAnswer::kDemoMode;
                if (check == kNetworkOk && settings_.DemoMode != kChosenButDemo)
                    choice = tooOld ? HardwareAnswer::kOpenDialog : port_.AskHardwareProblem();
                if (choice == HardwareAnswer::kRetry)
                    continue;
                if (choice == HardwareAnswer::kDemoMode) {
                    settings_.DemoMode = kDemoOnly;
                    mapping_.ClearModules();
                } else {
                    settings_.DemoMode = kNothingChosen;
                }
            }
            if (!atStart || settings_.DemoMode == kNothingChosen) {
                port_.OpenHardwareDialog();
                atStart = true;
            }
        } while (settings_.IsHardwareSearchMode());

        mapping_.ReadMapping(paramSetFile_);
        paramSetFile_.clear();
        module = mapping_.FirstModule();
    }
    if (!module) {
        // The mapping always keeps one module with a pin model.
        settings_.DemoMode = kDemoOnly;
        auto standIn = std::make_unique<CncBrikModule>();
        module = standIn.get();
        mapping_.AddModule(std::move(standIn));
    }
    if (!settings_.IsDemoMode() && !real_.backEnd) {
        LogMessage(0x12, "no real machine back end: running in demo mode");
        settings_.DemoMode = kDemoOnly;
    }
    if (settings_.IsDemoMode()) {
        ActivateSimulation();
    } else if (!ActivateReal(*module)) {
        // The module answered but the machine did not become ready: nothing of it stays open
        // or active, and the operator chooses as when no module answers.
        Print(FormatTranslated("The machine could not be set up on the module %s.", module->description.c_str()));
        ModalGuard::Scope modal(guard_);
        switch (port_.AskHardwareProblem()) {
        case HardwareAnswer::kRetry: break;
        case HardwareAnswer::kOpenDialog: settings_.DemoMode = kNothingChosen; break;
        case HardwareAnswer::kDemoMode:
            settings_.DemoMode = kDemoOnly;
            dropModules = true;
            break;
        }
        return false;
    }

    MachineState& view = ActiveState();
    port_.SetViewMachineState(view);
    port_.FillIoLists();
    view.SetSoftLimits(port_.SoftLimitsChecked());
    port_.RefreshOffsets();
    if (state_.ActiveMachine)
        state_.ActiveMachine->GetThc().SetEnabled(port_.ThcControlState());
    return true;
}

void HardwareConnection::ActivateSimulation()
{
    SetActiveBackEnd(sim_.backEnd);
    state_.ActiveMachine = sim_.stage;
    MachineState& current = ActiveState();
    if (&current != sim_.state)
        sim_.state->Merge(current);
    SetActiveState(*sim_.state);
    Print(Translate("Program runs in DEMO MODE"));
    port_.UpdateStatusText(kStatusDemo);
}

bool HardwareConnection::ActivateReal(const IoModule& module)
{
    // The real back end becomes active only once its modules are set up: a failure leaves the
    // simulation (or whatever was active) in place.
    if (!realMachine_.InitInOut()) {
        realMachine_.ShutdownInOut();
        mapping_.CloseModules();
        return false;
    }
    // The interpreter fills the state it is handed: the real machine's own view.
    if (real_.stage)
        real_.stage->SetMachineState(real_.state);
    // Variables set in Demo mode (a program, an import, the offsets) go on with the machine:
    // left behind, the real view would run on old values and write them over the stored ones.
    if (MachineState& current = ActiveState(); &current != real_.state)
        real_.state->CopyVars(current, Parameters::MinGlobal, Parameters::MinGlobal);
    SetActiveBackEnd(real_.backEnd);
    state_.ActiveMachine = real_.stage;
    SetActiveState(*real_.state);
    Print(FormatTranslated("Hardware connected: %s", module.description.c_str()));
    // An e-stop on no pin holds the machine stopped for good, and only a Save of the hardware
    // selection wires it.
    if (!mapping_.InputHasPin(safety_signal::kInEstop))
        Print(Translate("The emergency stop input (signal 1) is on no pin: wire it with \"Hardware...\""));
    state_.TrafficLightShown = kLightNone;
    return true;
}

int HardwareConnection::CheckNetwork()
{
    DriverErrorRecord record;
    if (!port_.TakeDriverError(record))
        return kNetworkOk;
    Print(DriverErrorText(record));
    if (record.code != kNoAdapter)
        return kNetworkOk;
    if (port_.AskNetworkProblem())
        return kNetworkDemo;
    port_.RequestClose();
    return kNetworkQuit;
}

void HardwareConnection::MenuHardware()
{
    LogMessage(0x13, "UserAction: MenuHardware");
    // Asked before anything is closed: the menu item is only disabled for users without it.
    if (port_.IsMachineRunning() || !port_.MayConfigureHardware())
        return;
    ModalGuard::Scope modal(guard_);
    if (real_.backEnd && ActiveBackEnd() == real_.backEnd)
        realMachine_.ShutdownInOut();
    mapping_.CloseModules();
    ConnectHardware(false);
    realMachine_.ClearHomedMask();
    if (real_.state)
        real_.state->ClearModalFlag(kModalAllHomed);
    if (real_.backEnd)
        real_.backEnd->SetOutputNow(kOutputHomingCompleted, false);
    if (const std::string line = StartupMacroLine(); !line.empty())
        port_.ExecuteCommand(line);
}

bool HardwareConnection::CanReconnect() const
{
    return state_.LastMachineStatus == kStatusNoConnection ||
           (state_.LastMachineStatus == kStatusDemo && settings_.DemoMode == kDemoOnly);
}

} // namespace talvex
