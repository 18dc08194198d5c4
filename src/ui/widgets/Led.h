#pragma once
// A round indicator lamp with three colours: one while disabled, one when on, one when off.
// It starts off. While disabled it shows the disabled colour and switching is ignored, so it
// keeps the on state it had; enabling shows that state again. GUI thread only.
#include <wx/colour.h>
#include <wx/control.h>

class wxDC;

namespace talvex {

class wxLed : public wxControl {
public:
    wxLed(wxWindow* parent, wxWindowID id, const wxColour& disabledColour, const wxColour& onColour,
          const wxColour& offColour, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    void SwitchOn() { Switch(true); }
    void SwitchOff() { Switch(false); }
    // Ignored while disabled; repaints only on a change.
    void Switch(bool on);
    bool IsOn() const { return on_; }
    // The colour the lamp shows now.
    wxColour ShownColour() const;

    bool Enable(bool enable = true) override;
    bool AcceptsFocus() const override { return false; }

    // Draws the lamp into a context of the given size: a filled circle of the shown colour with a
    // darker rim and a small highlight off the centre.
    void Draw(wxDC& dc, const wxSize& size) const;

protected:
    wxSize DoGetBestClientSize() const override { return wxSize(16, 16); }

private:
    void OnPaint(wxPaintEvent& event);

    wxColour disabled_, onColour_, offColour_;
    bool on_ = false;
};

} // namespace talvex
