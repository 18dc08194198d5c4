/*
 * Stands in for the interfaces through which the main window's control code reaches input devices,
 * status display, module list, machine, dialogs and polling. Each fake keeps a reference to a
 * Journal that the test owns, so the journal must outlive the fakes. Actions append a line, while
 * plain queries such as IsProgramRunning, FirstModule or TakeDriverError answer from public fields
 * and leave no trace. A test sets those fields and fills the answer queues first, runs the code,
 * then checks the journal. LogLines works apart from the journal and gathers log output.
 */
#pragma once
// Fakes of the main window's machine-side ports. Every call goes as one line into a shared
// journal, so a test sees the order across ports, the back end's calls aside.
#include "core/Logging.h"
#include "io/IoModule.h"
#include "machine/MachineState.h"
#include "ui/main/control/EstopHandling.h"
#include "ui/main/control/HardwareConnection.h"
#include "ui/main/control/MainPoll.h"
#include "ui/main/control/ModalGuard.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace talvex::test {

// Count and Has compare whole lines: after "mist on" a search for "mist" finds nothing.
struct Journal {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    int Count(const std::string& line) const { return int(std::count(lines.begin(), lines.end(), line)); }
    bool Has(const std::string& line) const { return Count(line) > 0; }
    // Ends each line with a newline, the last one too, so an expected text needs the closing "\n".
    // An empty journal gives an empty string.
    std::string Text() const
    {
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        return text;
    }
};

// The leading blank lets callers append the result directly: "flood" + OnOff(true) gives "flood
// on".
inline std::string OnOff(bool on)
{
    return on ? " on" : " off";
}

// Collects log lines without their time stamp, and the Print lines as they stand.
class LogLines {
public:
    LogLines()
        : sink_([this](std::string_view line) {
              // Copied because the view does not own its characters. The stamp takes 13 characters
              // including its blank, so "12:34:56.789 ready" is kept as "ready". The size test
              // comes first and keeps the index checks inside short lines.
              std::string text(line);
              // "hh:mm:ss.mmm " of LogMessage lines.
              if (text.size() > 13 && text[2] == ':' && text[5] == ':' && text[8] == '.')
                  text = text.substr(13);
              lines.push_back(text);
          })
    {
        SetLogLevel(7);
        SetLogMask(0x7FF0);
    }
    // Takes the full text as stored, so pass it without the time stamp.
    int Count(const std::string& line) const { return int(std::count(lines.begin(), lines.end(), line)); }
    bool Has(const std::string& line) const { return Count(line) > 0; }
    std::vector<std::string> lines;

private:
    // Must stay declared after lines: members are built in order and destroyed in reverse, so the
    // vector exists for as long as the sink whose callback appends to it. The callback also
    // captures this, which ties it to the object at its present address.
    ScopedLogSink sink_;
};

class FakeInputDevices : public InputDevicesPort {
public:
    explicit FakeInputDevices(Journal& journal) : journal_(journal) {}
    void EnableHotkeys(bool on) override { journal_.Add("hotkeys" + OnOff(on)); }
    void EnableUsbHandwheel(bool on) override { journal_.Add("usb handwheel" + OnOff(on)); }
    void ClearKeyFilterMemory() override { journal_.Add("key filter cleared"); }

private:
    Journal& journal_;
};

class FakeStatusPort : public MachineStatusPort {
public:
    explicit FakeStatusPort(Journal& journal) : journal_(journal) {}
    bool IsProgramRunning() override { return programRunning; }
    // FakeConnectionPort writes the same line, and EnableJogging below shares its text with
    // FakePollPort. On a shared journal these lines do not tell which port was called.
    void UpdateStatusText(int code) override { journal_.Add("status text " + std::to_string(code)); }
    void EnableJogging() override { journal_.Add("enable jogging"); }
    void RunStartupMacro() override { journal_.Add("startup macro"); }
    void AllOutputsOff() override { journal_.Add("all outputs off"); }
    void ShowSpindleCw(bool on) override { journal_.Add("spindle cw" + OnOff(on)); }
    void ShowSpindleCcw(bool on) override { journal_.Add("spindle ccw" + OnOff(on)); }
    void ShowMist(bool on) override { journal_.Add("mist" + OnOff(on)); }
    void ShowFlood(bool on) override { journal_.Add("flood" + OnOff(on)); }
    void ShowThc(bool on) override { journal_.Add("thc" + OnOff(on)); }
    void ShowAutoVolt(bool on) override { journal_.Add("autovolt" + OnOff(on)); }
    void ShowMaintenance(bool on) override { journal_.Add("maintenance button" + OnOff(on)); }
    // Journals before answering, so a refused right still shows that it was asked for.
    bool CheckMaintenanceRight() override
    {
        journal_.Add("maintenance right");
        return maintenanceRight;
    }
    bool RunMaintenanceDialog() override
    {
        journal_.Add("maintenance dialog");
        return maintenanceConfirmed;
    }

