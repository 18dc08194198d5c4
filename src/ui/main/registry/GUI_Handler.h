#pragma once
// The control registry of the main window: every button, LED, slider, read-out and status
// picture is registered once under a small integer key, and from then on the window speaks to
// keys. Several widgets may share a key (copies on the four pages); one call acts on all of
// them in registration order. Enabling a key also asks the current user's right for it,
// silently. It is the run controls of the program execution state, and it routes the click
// events of the override, jog-speed, offset, voltage, maintenance and function buttons and of
// the override sliders to the main window's commands. The widgets belong to the main window.
// GUI thread only.
#include "interp/PrgExecState.h"
#include "ui/main/registry/GuiPort.h"
#include "ui/main/registry/UserRights.h"

#include <array>
#include <string>
#include <vector>

class wxEvent;

namespace talvex {

class UserManagement;

// The main window's widgets that are not registered but that the displays write.
struct GuiFrameParts {
    wxWindow* feedGroup = nullptr;         // the feed override group's box: its caption
    wxWindow* feedPanel = nullptr;         // the panel behind the feed buttons and slider
    wxWindow* spindleGroup = nullptr;      // the spindle override group's box
    wxWindow* spindlePanel = nullptr;      // the panel behind the spindle buttons and slider
    wxWindow* jogPageSpeedField = nullptr; // the jog speed read-out of the jog page
    wxMenuItem* camerasItem = nullptr;     // "Cameras...", enabled for everybody
    MainMenuItems menu;                    // the items that follow a right
};

class GUI_Handler : public RunControls {
public:
    // --- control keys (1..51) ----------------------------------------------------------------
    static constexpr int KeyStart = 1, KeyStop = 2, KeyRunFrom = 4, KeyEdit = 5, KeyRewind = 6;
    static constexpr int KeySpindleCW = 7, KeySpindleCCW = 8, KeyMist = 9, KeyFlood = 10;
    static constexpr int KeyLengthComp = 11, KeyLoad = 12, KeyToolChange = 13;
    static constexpr int KeyFeedPlus = 14, KeyFeedMinus = 15, KeySpindlePlus = 16, KeySpindleMinus = 17;
    static constexpr int KeyFeedReset = 18, KeySpindleReset = 19, KeyJogSpeedPlus = 20, KeyJogSpeedMinus = 21;
    static constexpr int KeyZeroAll = 22;
    static constexpr int KeyG53 = 23, KeyG54 = 24, KeyG55 = 25, KeyG56 = 26, KeyG57 = 27, KeyG58 = 28,
                         KeyG59 = 29;
    static constexpr int KeyHomeAll = 40, KeyThc = 41, KeyAutoVolt = 42, KeyPlasmaSpindle = 43;
    static constexpr int KeyVoltageReset = 44, KeyVoltageMinus = 45, KeyVoltagePlus = 46;
    static constexpr int KeyMaintenance = 47, KeyF1 = 48, KeyF2 = 49, KeyF3 = 50, KeyCamera = 51;
    // --- widget keys (10001..10009) ----------------------------------------------------------
    static constexpr int KeyStatusIcon = 10001, KeyFeedSlider = 10002, KeySpindleSlider = 10003;
    static constexpr int KeyJogSpeedText = 10004, KeySoftLimitIcon = 10005, KeyVoltageSlider = 10006;
    static constexpr int KeyAlarm1Led = 10007, KeyAlarm2Led = 10008, KeyToolText = 10009;

    // Kinds of RegisterControl.
    static constexpr int kPlainControl = 0, kToggleControl = 1, kBitmapButton = 2;
    // Kinds of RegisterWidget.
    static constexpr int kTextWidget = 0, kWindowWidget = 1, kSliderWidget = 2, kBitmapWidget = 3;

    static constexpr int kStatusIconCount = 12;

    struct ControlRecord {
        int kind = 0;
        int key = 0;
        int windowId = 0;
        ButtonPictures pictures; // kind 2
        bool state = false;
        bool enabled = false;
        bool hasLed = false;
        wxWindow* window = nullptr;
        wxWindow* led = nullptr;
    };
    struct WidgetRecord {
        int kind = 0;
        int key = 0;
        int windowId = 0;
        wxWindow* window = nullptr;
        double lastValue = 0;
        wxColour normalColour; // sliders
    };

