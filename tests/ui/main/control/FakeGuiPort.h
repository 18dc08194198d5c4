/*
 * Lets code that drives widgets and commands run in a test without a window on screen. A test adds
 * widgets by name and class, hands the returned handles to the code under test, and then reads the
 * records back through Of. Getters answer from the same records that the setters change, so the
 * code reads back its own last write. The port must outlive its handles, because they point into
 * its storage.
 */
#pragma once
// A widget port without widgets: each fake widget is a record of what the registry wrote into
// it, and its handle is the record's address, which only this port reads. The commands side
// writes each call as one line.
#include "ui/main/registry/GUI_Handler.h"

#include <deque>
#include <string>
#include <vector>
#include <wx/event.h>

namespace talvex::test {

// The defaults describe a widget nobody has touched: enabled, shown, not pressed, slider at 100. A
// test that expects one of these values can't tell a write from no write, so it should start from
// another value.
struct FakeWidget {
    std::string name;
    // "text", "window", "slider", "bitmap", "button", "toggle", "led", "menu"
    std::string cls;
    int id = 0;
    bool enabled = true, shown = true, pressed = false, toggled = false, ledOn = false;
    // Counts calls, not changes: switching a lit LED on again adds one. A test can so detect a
    // needless write that ledOn alone would hide.
    int ledSwitches = 0;
    std::string label, tooltip, text;
    int slider = 100;
    wxColour background{200, 200, 200};
    // Stays -1 until SetPicture stores an index.
    int picture = -1;
};

class FakeGuiPort : public GuiWidgetPort {
public:
    // A new widget with its own window id.
    wxWindow* Add(const std::string& name, const std::string& cls, bool enabled = true)
    {
        // The reference and the handle made from it stay valid when more widgets are added,
        // because appending to a deque does not move its elements.
        FakeWidget& w = widgets_.emplace_back();
        w.name = name;
        w.cls = cls;
        // The size is read after the append, so the first widget gets 5001 and the second 5002.
        // Menu items draw from the same sequence.
        w.id = 5000 + static_cast<int>(widgets_.size());
        w.enabled = enabled;
        // The result is an address in disguise, not a window. Calling a wx method on it would be
        // undefined behaviour; it may only be passed around and given back to Of.
        return reinterpret_cast<wxWindow*>(&w);
    }
    wxMenuItem* AddMenuItem(const std::string& name)
    {
        // Both casts keep the same address, so Of finds the record from either handle type.
        return reinterpret_cast<wxMenuItem*>(Add(name, "menu"));
    }
    // Nothing is checked here: the pointer must come from Add of a port that still exists. Null or
    // a real window would be read as if it were a record.
    static FakeWidget& Of(wxWindow* w) { return *reinterpret_cast<FakeWidget*>(w); }
    static FakeWidget& Of(wxMenuItem* m) { return *reinterpret_cast<FakeWidget*>(m); }
    std::vector<std::string> loaded; // names asked of LoadImage
    std::vector<std::string> unreadable; // names that load as an empty bitmap
    // One count for the whole port, since the window passed to RepaintColours is ignored.
    int repaints = 0;

