#pragma once
// The handwheel module's panel: picks one of up to six handwheel axes and one of two jog
// presets, starts and ends handwheel jogging, sets the feed or spindle override by the wheel
// and the potentiometers, confirms a program start with the enable key, and fills the display
// and LEDs. Its keys are hotkey actions; its wheel, potentiometers, selector, LEDs and display
// go through the active back end. GUI thread only; at most one per process, kept by Hotkeys.
#include <array>
#include <functional>
#include <string>

namespace talvex {

class BackEnd;
class HotkeyTarget;
class RaskModule;

class HandWheel {
public:
    static constexpr int kSlots = 6;
    static constexpr int kDisplayChars = 48;
    // Back end handwheel counter indexes.
    static constexpr int kWheelCounter = 0;
    static constexpr int kFeedPot = 3;
    static constexpr int kSpindlePot = 4;
    static constexpr int kSpeedSelector = 5;
    // LED output signals.
    static constexpr int kStartLed = 60;
    static constexpr int kFirstAxisLed = 61;
    static constexpr int kPresetLed = 67;
    static constexpr int kFeedLed = 68;
    static constexpr int kSpindleLed = 69;
    static constexpr int kEnableLed = 74;

    // States.
    enum : int {
        kIdle = 0,
        kAxisMode = 1,
        kConfirm = 2,
        kFeedMode = 4,
        kSpindleMode = 5,
        kConfirmInFeed = 6,
        kConfirmInSpindle = 7,
    };

    struct Slot {
        int axis = -1; // logical axis; -1 empty
        char letter = ' ';
        std::string unit = "  "; // two characters wide
    };

    // The slots come from the axes in use that are marked as handwheel axes, in axis order.
    HandWheel(HotkeyTarget* frame, RaskModule* module);
    virtual ~HandWheel();
    HandWheel(const HandWheel&) = delete;
    HandWheel& operator=(const HandWheel&) = delete;

    // Every 40 ms after the hotkey input poll.
    void Update();
    // With keepOverrideMode the feed and spindle modes stay; otherwise the LEDs of the state go
    // off, the state becomes idle and the next Update sends the display again. A handwheel jog
    // goes on.
    void Reset(bool keepOverrideMode);
    void Enable(bool on);
    // After a program start with "WheelFovrOnStart": the feed key, unless in feed mode.
    void FeedOverrideOnStart();
    void OnClose();

    // Keys, on the press; EnableButton also on the release.
    void AxisButton();
    void SpeedButton();
    void ZeroButton();
    void FeedButton();
    void SpindleButton();
    void StartButton();
    void EnableButton(bool pressed);
    void DoorButton();
    void CoolantButton();
    void OriginButton();
    void ParkButton();
    void MeasureButton();
    void HomeButton();
    void PanicButton();

    int State() const { return state_; }
    int SelectedSlot() const { return selectedSlot_; }
    const Slot& SlotAt(int slot) const { return slots_[slot]; }
    bool IsJogging() const { return jogging_; }
    bool PresetToggle() const { return presetToggle_; }
    const std::string& LastDisplayText() const { return lastText_; }

private:
    BackEnd* Back() const;
    bool EnableAlways() const;
    bool Running() const;
    bool HasAxes() const { return slots_[0].axis >= 0; }
    int SelectedAxis() const { return slots_[selectedSlot_].axis; }
    void Led(int signal, bool on);
    void StateLedsOff();
    void EnterAxisMode();
    void NextSlot();
    // False after resetting the panel when homing is refused.
    bool HomingAgrees();
    void StartJog();
    void LeaveJog();
    void CaptureWheel();
    int TakeWheelDetents();
    void ReadPanelInputs();
    // Feed (true) or spindle override plus the wheel's detents.
    void OverrideByWheel(bool feed);
    // Axis key (next slot) or speed key (other preset) in axis mode; otherwise both enter it.
    void AxisModeKey(bool speedKey);
    // With the enable key always required: held, and a handwheel jog ends first; otherwise no
    // handwheel jog may run.
    bool MayActEndingJog();
    void FeedKey();
    // Feed or spindle override mode on or off, or the confirmation in it.
    void OverrideKey(int mode, int confirmInMode, int led);
    // A key that runs its action with the enable key held, or stops the machine without it.
    void GuardedByEnable(const std::function<void(HotkeyTarget&)>& action);
    std::string AxisDisplay();
    std::string OverrideDisplay();

    HotkeyTarget* frame_;
    RaskModule* module_;
    int state_ = kIdle;
    int selectedSlot_ = 0;
    std::array<Slot, kSlots> slots_{};
    int wheelReference_ = 0;
    int blink_ = 0;
    int lastFeedReading_ = 500;
    int lastSpindleReading_ = 500;
    int lastSelector_ = 0;
    int lastFeedPercent_ = 100;
    int lastSpindlePercent_ = 100;
    bool presetToggle_ = false; // true: jog preset 0
    bool jogging_ = false;
    bool lastRunning_ = false;
    bool enabled_ = true;
    bool enableHeld_ = false;
    bool potsReadOnce_ = false;
    double jogSpeed_ = 0.0;
    double jogStep_ = 0.0;
    std::string lastText_;
};

} // namespace talvex