    // Separate from the flag of the same name in FakePollPort; a test that uses both ports has to
    // set both.
    bool programRunning = false;
    bool maintenanceRight = true;
    bool maintenanceConfirmed = true;

private:
    Journal& journal_;
};

// A module list of plain records; CheckModulesOpen answers from a script (0 when it runs out).
class FakeMapping : public ModuleMappingPort {
public:
    explicit FakeMapping(Journal& journal) : journal_(journal) {}
    void ClearSignals() override { journal_.Add("clear signals"); }
    // Destroys the records, so pointers obtained from FirstModule dangle afterwards.
    void ClearModules() override
    {
        journal_.Add("clear modules");
        modules.clear();
    }
    // Only notes the call; the records stay in the list.
    void CloseModules() override { journal_.Add("close modules"); }
    // Appends one record per configured description and does not clear first. With two
    // descriptions, a second call without ClearModules in between leaves four records.
    void LoadModuleList() override
    {
        journal_.Add("load module list");
        for (const std::string& description : configured) {
            auto module = std::make_unique<IoModule>();
            module->description = description;
            modules.push_back(std::move(module));
        }
    }
    int CheckModulesOpen() override
    {
        int result = 0;
        // front() on an empty deque is undefined, hence the check. With openResults {2, 0} the
        // journal gets "check modules open 2", then "check modules open 0", and 0 for further
        // calls.
        if (!openResults.empty()) {
            result = openResults.front();
            openResults.pop_front();
        }
        journal_.Add("check modules open " + std::to_string(result));
        return result;
    }
    // The brackets make an empty file name visible as "read mapping []".
    void ReadMapping(const std::string& paramSetFile) override { journal_.Add("read mapping [" + paramSetFile + "]"); }
    // The list keeps ownership. The pointer survives AddModule, because a growing vector moves the
    // unique_ptrs and not the modules they point to.
    IoModule* FirstModule() override { return modules.empty() ? nullptr : modules.front().get(); }
    void AddModule(std::unique_ptr<IoModule> module) override
    {
        journal_.Add("add module");
        modules.push_back(std::move(module));
    }
    bool InputHasPin(int signal) override { return inputsOnPins.count(signal) != 0; }

    std::vector<std::string> configured; // descriptions of the module list's records
    std::deque<int> openResults;
    std::vector<std::unique_ptr<IoModule>> modules;
    std::set<int> inputsOnPins{1};

private:
    Journal& journal_;
};

class FakeRealMachine : public RealMachinePort {
public:
    explicit FakeRealMachine(Journal& journal) : journal_(journal) {}
    // The call is journaled whether it succeeds or fails. With initResults {false} the first call
    // fails and the next ones succeed.
    bool InitInOut() override
    {
        journal_.Add("InitInOut");
        if (initResults.empty())
            return true;
        const bool ok = initResults.front();
        initResults.pop_front();
        return ok;
    }
    void ShutdownInOut() override { journal_.Add("ShutdownInOut"); }
    void ClearHomedMask() override { journal_.Add("ClearHomedMask"); }

    std::deque<bool> initResults; // then true

private:
    Journal& journal_;
};

