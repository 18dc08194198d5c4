#include "ui/main/control/roads/Shutdown.h"

#include "core/GuiParameters.h"
#include "core/Directories.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/ParameterFiles.h"
#include "core/Parameters.h"
#include "core/Translate.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/SurfaceMapping.h"
#include "ui/main/control/MainWindowState.h"

#include <string>
#include <vector>

namespace talvex {

namespace {

constexpr int kClosePowerOff = 1;
constexpr int kCloseBegun = 2;
constexpr int kCloseIoDown = 3;

} // namespace

void WriteChangedParameterFiles()
{
    for (int i = 0; i < kParamFileCount; ++i) {
        ParaFile& file = GetParameterFile(static_cast<ParamFile>(i));
        // A failed write has been logged; the others are still written.
        if (file.IsOpened() && file.IsModified())
            file.Write();
    }
}

bool CloseSequence::OnClose(bool canVeto)
{
    LogMessage(0x13, "UserAction: OnClose");
    if (state_.CloseState >= kCloseBegun) {
        // The first request is still waiting for the machine (its wait handles events) or has
        // finished. One that cannot be refused makes that wait short.
        if (!canVeto && state_.CloseState == kCloseBegun)
            forced_ = true;
        LogMessage(0x13, "OnClose refused: already closing");
        return false;
    }
    if (canVeto && port_.PowerButtonShown() && gui_.powerButtonShow && state_.CloseState != kClosePowerOff)
        return false;
    BackEnd* backEnd = ActiveBackEnd();
    if (state_.ActionState == kActionHandwheel && backEnd)
        backEnd->StopJog();
    bool stopped = false;
    if (canVeto) {
        if (port_.IsMachineRunning())
            return false;
    } else if (port_.IsProgramRunning() || (backEnd && backEnd->IsRunning())) {
        LogMessage(0x13, "OnClose cannot be refused: the machine is stopped");
        if (backEnd)
            backEnd->Stop(false);
        stopped = true;
    }
    forced_ = !canVeto;
    state_.CloseState = kCloseBegun;
    // The power button has run the macro already; a stopped machine gets no new motion.
    if (!gui_.powerButtonShow && !stopped)
        port_.ExecuteCommand("CALL \"Shutdown.txt\"");
    if (port_.HasUsbHandwheel()) {
        if (port_.IsUsbHandwheelSwitchOn())
            port_.ShowMessage(
                Translate("Please turn the rotary switch of the handwheel to the OFF\nposition to avoid "
                          "unwanted movements after the next start."));
        port_.ReleaseUsbHandwheel();
    }
    port_.CheckMaintenance();
    port_.CloseHandWheelPanel();
    WaitForMachine();
    port_.SuspendInputDevices();
    LogMessage(0x13, "OnClose() after Wait");
    port_.StopTimer1();
    state_.CloseState = kCloseIoDown;
    port_.ShutdownInOut();
    SaveState();
    return true;
}

void CloseSequence::WaitForMachine()
{
    int forcedWait = 0;
    for (;;) {
        BackEnd* backEnd = ActiveBackEnd();
        if (!backEnd)
            return;
        if ((backEnd->GetFlags() & kRunHold) != 0 && !backEnd->IsRunning()) {
            // The macro waits for the operator: the prompt the program follow-up would show.
            bool goOn = false;
            if (!forced_) {
                port_.StopTimer1();
                port_.SuspendInputDevices();
                goOn = port_.AskProgramPrompt();
                port_.ResumeInputDevices();
                port_.StartTimer1();
            }
            if (goOn)
                backEnd->Resume();
            else
                backEnd->Stop(false);
        }
        if (!backEnd->IsRunning() && (backEnd->GetFlags() & kRunHold) == 0)
            return;
        if (forced_) {
            if (forcedWait >= kForcedWaitMs) {
                LogMessage(0x13, "OnClose() stopped waiting after %d ms", forcedWait);
                backEnd->Stop(false);
                return;
            }
            forcedWait += kWaitStepMs;
        }
        port_.WaitWithEvents(kWaitStepMs);
        LogMessage(0x13, "OnClose() waiting");
    }
}

void CloseSequence::SaveState()
{
    port_.SaveWindowGeometry();
    if (settings_.SaveJogSettings)
        port_.SaveJogSettings();
    MachineState& view = ActiveState();
    view.SetVar(kModalBitsVar, static_cast<double>(view.GetModalBits()));
    // Told below with the other files, in one box.
    Parameters::WriteVariableFile(view, false);
    gui_.Save(GetParameterFile(ParamFile::GuiSettings));
    GetSurfaceMapping().Save();
    WriteChangedParameterFiles();
    // What is not written now is lost at the next start: the operator hears of each file.
    std::vector<const ParaFile*> unwritten;
    for (int i = 0; i < kParamFileCount; ++i) {
        const ParaFile& file = GetParameterFile(static_cast<ParamFile>(i));
        if (file.IsOpened() && file.IsModified())
            unwritten.push_back(&file);
    }
    if (unwritten.empty())
        return;
    std::string text = TellUnwritten(unwritten);
    if (const std::string moved = ConfigFolderMoved(); !moved.empty()) {
        Print(moved);
        text = moved + "\n\n" + text;
    }
    port_.ShowMessage(text);
}

} // namespace talvex
