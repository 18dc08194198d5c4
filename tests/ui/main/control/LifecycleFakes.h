/*
 * Stands in for the window and the machine while start-up and closing code is tested. Both fakes
 * write into a Journal that the test owns, so the order of calls can be compared as text, even
 * between fakes that share one. Queries such as the handwheel switch leave no line, so a journal
 * shows effects rather than questions about state. Message texts are also kept whole beside the
 * journal, which gets just a caption or a first line. Two callbacks let a test change things while
 * the code under test is still inside a command or a wait.
 */
#pragma once
// Fakes of the first-idle and close ports: every call goes as one line into the journal, answers
// come from the public fields.
#include "ui/main/control/ControlFakes.h"
#include "ui/main/control/roads/FirstIdle.h"
#include "ui/main/control/roads/Shutdown.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace talvex::test {

// Caption comes first here while the port methods take the text first, so the braces that fill it
// swap the two. Both are strings, and a mix-up would still compile.
struct SeenBox {
    std::string caption, text;
};

class FakeStartupPort : public StartupPort {
public:
    explicit FakeStartupPort(Journal& journal) : journal_(journal) {}
    void DetectHandwheels() override { journal_.Add("detect handwheels"); }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        journal_.Add("box " + caption);
        boxes.push_back({caption, text});
    }
    bool AskYesNo(const std::string& text, const std::string& caption, const std::string& yesLabel,
                  const std::string& noLabel) override
    {
        journal_.Add("ask " + caption + " [" + yesLabel + "|" + noLabel + "]");
        boxes.push_back({caption, text});
        // The front is read before the pop, and the empty check keeps front() off an empty deque.
        // With answers {true, false}, three questions get Yes, No, No.
        const bool yes = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        return yes;
    }
    bool LoadSurfaceMap() override
    {
        journal_.Add("load surface map");
        return surfaceStored;
    }
    void ShowSurfaceMap() override { journal_.Add("show surface map"); }
    void UpdateOffset(bool init) override { journal_.Add("update offset" + OnOff(init)); }
    bool LoadNcFile(const std::string& name) override
    {
        journal_.Add("load " + name);
        // No field makes this load fail; a refused file can be played through OpenDocument and
        // documentOpens.
        return true;
    }
    void StopTimer1() override { journal_.Add("timer1 stop"); }
    void StartTimer1() override { journal_.Add("timer1 start"); }
    bool OpenDocument(const std::string& path) override
    {
        journal_.Add("open " + path);
        return documentOpens;
    }
    void ExecuteCommand(const std::string& line) override { journal_.Add(line); }

    std::deque<bool> answers; // Yes or No of the questions in turn; No once they run out
    std::vector<SeenBox> boxes;
    bool surfaceStored = false;
    bool documentOpens = true;

private:
    Journal& journal_;
};

class FakeShutdownPort : public ShutdownPort {
public:
    explicit FakeShutdownPort(Journal& journal) : journal_(journal) {}
    bool PowerButtonShown() override { return powerButtonShown; }
    bool IsMachineRunning() override
    {
        // The box line appears just when the answer is yes, as for a query that also tells the
        // user. IsProgramRunning gives the same answer without a line.
        if (machineRunning)
            journal_.Add("box Machine running");
        return machineRunning;
    }
    bool IsProgramRunning() override { return machineRunning; }
    void ExecuteCommand(const std::string& line) override
    {
        journal_.Add(line);
        // Runs after the line is in the journal, so whatever the callback adds follows the
        // command. The check is needed because calling an empty std::function throws.
        if (onCommand)
            onCommand();
    }
    bool HasUsbHandwheel() override { return hasUsbHandwheel; }
    bool IsUsbHandwheelSwitchOn() override { return switchOn; }
    void ReleaseUsbHandwheel() override { journal_.Add("usb handwheel released"); }
    void ShowMessage(const std::string& text) override
    {
        // Without a line break find gives npos and substr keeps the whole text; "Saved\nto disk"
        // becomes "box Saved".
        journal_.Add("box " + text.substr(0, text.find('\n')));
        boxes.push_back(text);
    }
    void CheckMaintenance() override { journal_.Add("maintenance check"); }
    void CloseHandWheelPanel() override { journal_.Add("handwheel panel closed"); }
    void WaitWithEvents(int milliseconds) override
    {
        journal_.Add("wait " + std::to_string(milliseconds));
        // Counted before the callback, which therefore sees 1 during the first wait. No real time
        // passes.
        ++waits;
        if (onWait)
            onWait();
    }
    bool AskProgramPrompt() override
    {
        journal_.Add("prompt");
        return promptAnswer;
    }
    void SuspendInputDevices() override { journal_.Add("suspend"); }
    void ResumeInputDevices() override { journal_.Add("resume"); }
    void StartTimer1() override { journal_.Add("timer1 start"); }
    void StopTimer1() override { journal_.Add("timer1 stop"); }
    void ShutdownInOut() override { journal_.Add("io shutdown"); }
    void SaveWindowGeometry() override { journal_.Add("geometry saved"); }
    void SaveJogSettings() override { journal_.Add("jog settings saved"); }

    bool powerButtonShown = false;
    bool machineRunning = false;
    bool hasUsbHandwheel = false;
    bool switchOn = false;
    bool promptAnswer = true;
    int waits = 0;
    std::vector<std::string> boxes; // each box's whole text
    std::function<void()> onCommand; // after the shutdown macro was handed on
    std::function<void()> onWait;    // events handled during a wait step

private:
    Journal& journal_;
};

} // namespace talvex::test