class FakeConnectionPort : public ConnectionPort {
public:
    explicit FakeConnectionPort(Journal& journal) : journal_(journal) {}
    // Uses up one scripted answer per call and falls back to kDemoMode once the queue is empty.
    HardwareAnswer AskHardwareProblem() override
    {
        journal_.Add("ask hardware problem");
        HardwareAnswer answer = HardwareAnswer::kDemoMode;
        if (!hardwareAnswers.empty()) {
            answer = hardwareAnswers.front();
            hardwareAnswers.pop_front();
        }
        return answer;
    }
    // A standing answer, not a queue: it stays the same until the test changes networkOk.
    bool AskNetworkProblem() override
    {
        journal_.Add("ask network problem");
        return networkOk;
    }
    void RequestClose() override { journal_.Add("request close"); }
    bool OpenHardwareDialog() override
    {
        journal_.Add("hardware dialog");
        // Calling an empty std::function throws, so a missing hook counts as false. The journal
        // line is already written, so lines the hook adds come after "hardware dialog".
        return hardwareDialog ? hardwareDialog() : false;
    }
    // Hands out a set error once: it is copied to the caller and cleared, so the next call returns
    // false. Without an error the caller's record stays untouched.
    bool TakeDriverError(DriverErrorRecord& record) override
    {
        if (!driverError)
            return false;
        record = *driverError;
        driverError.reset();
        return true;
    }
    void UpdateStatusText(int code) override { journal_.Add("status text " + std::to_string(code)); }
    void SetViewMachineState(MachineState& view) override
    {
        journal_.Add("view state " + view.GetViewName());
    }
    void FillIoLists() override { journal_.Add("fill io lists"); }
    bool SoftLimitsChecked() override { return softLimits; }
    void RefreshOffsets() override { journal_.Add("refresh offsets"); }
    bool ThcControlState() override { return false; }
    void LoadHotkeys(const std::string& paramSetFile) override { journal_.Add("hotkeys [" + paramSetFile + "]"); }
    // The third argument is dropped, so the journal cannot show a wrong text. The caption must not
    // be null, since it is appended to a std::string.
    void ShowNotice(int number, const char* caption, const char*) override
    {
        journal_.Add("notice " + std::to_string(number) + " " + caption);
    }
    bool IsMachineRunning() override { return machineRunning; }
    bool MayConfigureHardware() override { return hardwareRight; }
    void ExecuteCommand(const std::string& line) override { journal_.Add("execute " + line); }

    std::deque<HardwareAnswer> hardwareAnswers;
    bool networkOk = true;
    std::function<bool()> hardwareDialog;
    std::optional<DriverErrorRecord> driverError;
    bool softLimits = true;
    bool machineRunning = false;
    bool hardwareRight = true;

private:
    Journal& journal_;
};

class FakeNotice : public ConnectionNoticePort {
public:
    explicit FakeNotice(Journal& journal) : journal_(journal) {}
    void OpenNotice() override
    {
        journal_.Add("notice open");
        // Opening resets the flag, so a test that wants a cancelled notice must set it after this
        // call; a value set before is lost.
        cancelled = false;
    }
    bool IsNoticeCancelled() override { return cancelled; }
    void CloseNotice() override { journal_.Add("notice closed"); }
    bool cancelled = false;

private:
    Journal& journal_;
};

class FakePollPort : public MainPollPort {
public:
    explicit FakePollPort(Journal& journal) : journal_(journal) {}
    void CloseSplash() override { journal_.Add("close splash"); }
    bool IsProgramRunning() override { return programRunning; }
    void PollInputDevices() override { journal_.Add("poll input devices"); }
    void UpdateCoordValues() override { journal_.Add("coordinates"); }
    void UpdateMessageList() override { journal_.Add("message list"); }
    void RefreshDiagnostics(int bufferLevel) override { journal_.Add("diagnostics " + std::to_string(bufferLevel)); }
    // Alarm 1 comes first: "alarm leds on off" means that only alarm 1 is lit.
    void ShowAlarmLeds(bool alarm1, bool alarm2) override
    {
        journal_.Add(std::string("alarm leds") + OnOff(alarm1) + OnOff(alarm2));
    }
    bool FollowProgram() override
    {
        journal_.Add("follow program");
        // The hook runs before the return value is read, so it can set startsQueuedLine and change
        // the answer of this very call.
        if (onFollow)
            onFollow();
        return startsQueuedLine;
    }
    bool IsDirectMoveTogglePressed() override { return togglePressed; }
    // Clears the pressed state that IsDirectMoveTogglePressed reports; a test has to set
    // togglePressed again for another press.
    void ReleaseDirectMoveToggles() override
    {
        journal_.Add("release toggles");
        togglePressed = false;
    }
    void EnableJogging() override { journal_.Add("enable jogging"); }
    void ResetToolPath() override { journal_.Add("reset tool path"); }
    void UpdateSoftLimits(bool on) override { journal_.Add("soft limits" + OnOff(on)); }
    bool PowerButtonShown() override { return powerButton; }
    void ForceCloseWindow() override { journal_.Add("force close window"); }
    void UpdateModalStatus() override { journal_.Add("modal status"); }
    void WakeUpIdle() override { journal_.Add("wake up idle"); }

    bool programRunning = false;
    bool startsQueuedLine = false;
    bool togglePressed = false;
    bool powerButton = false;
    std::function<void()> onFollow;

private:
    Journal& journal_;
};

} // namespace talvex::test
