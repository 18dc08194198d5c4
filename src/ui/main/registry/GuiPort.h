#pragma once
// What the control registry does to widgets and to the main window, kept behind two small
// interfaces so that its rules run without a display: GuiWidgetPort writes widgets (the real
// one, WxGuiPort, drives the toolkit; tests record), GuiCommands is the main window's side of
// the routed button and slider events. Widgets are passed as opaque window pointers that only
// the port dereferences. GUI thread only.
#include <string>
#include <wx/bitmap.h>
#include <wx/colour.h>

class wxCommandEvent;
class wxMenuItem;
class wxWindow;

namespace talvex {

// A picture button's two faces, taken when it is registered.
struct ButtonPictures {
    wxBitmap pressed;
    wxBitmap normal;
};

class GuiWidgetPort {
public:
    virtual ~GuiWidgetPort() = default;

    // --- registration ------------------------------------------------------------------------
    // Is the window of the class a display-widget kind demands (0 text field, 1 window,
    // 2 slider, 3 static bitmap)?
    virtual bool IsWidgetOfKind(wxWindow* window, int kind) const = 0;
    virtual int WindowId(wxWindow* window) const = 0;
    virtual bool IsEnabled(wxWindow* window) const = 0;
    virtual ButtonPictures TakePictures(wxWindow* button) = 0;
    virtual wxColour BackgroundColour(wxWindow* window) const = 0;

    // --- any window --------------------------------------------------------------------------
    virtual void Enable(wxWindow* window, bool enable) = 0;
    virtual void Show(wxWindow* window, bool show) = 0;
    virtual void SetLabel(wxWindow* window, const std::string& text) = 0;
    virtual void SetToolTip(wxWindow* window, const std::string& text) = 0;
    virtual void SetBackground(wxWindow* window, const wxColour& colour) = 0;

    // --- by kind -----------------------------------------------------------------------------
    virtual void ShowButtonPicture(wxWindow* button, const ButtonPictures& pictures, bool pressed) = 0;
    // A toggle button or a check box.
    virtual void SetToggleValue(wxWindow* control, bool on) = 0;
    virtual void SwitchLed(wxWindow* led, bool on) = 0;
    virtual bool IsLedOn(wxWindow* led) const = 0;
    virtual void SetSliderValue(wxWindow* slider, int value) = 0;
    virtual int SliderValue(wxWindow* slider) const = 0;
    virtual void SetText(wxWindow* textField, const std::string& text) = 0;
    // `index` names the status picture shown (tests compare it; the toolkit shows the bitmap).
    virtual void SetPicture(wxWindow* staticBitmap, const wxBitmap& bitmap, int index) = 0;

    // --- the main window ---------------------------------------------------------------------
    // A picture of the resources' images folder; an invalid bitmap when it cannot be read.
    virtual wxBitmap LoadImage(const std::string& name) = 0;
    virtual void EnableMenuItem(wxMenuItem* item, bool enable) = 0;
    // Repaints a panel at once after its colours changed, and lets the main window's children
    // take the new colours.
    virtual void RepaintColours(wxWindow* panel) = 0;
};

// The main window's commands that the registry's event dispatch reaches.
class GuiCommands {
public:
    virtual ~GuiCommands() = default;
    virtual void IncFeedOverride() = 0;
    virtual void DecFeedOverride() = 0;
    virtual void IncSpindleOverride() = 0;
    virtual void DecSpindleOverride() = 0;
    virtual void SetFeedOverride(double percent) = 0;
    virtual void SetSpindleOverride(double percent) = 0;
    virtual void IncJogSpeed() = 0;
    virtual void DecJogSpeed() = 0;
    // The event's integer is the offset index 0..6 (G53..G59).
    virtual void OnCoordChoice(wxCommandEvent& event) = 0;
    virtual void SetPlasmaOverride(double percent) = 0;
    virtual void DecPlasmaOverride() = 0;
    virtual void IncPlasmaOverride() = 0;
    virtual void EnterMaintenanceMode(bool on) = 0;
    // On-screen function button 1..3 was pressed: runs the action assigned to it.
    virtual void DispatchFunctionButton(int button, bool pressed) = 0;
};

} // namespace talvex