    // The port and the user management must outlive the registry; commands may be null
    // (routed events then do nothing).
    GUI_Handler(GuiWidgetPort& port, GuiCommands* commands, UserManagement& users);
    ~GUI_Handler() override;
    GUI_Handler(const GUI_Handler&) = delete;
    GUI_Handler& operator=(const GUI_Handler&) = delete;

    void SetFrameParts(const GuiFrameParts& parts) { frame_ = parts; }
    const GuiFrameParts& FrameParts() const { return frame_; }
    GuiWidgetPort& Port() const { return port_; }
    UserManagement& Users() const { return users_; }

    // --- registration (the frame constructor only) -------------------------------------------
    // Kind 0 plain labelled control, 1 toggle button (key 42: check box), 2 picture button,
    // whose pressed and normal pictures are taken now. The LED may be null.
    bool RegisterControl(int kind, int key, wxWindow* window, wxWindow* led = nullptr);
    // Kind 0 text field, 1 window (an LED), 2 slider, 3 static bitmap; false, and nothing
    // registered, for a null pointer or a widget of another class.
    bool RegisterWidget(int kind, int key, wxWindow* widget);
    const std::vector<ControlRecord>& Controls() const { return controls_; }
    const std::vector<WidgetRecord>& Widgets() const { return widgets_; }
    int ControlCount(int key) const;
    int WidgetCount(int key) const;

    // --- controls ----------------------------------------------------------------------------
    // Enabled when requested and the current user holds the key's right (asked silently).
    void EnableControl(int key, bool request);
    bool IsControlEnabled(int key) const;
    void SetControlState(int key, bool on);
    bool GetControlState(int key) const;
    bool ToggleControl(int key);
    // An empty text changes neither label nor tooltip.
    void ShowControl(int key, bool show, const std::string& text);
    void SetControlToolTip(int key, const std::string& text);
    // Presses the one offset button 23 + index (0..6), releasing the others.
    void SelectOneOfGroup(int index);
    int ControlKeyOfEvent(const wxEvent& event) const;
    int KeyOfEvent(const wxEvent& event) const;
    void SetEventIdOfControl(wxEvent& event, int key) const;
    // The right that enabling the key asks for; 0 when none.
    static int RightOfKey(int key);

    // --- widgets -----------------------------------------------------------------------------
    // Index of the next widget record with the key after `after` (-1: from the start); -1 when none.
    int NextWidget(int key, int after) const;
    void ShowWidget(int key, bool show);
    void SetWidgetText(int key, const std::string& text);
    void SetWidgetValue(int key, double value);

    // --- status and displays -----------------------------------------------------------------
    void LoadStatusIcons();
    const wxBitmap& StatusIcon(int index) const { return icons_[index]; }
    void UpdateStatusText(int state);
    // Speed in length units per second; a rapid jog shows the rapid text.
    void ShowJogSpeed(double speed, bool rapid);
    void ApplyMachineType();

    // --- events and modes --------------------------------------------------------------------
    void OnControlEvent(wxCommandEvent& event);
    void UpdateOperatingMode(int indicator, bool enable) override;
    void SetGuiMode(int mode) { guiMode_ = mode; }
    // Superusers and administrators see a special mode as 1.
    int GetGuiMode() const;

private:
    GuiWidgetPort& port_;
    GuiCommands* commands_;
    UserManagement& users_;
    GuiFrameParts frame_;
    int guiMode_ = 0;
    std::vector<ControlRecord> controls_;
    std::vector<WidgetRecord> widgets_;
    std::array<wxBitmap, kStatusIconCount> icons_;
};

// The main window's registry, published by the main window for the parts that reach it
// without a window at hand; null before the window exists and after it is gone.
GUI_Handler* GetGuiHandler();
void SetGuiHandler(GUI_Handler* handler);

} // namespace talvex
