/*
 * Keeps two flat lists of records, one for controls and one for display widgets, and turns a call
 * on a key into port calls on the records that carry it. A control's state and enabled flag live
 * in its record, so queries are answered from there and not from the window. Events run the other
 * way: the window id is looked up to a key, and the key selects a GuiCommands call. The displays
 * also write the frame parts handed over by SetFrameParts. LoadStatusIcons has to run before a
 * status picture is set, because the icon slots start as empty bitmaps.
 */
#include "ui/main/registry/GUI_Handler.h"

#include "core/NumberText.h"
#include "core/Translate.h"
#include "core/users/UserManagement.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"

#include <algorithm>
#include <cmath>
#include <wx/event.h>

namespace talvex {

namespace {

// Not owned: SetGuiHandler stores it and the handler's destructor clears it, so callers of
// GetGuiHandler must be ready for null.
GUI_Handler* g_guiHandler = nullptr;

// The machine type whose spindle controls give way to the torch voltage controls.
constexpr int kPlasmaMachine = 5;

// Status icon slots and their files; slot 10 has none.
constexpr const char* kStatusIconFiles[GUI_Handler::kStatusIconCount] = {
    "OK_Status.png",     "Reset.png",      "disconn.png",  "Demo_Sign.png",
    "Door_Sign.png",     "Alarm_Sign.png", "SafetyCircuit.png", "Maint_Sign.png",
    "Handwheel.png",     "empty32.png",    nullptr,        "attention.png"};
// Slots of kStatusIconFiles used by name. The soft limit picture is the empty one (9) while the
// value is non-zero and the attention sign (11) at zero, so it stands out only when the limits are
// off.
constexpr int kIconNormal = 0, kIconAlarm = 5, kIconLimitsOn = 9, kIconLimitsOff = 11;

// The handwheel with a rotary switch (USB or wireless).
constexpr int kRotarySwitchHandwheel = 3;

} // namespace

GUI_Handler* GetGuiHandler()
{
    return g_guiHandler;
}

void SetGuiHandler(GUI_Handler* handler)
{
    g_guiHandler = handler;
}

GUI_Handler::GUI_Handler(GuiWidgetPort& port, GuiCommands* commands, UserManagement& users)
    : port_(port), commands_(commands), users_(users)
{
}

GUI_Handler::~GUI_Handler()
{
    // Cleared only while it still points here, so a handler published later in its place stays
    // reachable.
    if (g_guiHandler == this)
        g_guiHandler = nullptr;
}

// --- registration ------------------------------------------------------------------------------

bool GUI_Handler::RegisterControl(int kind, int key, wxWindow* window, wxWindow* led)
{
    if (!window)
        return false;
    ControlRecord record;
    record.kind = kind;
    record.key = key;
    record.windowId = port_.WindowId(window);
    if (kind == kBitmapButton)
        record.pictures = port_.TakePictures(window);
    // The enabled flag starts from the window itself, while the state starts as false. Neither LED
    // nor toggle is written until the first SetControlState.
    record.enabled = port_.IsEnabled(window);
    record.hasLed = led != nullptr;
    record.window = window;
    record.led = led;
    controls_.push_back(std::move(record));
    return true;
}

bool GUI_Handler::RegisterWidget(int kind, int key, wxWindow* widget)
{
    // The null and range tests come first, so the port is asked only about a real widget and a
    // kind from 0 to 3.
    if (!widget || kind < kTextWidget || kind > kBitmapWidget || !port_.IsWidgetOfKind(widget, kind))
        return false;
    WidgetRecord record;
    record.kind = kind;
    record.key = key;
    record.windowId = port_.WindowId(widget);
    record.window = widget;
    // This is the colour that ends a feed hold, so the slider has to be registered before anything
    // paints it red; otherwise red would be kept as its normal colour.
    if (kind == kSliderWidget)
        record.normalColour = port_.BackgroundColour(widget);
    widgets_.push_back(std::move(record));
    return true;
}

int GUI_Handler::ControlCount(int key) const
{
    int n = 0;
    for (const ControlRecord& c : controls_)
        n += c.key == key;
    return n;
}

int GUI_Handler::WidgetCount(int key) const
{
    int n = 0;
    for (const WidgetRecord& w : widgets_)
        n += w.key == key;
    return n;
}

// --- controls ----------------------------------------------------------------------------------

int GUI_Handler::RightOfKey(int key)
{
    // A result of 0 means that no right is asked. KeyStop and KeyZeroAll, for example, reach the
    // default branch, so EnableControl grants them to whoever is logged in.
    switch (key) {
    case KeyStart:
    case KeyRunFrom: return Rights::ActionExecuteProg;
    case KeyEdit: return Rights::MenuFileOpenNC;
    case KeySpindleCW: return Rights::ActionOutputsSpindleCW;
    case KeySpindleCCW: return Rights::ActionOutputsSpindleCCW;
    case KeyMist: return Rights::ActionOutputsMist;
    case KeyFlood: return Rights::ActionOutputsFlood;
    case KeyLengthComp: return Rights::SpecialChangeOffsets;
    case KeyLoad: return Rights::OpenNCFiles;
    case KeyToolChange: return Rights::SpecialManualToolChange;
    case KeyFeedPlus:
    case KeyFeedMinus:
    case KeyFeedReset: return Rights::ActionOverrideFeed;
    case KeySpindlePlus:
    case KeySpindleMinus:
    case KeySpindleReset: return Rights::ActionOverrideSpindle;
    case KeyJogSpeedPlus:
    case KeyJogSpeedMinus: return Rights::ActionOverrideJogSpeed;
    case 31: return Rights::ScreenDiagnose;
    case 32: return Rights::ScreenSetup;
    case 33: return Rights::ScreenCustom;
    case 35: return Rights::MenuFileOpenJob;
    case 36: return Rights::MenuConfigCamera;
    case KeyHomeAll: return Rights::ActionHoming;
    default:
        if (key >= KeyG53 && key <= KeyG59)
            return Rights::SpecialChangeOffsets;
        return 0;
    }
}

void GUI_Handler::EnableControl(int key, bool request)
{
    const int right = RightOfKey(key);
    // The right is asked once for all copies of the key, and not at all when it is 0. Only the
    // combined result is stored, not the request, so after a change of user the key must be
    // requested again.
    const bool enable = request && (right == 0 || users_.CheckRight(right, true));
    for (ControlRecord& c : controls_) {
        if (c.key != key)
            continue;
        c.enabled = enable;
        port_.Enable(c.window, enable);
    }
}

bool GUI_Handler::IsControlEnabled(int key) const
{
    // The first record answers for all copies. They can differ only until the first EnableControl,
    // when each still has the flag its own window had at registration.
    for (const ControlRecord& c : controls_)
        if (c.key == key)
            return c.enabled;
    return false;
}

void GUI_Handler::SetControlState(int key, bool on)
{
    for (ControlRecord& c : controls_) {
        if (c.key != key)
            continue;
        // Stored for every kind, so even a plain control without an LED has a state that
        // GetControlState can return.
        c.state = on;
        if (c.hasLed)
            port_.SwitchLed(c.led, on);
        if (c.kind == kToggleControl)
            port_.SetToggleValue(c.window, on);
        else if (c.kind == kBitmapButton)
            port_.ShowButtonPicture(c.window, c.pictures, on);
    }
}

bool GUI_Handler::GetControlState(int key) const
{
    for (const ControlRecord& c : controls_)
        if (c.key == key)
            return c.state;
    return false;
}

bool GUI_Handler::ToggleControl(int key)
{
    // Reads the first copy and writes all of them, so copies cannot drift apart. A key without a
    // control gives false.
    SetControlState(key, !GetControlState(key));
    return GetControlState(key);
}

void GUI_Handler::ShowControl(int key, bool show, const std::string& text)
{
    for (ControlRecord& c : controls_) {
        if (c.key != key)
            continue;
        if (c.hasLed)
            port_.Show(c.led, show);
        // A plain control takes the text as label and tooltip, a picture button as tooltip only,
        // and a toggle ignores it.
        if (!text.empty()) {
            if (c.kind == kPlainControl)
                port_.SetLabel(c.window, text);
            if (c.kind == kPlainControl || c.kind == kBitmapButton)
                port_.SetToolTip(c.window, text);
        }
        port_.Show(c.window, show);
    }
}

void GUI_Handler::SetControlToolTip(int key, const std::string& text)
{
    for (ControlRecord& c : controls_)
        if (c.key == key)
            port_.SetToolTip(c.window, text);
    for (WidgetRecord& w : widgets_)
        if (w.key == key && (w.kind == kTextWidget || w.kind == kBitmapWidget))
            port_.SetToolTip(w.window, text);
}

void GUI_Handler::SelectOneOfGroup(int index)
{
    // All seven are released before one is pressed, so an index outside 0..6 leaves none pressed.
    // Index 3 presses 23 + 3 = 26, KeyG56.
    for (int key = KeyG53; key <= KeyG59; ++key)
        SetControlState(key, false);
    if (index >= 0 && index <= KeyG59 - KeyG53)
        SetControlState(KeyG53 + index, true);
}

int GUI_Handler::ControlKeyOfEvent(const wxEvent& event) const
{
    // Keys start at 1, which leaves 0 free for "no control". KeyOfEvent depends on this: it
    // searches the widgets only after a 0.
    for (const ControlRecord& c : controls_)
        if (c.windowId == event.GetId())
            return c.key;
    return 0;
}

int GUI_Handler::KeyOfEvent(const wxEvent& event) const
{
    if (const int key = ControlKeyOfEvent(event))
        return key;
    for (const WidgetRecord& w : widgets_)
        if (w.windowId == event.GetId())
            return w.key;
    return 0;
}

void GUI_Handler::SetEventIdOfControl(wxEvent& event, int key) const
{
    // The reverse lookup: the event takes the id of the first control under the key, so
    // ControlKeyOfEvent can lead back to that key. Without such a control the event keeps its id.
    for (const ControlRecord& c : controls_) {
        if (c.key == key) {
            event.SetId(c.windowId);
            return;
        }
    }
}

// --- widgets -----------------------------------------------------------------------------------

int GUI_Handler::NextWidget(int key, int after) const
{
    // The search starts one past `after`, so passing each result back in visits all copies until
    // -1 ends the walk. The max keeps the index valid for values below -1.
    for (int i = std::max(after + 1, 0); i < static_cast<int>(widgets_.size()); ++i)
        if (widgets_[i].key == key)
            return i;
    return -1;
}

void GUI_Handler::ShowWidget(int key, bool show)
{
    for (WidgetRecord& w : widgets_)
        if (w.key == key)
            port_.Show(w.window, show);
}

void GUI_Handler::SetWidgetText(int key, const std::string& text)
{
    for (WidgetRecord& w : widgets_)
        if (w.key == key && w.kind == kTextWidget)
            port_.SetText(w.window, text);
}

// --- events and modes --------------------------------------------------------------------------

void GUI_Handler::OnControlEvent(wxCommandEvent& event)
{
    const int key = KeyOfEvent(event);
    if (!commands_)
        return;
    GuiCommands& c = *commands_;
    // A slider can share its key with text fields, so the records are walked until one of slider
    // kind is found. The position comes from the widget and not from the event; without a slider
    // it is 0.
    auto sliderPosition = [this](int sliderKey) {
        for (int i = NextWidget(sliderKey, -1); i >= 0; i = NextWidget(sliderKey, i))
            if (widgets_[i].kind == kSliderWidget)
                return port_.SliderValue(widgets_[i].window);
        return 0;
    };
    switch (key) {
    case KeyFeedPlus: c.IncFeedOverride(); break;
    case KeyFeedMinus: c.DecFeedOverride(); break;
    case KeySpindlePlus: c.IncSpindleOverride(); break;
    case KeySpindleMinus: c.DecSpindleOverride(); break;
    case KeyFeedReset: c.SetFeedOverride(100); break;
    case KeySpindleReset: c.SetSpindleOverride(100); break;
    case KeyJogSpeedPlus: c.IncJogSpeed(); break;
    case KeyJogSpeedMinus: c.DecJogSpeed(); break;
    case KeyVoltageReset: c.SetPlasmaOverride(100); break;
    case KeyVoltageMinus: c.DecPlasmaOverride(); break;
    case KeyVoltagePlus: c.IncPlasmaOverride(); break;
    // The button and its LED flip first, and the command receives the new state: a click on a
    // released button passes true.
    case KeyMaintenance: c.EnterMaintenanceMode(ToggleControl(KeyMaintenance)); break;
    case KeyF1:
    case KeyF2:
    // Keys 48..50 become buttons 1..3; KeyF3 gives 50 - 48 + 1 = 3.
    case KeyF3: c.DispatchFunctionButton(key - KeyF1 + 1, true); break;
    case KeyFeedSlider: c.SetFeedOverride(sliderPosition(KeyFeedSlider)); break;
    case KeySpindleSlider: c.SetSpindleOverride(sliderPosition(KeySpindleSlider)); break;
    case KeyVoltageSlider: c.SetPlasmaOverride(sliderPosition(KeyVoltageSlider)); break;
    default:
        // An offset button is passed on as a choice event holding its index: KeyG55 sends 25 - 23
        // = 2. Key 0, from a window that is not registered, also lands in this branch and does
        // nothing.
        if (key >= KeyG53 && key <= KeyG59) {
            wxCommandEvent choice(wxEVT_CHOICE);
            choice.SetInt(key - KeyG53);
            c.OnCoordChoice(choice);
        }
        break;
    }
}

void GUI_Handler::UpdateOperatingMode(int indicator, bool enable)
{
    // All three are switched off first, so at most one is enabled on return, and an indicator
    // outside 1..4 leaves them all off.
    EnableControl(KeyStart, false);
    EnableControl(KeyRunFrom, false);
    EnableControl(KeyStop, false);
    // Without a back end nothing can run.
    BackEnd* backEnd = ActiveBackEnd();
    if (!backEnd || backEnd->GetState() > 0)
        enable = false;
    // The request can still be refused in EnableControl: Start and run-from need the right to
    // execute programs, while Stop has none to ask for.
    switch (indicator) {
    case 1:
    case 4: EnableControl(KeyStart, enable); break;
    case 2: EnableControl(KeyStop, enable); break;
    case 3: EnableControl(KeyRunFrom, enable); break;
    default: break;
    }
}

int GUI_Handler::GetGuiMode() const
{
    // Only the answer changes, not the stored mode. A stored 3 reads as 1 for an administrator and
    // as 3 again once an ordinary user is logged in; 0 stays 0 for everybody.
    if (guiMode_ != 0 && users_.GetCurrentUserLevel() <= kLevelAdministrator)
        return 1;
    return guiMode_;
}

// --- status and displays -----------------------------------------------------------------------

void GUI_Handler::LoadStatusIcons()
{
    if (frame_.camerasItem)
        port_.EnableMenuItem(frame_.camerasItem, true);
    // A slot without a file still gets an empty bitmap, so the indexes stay in step with the
    // table.
    for (int i = 0; i < kStatusIconCount; ++i)
        icons_[i] = kStatusIconFiles[i] ? port_.LoadImage(kStatusIconFiles[i]) : wxBitmap();
}

void GUI_Handler::UpdateStatusText(int state)
{
    int icon = kIconNormal;
    std::string tip;
    // State codes are not icon slots: state 3 shows slot 5 and state 5 shows slot 4. A new state
    // needs both an icon and a tip here.
    switch (state) {
    case -1:
        icon = 3;
        tip = Translate("Software runs in demo mode\n(no hardware connected)");
        break;
    case 0: break;
    case 1:
        icon = 1;
        tip = Translate("Emergency Stop active\nplease release button at the machine");
        break;
    case 2:
        icon = 2;
        tip = Translate("Hardware disconnected\nuse Configuration -> Hardware or double click to reconnect");
        break;
    case 3:
        icon = kIconAlarm;
        tip = Translate("Alarm input triggered\nsee diagnosis page for details");
        break;
    case 4:
        icon = 6;
        tip = Translate("Safety circuit problem\nplease check hardware and wiring");
        break;
    case 5:
        icon = 4;
        tip = Translate("Door is open\nplease close before continuing");
        break;
    case 6:
        icon = 7;
        tip = Translate("Attention! Maintenance mode\nLimited operation while door is open");
        break;
    case 7:
        icon = 8;
        // The setting is read on each call, so a changed handwheel source shows in the tip at the
        // next update.
        tip = GetMachineSettings().HandwheelSource == kRotarySwitchHandwheel
                  ? Translate("Handwheel jogging mode is enabled. Set the rotary\nswitch to 'off' to return to "
                              "normal mode.")
                  : Translate("Handwheel jogging mode is enabled. Release the\npushbutton to return to normal "
                              "mode.");
        break;
    default:
        // Code 8 (the machine refuses to move) and codes this program does not know must not
        // read as "OK".
        icon = kIconAlarm;
        tip = FormatTranslated("Machine not ready (status %d)", state);
        break;
    }
    for (WidgetRecord& w : widgets_) {
        if (w.key != KeyStatusIcon || w.kind != kBitmapWidget)
            continue;
        port_.Show(w.window, true);
        port_.SetPicture(w.window, icons_[icon], icon);
        port_.SetToolTip(w.window, tip);
    }
}

void GUI_Handler::SetWidgetValue(int key, double value)
{
    auto showOnFieldsAndSliders = [this, key, value]() {
        // Text fields get the value with decimals, but a slider takes whole numbers only and the
        // fraction is cut off: 100.5 puts it at 100.
        const std::string text = FormatFixed(value, 3, false);
        for (WidgetRecord& w : widgets_) {
            if (w.key != key)
                continue;
            if (w.kind == kTextWidget)
                port_.SetText(w.window, text);
            else if (w.kind == kSliderWidget)
                port_.SetSliderValue(w.window, static_cast<int>(std::trunc(value)));
        }
    };
    switch (key) {
    case KeyFeedSlider: {
        // The first record under the key holds the previous value and the normal colour for the
        // whole group. Only slider records get that colour at registration, so the order of
        // registration matters here.
        const int first = NextWidget(KeyFeedSlider, -1);
        if (first < 0)
            return;
        if (frame_.feedGroup)
            port_.SetLabel(frame_.feedGroup, FormatTranslated("Feed %0.0f", value) + "%");
        WidgetRecord& feed = widgets_[first];
        const bool holdNow = value == 0;
        // True for every zero and for the first non-zero value after one. The values 0, 0, 50, 60
        // paint red, red, normal, and then nothing. As lastValue starts at 0, the first value
        // after registration paints too.
        if ((feed.lastValue == 0 && !holdNow) || holdNow) {
            // Feed hold paints the whole feed group red; the first non-zero value restores it.
            const wxColour colour = holdNow ? wxColour(255, 0, 0) : feed.normalColour;
            if (frame_.feedPanel)
                port_.SetBackground(frame_.feedPanel, colour);
            for (const int button : {KeyFeedMinus, KeyFeedPlus, KeyFeedReset})
                for (ControlRecord& c : controls_)
                    if (c.key == button)
                        port_.SetBackground(c.window, colour);
            port_.SetBackground(feed.window, colour);
            port_.RepaintColours(frame_.feedPanel);
        }
        // Must follow the comparison above. Stored earlier, the step from 0 to a non-zero value
        // would go unseen and the group would stay red.
        feed.lastValue = value;
        showOnFieldsAndSliders();
        break;
    }
    case KeySpindleSlider:
        if (frame_.spindleGroup)
            port_.SetLabel(frame_.spindleGroup, FormatTranslated("Spindle %0.0f", value) + "%");
        showOnFieldsAndSliders();
        break;
    case KeyVoltageSlider:
        // The group is the voltage's on a plasma machine only; its steps are half percents.
        if (frame_.spindleGroup && GetMachineSettings().MachineType == kPlasmaMachine)
            port_.SetLabel(frame_.spindleGroup, FormatTranslated("Voltage %g", value) + "%");
        showOnFieldsAndSliders();
        break;
    case KeySoftLimitIcon: {
        const int icon = value != 0 ? kIconLimitsOn : kIconLimitsOff;
        for (WidgetRecord& w : widgets_)
            if (w.key == key && w.kind == kBitmapWidget)
                port_.SetPicture(w.window, icons_[icon], icon);
        break;
    }
    // UpdateStatusText and ShowJogSpeed write these two, so a plain number is ignored here.
    case KeyStatusIcon:
    case KeyJogSpeedText: break;
    default: {
        const bool on = value != 0;
        // An LED that already shows the wanted state is left alone, so repeating a value causes no
        // new switching.
        for (WidgetRecord& w : widgets_)
            if (w.key == key && w.kind == kWindowWidget && port_.IsLedOn(w.window) != on)
                port_.SwitchLed(w.window, on);
        break;
    }
    }
}

void GUI_Handler::ShowJogSpeed(double speed, bool rapid)
{
    const bool inch = GetMachineSettings().DisplayInch;
    // Per second to per minute: 20 mm/s becomes 1200 mm/min, or 1200 / 25.4 = 47.244 inch/min.
    double value = speed * 60;
    const char* unit = "mm/min";
    if (inch) {
        value /= 25.4;
        unit = "inch/min";
    }
    std::string text;
    // A rapid move hides the number at any speed. The limits below are tested on the raw speed in
    // mm/s: 0.423333 * 60 / 25.4 is about 1 inch/min and 0.166666 * 60 about 10 mm/min. So 0.1
    // mm/s reads "6.0 mm/min" or "0.2362 inch/min".
    if (rapid)
        text = Translate("Rapid move");
    else if (inch)
        // Below 1 inch/min and 10 mm/min one more digit.
        text = speed > 0.423333 ? FormatTranslated("%.3f %s", value, unit) : FormatTranslated("%.4f %s", value, unit);
    else
        text = speed > 0.166666 ? FormatTranslated("%.0f %s", value, unit) : FormatTranslated("%.1f %s", value, unit);
    SetWidgetText(KeyJogSpeedText, text);
    // The jog page's field is not registered, so the write by key does not reach it.
    if (frame_.jogPageSpeedField)
        port_.SetText(frame_.jogPageSpeedField, text);
}

void GUI_Handler::ApplyMachineType()
{
    const MachineSettings& settings = GetMachineSettings();
    // Spindle and voltage rows share one place in the window. Each slider and its three buttons
    // are shown by opposite conditions, so exactly one row is visible.
    const bool plasma = settings.MachineType == kPlasmaMachine;
    ShowControl(KeyThc, plasma, {});
    ShowControl(KeyPlasmaSpindle, plasma, {});
    ShowControl(KeyLengthComp, !plasma, {});
    ShowControl(KeySpindleCW, !plasma, {});
    ShowControl(KeySpindleCCW, settings.DisplayM4, {});
    ShowControl(KeyMist, settings.DisplayM7, {});
    ShowWidget(KeySpindleSlider, !plasma);
    for (const int key : {KeySpindleReset, KeySpindleMinus, KeySpindlePlus})
        ShowControl(key, !plasma, {});
    ShowWidget(KeyVoltageSlider, plasma);
    for (const int key : {KeyVoltageReset, KeyVoltageMinus, KeyVoltagePlus})
        ShowControl(key, plasma, {});
    // The spindle row's panel goes with its slider: left shown it stands as a blank band.
    if (frame_.spindlePanel)
        port_.Show(frame_.spindlePanel, !plasma);
    // The caption carries no number until the next SetWidgetValue for the row writes one, such as
    // "Voltage 100.5%".
    if (frame_.spindleGroup)
        port_.SetLabel(frame_.spindleGroup, plasma ? Translate("Voltage %:") : Translate("Spindle %:"));
}

} // namespace talvex
