/*
 * Carries out widget operations on wxWidgets objects handed in as base wxWindow pointers.
 * Operations that need a concrete class find it with dynamic_cast, so a null or differently typed
 * window is ignored or gives an empty, false or zero result; the plain wxWindow calls, such as
 * Enable or SetLabel, dereference the pointer and need a live window. Text arrives as UTF-8.
 * Tooltips share one process-wide flag, which ApplyToolTipSettings sets and SetToolTip reads, so
 * tips set later follow the same switch.
 */
#include "ui/main/frame/WxGuiPort.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "ui/widgets/Led.h"
#include "ui/widgets/Pictures.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/menuitem.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>
#include <wx/tooltip.h>

namespace talvex {

namespace {

bool g_toolTipsOn = true;

// GTK 3 ignores its global tooltip switch, so the tips of the windows are taken off their
// widgets and put back; the tooltip objects keep their texts meanwhile.
void ApplyToolTipSwitch(wxWindow* window, bool on)
{
    // A null text takes the tip off the GTK widget only, so GetTip can still supply it when the
    // switch goes on again. A window without a tip is skipped, but its children are still visited.
    if (const wxToolTip* tip = window->GetToolTip())
        window->GTKApplyToolTip(on ? static_cast<const char*>(tip->GetTip().utf8_str()) : nullptr);
    for (wxWindow* child : window->GetChildren())
        ApplyToolTipSwitch(child, on);
}

} // namespace

bool WxGuiPort::IsWidgetOfKind(wxWindow* window, int kind) const
{
    switch (kind) {
    case 0: return dynamic_cast<wxTextCtrl*>(window) != nullptr;
    // Kind 1 accepts a window of whatever class; only null fails.
    case 1: return window != nullptr;
    case 2: return dynamic_cast<wxSlider*>(window) != nullptr;
    case 3: return dynamic_cast<wxStaticBitmap*>(window) != nullptr;
    default: return false;
    }
}

int WxGuiPort::WindowId(wxWindow* window) const
{
    return window->GetId();
}

bool WxGuiPort::IsEnabled(wxWindow* window) const
{
    // Reads the window's own flag: a control inside a disabled parent still counts as enabled
    // here, where wxWindow::IsEnabled would say false.
    return window->IsThisEnabled();
}

ButtonPictures WxGuiPort::TakePictures(wxWindow* button)
{
    auto* b = dynamic_cast<wxBitmapButton*>(button);
    if (!b)
        return {};
    return {b->GetBitmapPressed(), b->GetBitmapLabel()};
}

wxColour WxGuiPort::BackgroundColour(wxWindow* window) const
{
    return window->GetBackgroundColour();
}

void WxGuiPort::Enable(wxWindow* window, bool enable)
{
    window->Enable(enable);
}

void WxGuiPort::Show(wxWindow* window, bool show)
{
    window->Show(show);
}

void WxGuiPort::SetLabel(wxWindow* window, const std::string& text)
{
    window->SetLabel(wxString::FromUTF8(text));
}

void WxGuiPort::SetToolTip(wxWindow* window, const std::string& text)
{
    window->SetToolTip(wxString::FromUTF8(text));
    // SetToolTip has just put the text on the widget, so it must come off again while tips are
    // off.
    if (!g_toolTipsOn)
        window->GTKApplyToolTip(nullptr);
}

void WxGuiPort::SetBackground(wxWindow* window, const wxColour& colour)
{
    window->SetBackgroundColour(colour);
    window->Refresh();
}

void WxGuiPort::ShowButtonPicture(wxWindow* button, const ButtonPictures& pictures, bool pressed)
{
    auto* b = dynamic_cast<wxBitmapButton*>(button);
    if (!b)
        return;
    // A button without a pressed picture keeps showing its normal one.
    const wxBitmap& shown = pressed && pictures.pressed.IsOk() ? pictures.pressed : pictures.normal;
    // With neither picture valid, the button keeps the bitmap it has.
    if (shown.IsOk())
        b->SetBitmapLabel(shown);
}

// SetValue sends no event for either class, so updating the display does not run the click
// handlers.
void WxGuiPort::SetToggleValue(wxWindow* control, bool on)
{
    if (auto* check = dynamic_cast<wxCheckBox*>(control))
        check->SetValue(on);
    else if (auto* toggle = dynamic_cast<wxToggleButton*>(control))
        toggle->SetValue(on);
}

void WxGuiPort::SwitchLed(wxWindow* led, bool on)
{
    if (auto* l = dynamic_cast<wxLed*>(led))
        l->Switch(on);
}

bool WxGuiPort::IsLedOn(wxWindow* led) const
{
    const auto* l = dynamic_cast<const wxLed*>(led);
    return l && l->IsOn();
}

void WxGuiPort::SetSliderValue(wxWindow* slider, int value)
{
    if (auto* s = dynamic_cast<wxSlider*>(slider))
        s->SetValue(value);
}

int WxGuiPort::SliderValue(wxWindow* slider) const
{
    const auto* s = dynamic_cast<const wxSlider*>(slider);
    // A result of 0 can mean a slider standing at 0 or a window that is no slider.
    return s ? s->GetValue() : 0;
}

void WxGuiPort::SetText(wxWindow* textField, const std::string& text)
{
    // ChangeValue, unlike SetValue, sends no text event.
    if (auto* t = dynamic_cast<wxTextCtrl*>(textField))
        t->ChangeValue(wxString::FromUTF8(text));
}

void WxGuiPort::SetPicture(wxWindow* staticBitmap, const wxBitmap& bitmap, int)
{
    if (auto* s = dynamic_cast<wxStaticBitmap*>(staticBitmap))
        s->SetBitmap(bitmap);
}

wxBitmap WxGuiPort::LoadImage(const std::string& name)
{
    return LoadOwnPicture(GetImagesDir() + name);
}

void WxGuiPort::EnableMenuItem(wxMenuItem* item, bool enable)
{
    item->Enable(enable);
}

void WxGuiPort::RepaintColours(wxWindow* panel)
{
    if (panel) {
        panel->Refresh();
        // Refresh only marks the panel as dirty; Update paints it at once, before the colour event
        // below is handled.
        panel->Update();
    }
    if (mainWindow_) {
        wxSysColourChangedEvent event;
        event.SetEventObject(mainWindow_);
        mainWindow_->GetEventHandler()->ProcessEvent(event);
    }
}

void ApplyToolTipSettings()
{
    const GuiParameters& gui = GetGuiParameters();
    g_toolTipsOn = gui.toolTipEnable;
    wxToolTip::Enable(gui.toolTipEnable);
    wxToolTip::SetDelay(gui.toolTipDelay);
    wxToolTip::SetAutoPop(gui.toolTipAutoPop);
    wxToolTip::SetReshow(gui.toolTipReShow);
    // A dialog can be reached both here and as a child of its parent; applying the switch twice
    // gives the same result.
    for (wxWindow* top : wxTopLevelWindows)
        ApplyToolTipSwitch(top, g_toolTipsOn);
}

} // namespace talvex
