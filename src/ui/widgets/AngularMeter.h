#pragma once
// A round gauge with a needle: a value range laid over an arc (angles in degrees from the
// 9 o'clock direction, clockwise positive, the range's minimum at the start angle), coloured
// sectors, ticks with their values between the ends and, when asked for, the value as text. It
// shows integer values and repaints only when the value changes. GUI thread only.
#include "ui/operation/GaugeScale.h"

#include <wx/colour.h>
#include <wx/control.h>

#include <vector>

class wxDC;

namespace talvex {

class kwxAngularMeter : public wxControl {
public:
    kwxAngularMeter(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);

    void SetRange(int minValue, int maxValue);
    void SetAngle(int startAngle, int endAngle);
    // Ticks between the two ends; the ends always have one.
    void SetNumTick(int ticks);
    // The range split into this many equal sectors, each with its colour (white until set).
    void SetNumSectors(int sectors);
    void SetSectorColor(int sector, const wxColour& colour);
    void SetNeedleColor(const wxColour& colour);
    // The value printed as a number under the centre.
    void DrawCurrent(bool show);
    // Repaints only when the value changes.
    void SetValue(int value);
    int GetValue() const { return value_; }
    const GaugeScale& Scale() const { return scale_; }

    bool AcceptsFocus() const override { return false; }

    // Draws the gauge into a context of the given size.
    void Draw(wxDC& dc, const wxSize& size) const;

protected:
    wxSize DoGetBestClientSize() const override { return wxSize(60, 60); }

private:
    void OnPaint(wxPaintEvent& event);
    void Changed();

    GaugeScale scale_{0, 100, -45, 225};
    int ticks_ = 3;
    std::vector<wxColour> sectors_{*wxWHITE};
    wxColour needle_{200, 0, 0};
    bool showValue_ = false;
    int value_ = 0;
};

} // namespace talvex
