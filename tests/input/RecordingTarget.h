/*
 * Lets a test drive input code and then compare plain text. A command method formats its name and
 * integer arguments through Ints, and Record appends the line, so `calls` keeps the order in which
 * the methods were entered. A test sets the answer fields before the call it examines, then reads
 * the log with With or Count. The log only grows here, so a test that wants a fresh one clears
 * `calls` itself.
 */
#pragma once
// A main window for the hotkey table and the handwheel panel: every call is written as one line
// into `calls`; the getters and questions answer the public fields.
#include "input/HotkeyTarget.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace talvex::test {

class RecordingTarget : public HotkeyTarget {
public:
    // The line is recorded before the hook runs, so a callback in onJogStart already finds its
    // JogStart in `calls`, and calls it makes itself are logged after it. An empty hook is
    // skipped, because calling an empty std::function throws.
    void Hotkey_JogStart(int axis, int direction, int speedIndex, int axis2, int direction2) override
    {
        Record("JogStart " + Ints({axis, direction, speedIndex, axis2, direction2}));
        if (onJogStart)
            onJogStart();
    }
    void Hotkey_JogStop() override { Record("JogStop"); }
    bool HandwheelMode(bool on) override
    {
        // A bool goes through Ints as an integer: on gives "HandwheelMode 1", off gives
        // "HandwheelMode 0".
        Record("HandwheelMode " + Ints({on}));
        return handwheelModeAnswer;
    }
    void EndHandwheelMode() override { Record("EndHandwheelMode"); }
    bool CheckHoming(bool ask) override
    {
        Record("CheckHoming " + Ints({ask}));
        return homingAnswer;
    }
    bool IsJoggingEnabled() override { return joggingEnabled; }
    void IncJogSpeed() override { Record("IncJogSpeed"); }
    void DecJogSpeed() override { Record("DecJogSpeed"); }
    void SelectJogSpeed(int index) override { Record("SelectJogSpeed " + Ints({index})); }
    void SelectJogSpeedByIndex(int index) override { Record("SelectJogSpeedByIndex " + Ints({index})); }
    void SelectJogStep(int index) override { Record("SelectJogStep " + Ints({index})); }
    bool GetHandwheelJogParams(double& step, double& speed, int axis, int preset) override
    {
        Record("GetHandwheelJogParams " + Ints({axis, preset}));
        // Preset 0 gives step 0.1 and speed 50; every other value, -1 included, gives 0.01 and 5.
        step = preset == 0 ? 0.1 : 0.01;
        speed = preset == 0 ? 50.0 : 5.0;
        return true;
    }
    void OnStartButton() override { Record("OnStartButton"); }
    void OnStopButton() override { Record("OnStopButton"); }
    void OnAbortOrFeedHold() override { Record("OnAbortOrFeedHold"); }
    void OnFeedResume() override { Record("OnFeedResume"); }
    void ToggleMFunction(int function) override { Record("ToggleMFunction " + Ints({function})); }
    void ToggleProgramScreen() override { Record("ToggleProgramScreen"); }
    void RewindFromHotkey() override { Record("RewindFromHotkey"); }
    void OpenMdi() override { Record("OpenMdi"); }
    void UnlockDoor() override { Record("UnlockDoor"); }
    bool StartHoming(int axis) override
    {
        Record("StartHoming " + Ints({axis}));
        return true;
    }
    void MoveToZero(int axis) override { Record("MoveToZero " + Ints({axis})); }
    void OnZeroPos() override { Record("OnZeroPos"); }
    void OnParkPos() override { Record("OnParkPos"); }
    void OnMoveToCamera(int towards) override { Record("OnMoveToCamera " + Ints({towards})); }
    void OnSetOffsetToCamera() override { Record("OnSetOffsetToCamera"); }
    void InvokeUserMacro(int number) override { Record("InvokeUserMacro " + Ints({number})); }
    std::string GetUserMacroDescription(int index) override
    {
        // Unlike operator[], find adds no entry for an unknown index, which then yields an empty
        // string.
        const auto it = macroDescriptions.find(index);
        return it == macroDescriptions.end() ? std::string() : it->second;
    }
    void ToggleThc() override { Record("ToggleThc"); }
    void SetThcEnabled(bool on) override { Record("SetThcEnabled " + Ints({on})); }
    void IncFeedOverride() override { Record("IncFeedOverride"); }
    void DecFeedOverride() override { Record("DecFeedOverride"); }
    void IncSpindleOverride() override { Record("IncSpindleOverride"); }
    void DecSpindleOverride() override { Record("DecSpindleOverride"); }
    void IncPlasmaOverride() override { Record("IncPlasmaOverride"); }
    void DecPlasmaOverride() override { Record("DecPlasmaOverride"); }
    void SetFeedOverride(double percent) override
    {
        // The log keeps the whole part only, the field the exact value: 104.7 is logged as 104,
        // and GetFeedOverride then returns 104.7. The cast is also needed because a double may not
        // narrow to int inside braces.
        Record("SetFeedOverride " + Ints({static_cast<int>(percent)}));
        feedOverride = percent;
    }
    void SetSpindleOverride(double percent) override
    {
        Record("SetSpindleOverride " + Ints({static_cast<int>(percent)}));
        spindleOverride = percent;
    }
    double GetFeedOverride() override { return feedOverride; }
    double GetSpindleOverride() override { return spindleOverride; }
    double GetFeedForDisplay() override { return feedForDisplay; }
    double GetSpindleSpeedForDisplay() override { return spindleForDisplay; }
    void ResetAxis(int axis) override { Record("ResetAxis " + Ints({axis})); }
    void SetCoordMode(int mode) override { Record("SetCoordMode " + Ints({mode})); }
    void GetWorkPosition(AxisVector& position) override { position = workPosition; }

    // The calls that begin with prefix.
    std::vector<std::string> With(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        // With start 0, rfind can match only at the beginning of the line. A prefix can take in
        // more than one method: "SelectJogSpeed" also finds the SelectJogSpeedByIndex lines.
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(lines),
                     [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        return lines;
    }
    // Compares whole lines, arguments included: "JogStop" is counted, but "JogStart" without its
    // five numbers is not.
    int Count(const std::string& line) const { return static_cast<int>(std::count(calls.begin(), calls.end(), line)); }

    std::vector<std::string> calls;
    std::function<void()> onJogStart;
    bool handwheelModeAnswer = true;
    bool homingAnswer = true;
    bool joggingEnabled = true;
    // The Inc and Dec methods leave these two as they are; only the setters and the test change
    // them.
    double feedOverride = 100.0, spindleOverride = 100.0;
    double feedForDisplay = 0.0, spindleForDisplay = 0.0;
    std::map<int, std::string> macroDescriptions;
    AxisVector workPosition;

private:
    static std::string Ints(std::initializer_list<int> values)
    {
        std::string text;
        for (int v : values)
            text += (text.empty() ? "" : " ") + std::to_string(v);
        return text;
    }
    void Record(std::string line) { calls.push_back(std::move(line)); }
};

} // namespace talvex::test