    bool IsWidgetOfKind(wxWindow* window, int kind) const override
    {
        // The kind is the index into this list, so it must be 0 to 3. Kind 1 also accepts the
        // class "window": such a widget answers true to 1 and false to 0, 2 and 3, while a
        // "button" answers false to all four.
        static const char* const classes[] = {"text", "led", "slider", "bitmap"};
        return Of(window).cls == classes[kind] || (kind == 1 && Of(window).cls == "window");
    }
    int WindowId(wxWindow* window) const override { return Of(window).id; }
    bool IsEnabled(wxWindow* window) const override { return Of(window).enabled; }
    // The pictures are empty and ShowButtonPicture ignores them, so a button's look can be tested
    // through its pressed flag alone.
    ButtonPictures TakePictures(wxWindow*) override { return {}; }
    wxColour BackgroundColour(wxWindow* window) const override { return Of(window).background; }
    void Enable(wxWindow* window, bool enable) override { Of(window).enabled = enable; }
    void Show(wxWindow* window, bool show) override { Of(window).shown = show; }
    void SetLabel(wxWindow* window, const std::string& text) override { Of(window).label = text; }
    void SetToolTip(wxWindow* window, const std::string& text) override { Of(window).tooltip = text; }
    void SetBackground(wxWindow* window, const wxColour& colour) override { Of(window).background = colour; }
    void ShowButtonPicture(wxWindow* button, const ButtonPictures&, bool pressed) override
    {
        Of(button).pressed = pressed;
    }
    void SetToggleValue(wxWindow* control, bool on) override { Of(control).toggled = on; }
    void SwitchLed(wxWindow* led, bool on) override
    {
        Of(led).ledOn = on;
        ++Of(led).ledSwitches;
    }
    bool IsLedOn(wxWindow* led) const override { return Of(led).ledOn; }
    void SetSliderValue(wxWindow* slider, int value) override { Of(slider).slider = value; }
    int SliderValue(wxWindow* slider) const override { return Of(slider).slider; }
    void SetText(wxWindow* textField, const std::string& text) override { Of(textField).text = text; }
    // The index is kept and the bitmap dropped, so a test can tell which picture was chosen
    // although LoadImage hands out empty bitmaps.
    void SetPicture(wxWindow* staticBitmap, const wxBitmap&, int index) override { Of(staticBitmap).picture = index; }
    wxBitmap LoadImage(const std::string& name) override
    {
        // Repeats are kept, so loading the same name twice leaves two entries.
        loaded.push_back(name);
        return wxBitmap();
    }
    void EnableMenuItem(wxMenuItem* item, bool enable) override { Of(item).enabled = enable; }
    void RepaintColours(wxWindow*) override { ++repaints; }

private:
    std::deque<FakeWidget> widgets_;
};

// Calls land in one list in the order they came, with their arguments in the text, so a test can
// compare both at once.
class RecordingCommands : public GuiCommands {
public:
    std::vector<std::string> calls;
    void IncFeedOverride() override { calls.push_back("IncFeedOverride"); }
    void DecFeedOverride() override { calls.push_back("DecFeedOverride"); }
    void IncSpindleOverride() override { calls.push_back("IncSpindleOverride"); }
    void DecSpindleOverride() override { calls.push_back("DecSpindleOverride"); }
    // int(p) cuts the fraction off: 99.9 is written as "SetFeedOverride 99". The spindle and
    // plasma overrides are written the same way.
    void SetFeedOverride(double p) override { calls.push_back("SetFeedOverride " + std::to_string(int(p))); }
    void SetSpindleOverride(double p) override { calls.push_back("SetSpindleOverride " + std::to_string(int(p))); }
    void IncJogSpeed() override { calls.push_back("IncJogSpeed"); }
    void DecJogSpeed() override { calls.push_back("DecJogSpeed"); }
    void OnCoordChoice(wxCommandEvent& e) override { calls.push_back("OnCoordChoice " + std::to_string(e.GetInt())); }
    void SetPlasmaOverride(double p) override { calls.push_back("SetPlasmaOverride " + std::to_string(int(p))); }
    void DecPlasmaOverride() override { calls.push_back("DecPlasmaOverride"); }
    void IncPlasmaOverride() override { calls.push_back("IncPlasmaOverride"); }
    void EnterMaintenanceMode(bool on) override { calls.push_back(std::string("EnterMaintenanceMode ") + (on ? "1" : "0")); }
    void DispatchFunctionButton(int n, bool pressed) override
    {
        calls.push_back("DispatchFunctionButton " + std::to_string(n) + (pressed ? " 1" : " 0"));
    }
};

} // namespace talvex::test
