#pragma once
// The "Jogspeed" page of the configuration dialog as values: the jog speed and step lists of the
// working axis parameters, the hotkey positions and handwheel selections that point into them,
// the texts every list and choice shows, and the handwheel boxes and sliders read back. A stored
// position names an entry: inserting or removing an entry moves the positions with it. Without
// the toolkit.
#include "machine/AxisParameters.h"

#include <array>
#include <string>
#include <vector>

namespace talvex {

inline constexpr int kJogSlots = 5;
using JogList = std::array<double, kJogSlots>;

// The entries of a list: the slots above 0.
int JogCount(const JogList& list);
// Puts `value` into the ascending list, the later slots one place up (slot 4's value dropped);
// the slot it took, or -1 when the list holds it already.
int InsertJogEntry(JogList& list, double value);
// Moves the slots after `slot` one place down and empties slot 4.
void RemoveJogEntry(JogList& list, int slot);

// A position clamped into a list of `count` entries as a choice selects it: the last entry
// beyond it, 0 below it (also for an empty list).
int ClampChoice(int position, int count);

// A handwheel box read back: with a preset selected (`selection` >= 0) its position and the
// value kept; typed text, cut at the first character that is not part of a number, gives
// position -1 and its value, or 1 when it does not read as a number above 0.
void ReadComboValue(int selection, const std::string& text, WheelSetting& setting);

// The sliders: "Reduce Acceleration" in 5 % per position (1..20), "Smoothing filter" in 10 ms
// (0..25).
int AccelSliderPosition(double accFactor);
int FilterSliderPosition(int filterTime);
std::string AccelSliderLabel(int position);
std::string FilterSliderLabel(int position);

class JogSettings {
public:
    enum Hotkey : int { kFastLin, kSlowLin, kFastRot, kSlowRot, kHotkeyCount };
    // The handwheel boxes in the page's order: linear fast speed, its step, linear slow speed,
    // its step, then the rotary ones.
    static constexpr int kWheelBoxes = 8;
    static bool IsSpeedBox(int box) { return box % 2 == 0; }
    static bool IsRotaryBox(int box) { return box >= 4; }
    static bool IsRotaryHotkey(int hotkey) { return hotkey >= kFastRot; }

    explicit JogSettings(AxisParameters& axes) : axes_(axes) {}

    int SpeedCount() const { return JogCount(axes_.JogSpeed); }
    int StepCount() const { return JogCount(axes_.JogStep); }
    bool CanAddSpeed() const { return SpeedCount() < kJogSlots; }
    bool CanAddStep() const { return StepCount() < kJogSlots; }

    // A value typed into the entry dialog; true when it went into the list. Text that is no
    // number above 0, a value listed already and a full list insert nothing.
    bool AddSpeed(const std::string& text);
    bool AddStep(const std::string& text);
    // The list row; false for no row, "rapid" and "continous".
    bool DeleteSpeed(int row);
    bool DeleteStep(int row);
    // "include rapid", then the hotkey order.
    void SetRapid(bool on);

    // Texts of the speed and step list boxes.
    std::vector<std::string> SpeedListTexts() const;
    std::vector<std::string> StepListTexts() const;
    // Entries of a speed choice or handwheel speed box, and of a handwheel step box.
    std::vector<std::string> SpeedChoiceTexts(bool rotary) const;
    std::vector<std::string> StepChoiceTexts(bool rotary) const;

    // The copy's values (the copy is not the model's own).
    int& HotkeyPosition(int hotkey) const;
    WheelSetting& Wheel(int box) const;
    // The entry a hotkey choice selects: its position clamped and written back.
    int SelectHotkey(int hotkey);
    // The entry a handwheel box selects, or -1 when it shows its typed value.
    int WheelEntry(int box) const;
    // The text a handwheel box without an entry shows.
    std::string WheelText(int box) const;

    // The operator chose `entry` in a hotkey choice: the partner of the pair follows so that
    // fast is not below slow.
    void PickHotkey(int hotkey, int entry);
    // Fast raised to slow where it is below, per pair.
    void EnforceOrder();

private:
    void ShiftSpeedPositions(int slot, int by);
    void ShiftStepPositions(int slot, int by);
    int SpeedChoiceCount() const { return SpeedCount() + (axes_.JogRapid ? 1 : 0); }

    AxisParameters& axes_;
};

} // namespace talvex
