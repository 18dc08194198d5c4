#pragma once
// A panel that paints one bitmap: at its natural size (mode 0, cut at the right and bottom
// edges) or stretched over the whole panel without keeping the aspect ratio (any other mode).
// The camera hands it each new frame. GUI thread only.
#include <cstdint>
#include <wx/bitmap.h>
#include <wx/panel.h>

class wxDC;

namespace talvex {

class wxImagePanel : public wxPanel {
public:
    wxImagePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                 const wxString& name = wxASCII_STR(wxPanelNameStr));

    // Both repaint the whole panel, also for the same bitmap or mode again.
    void SetBitmap(const wxBitmap& bitmap);
    void SetMode(std::uint8_t mode);
    const wxBitmap& GetBitmap() const { return bitmap_; }
    std::uint8_t GetMode() const { return mode_; }

    // The paint handler's work on any context covering a panel of that size.
    void Paint(wxDC& dc, const wxSize& panelSize) const;

private:
    void OnPaint(wxPaintEvent& event);

    wxBitmap bitmap_;
    std::uint8_t mode_ = 0;

    wxDECLARE_ABSTRACT_CLASS(wxImagePanel);
};

} // namespace talvex
