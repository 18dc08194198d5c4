#pragma once
// The control registry's port onto the toolkit: picture buttons, toggle buttons and check
// boxes, LEDs, sliders, read-outs and static pictures of the main window. GUI thread only.
#include "ui/main/registry/GuiPort.h"

namespace talvex {

class WxGuiPort : public GuiWidgetPort {
public:
    // The main window: its children take new system colours after a feed-hold repaint.
    explicit WxGuiPort(wxWindow* mainWindow) : mainWindow_(mainWindow) {}

    bool IsWidgetOfKind(wxWindow* window, int kind) const override;
    int WindowId(wxWindow* window) const override;
    bool IsEnabled(wxWindow* window) const override;
    ButtonPictures TakePictures(wxWindow* button) override;
    wxColour BackgroundColour(wxWindow* window) const override;

    void Enable(wxWindow* window, bool enable) override;
    void Show(wxWindow* window, bool show) override;
    void SetLabel(wxWindow* window, const std::string& text) override;
    void SetToolTip(wxWindow* window, const std::string& text) override;
    void SetBackground(wxWindow* window, const wxColour& colour) override;

    void ShowButtonPicture(wxWindow* button, const ButtonPictures& pictures, bool pressed) override;
    void SetToggleValue(wxWindow* control, bool on) override;
    void SwitchLed(wxWindow* led, bool on) override;
    bool IsLedOn(wxWindow* led) const override;
    void SetSliderValue(wxWindow* slider, int value) override;
    int SliderValue(wxWindow* slider) const override;
    void SetText(wxWindow* textField, const std::string& text) override;
    void SetPicture(wxWindow* staticBitmap, const wxBitmap& bitmap, int index) override;

    wxBitmap LoadImage(const std::string& name) override;
    void EnableMenuItem(wxMenuItem* item, bool enable) override;
    void RepaintColours(wxWindow* panel) override;

private:
    wxWindow* mainWindow_;
};

// Tooltips on or off and their timing from the GUI settings, for the whole process. GTK 3
// ignores the toolkit's global switch, so the switch is applied to the tips of every window
// that exists and of those the registry sets later; the three times are handed to the toolkit,
// and GTK 3 keeps its own.
void ApplyToolTipSettings();

} // namespace talvex
