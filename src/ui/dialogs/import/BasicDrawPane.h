#pragma once
// The drawing canvas of the segment editor (and of any other owner that shows a post-processor's
// drawing): paints the owner's drawing fitted to the panel and pans and zooms it with left and
// right drags. The view state lives with the owner; the canvas keeps only the mouse state.
//
// The drawing is drawn into memory and shown as one picture. Motion during a drag only
// invalidates the panel, so that motion is handled as it arrives and the toolkit draws once for
// all motion queued meanwhile. PaintNow draws at once (Refresh and Update: device contexts made
// outside a paint event are unreliable on GTK 3).
#include "importers/post/DrawPreview.h"

#include <cstdint>
#include <vector>
#include <wx/panel.h>

class wxMouseEvent;
class wxPaintEvent;

namespace talvex {

class PostProcessor;

class DrawPaneOwner {
public:
    virtual ~DrawPaneOwner() = default;
    virtual DrawViewState& DrawView() = 0;
    // The drawing to show; null while it must not be read (it is being changed).
    virtual const PostProcessor* DrawnProcessor() = 0;
};

class BasicDrawPane : public wxPanel {
public:
    BasicDrawPane(wxWindow* parent, DrawPaneOwner& owner);

    void PaintNow();
    // What the last paint drew, and how many paints there were.
    const DisplayList& Drawn() const { return list_; }
    int PaintCount() const { return paints_; }

private:
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);

    DrawPaneOwner& owner_;
    DrawPaneMouse mouse_;
    DisplayList list_;
    std::vector<std::uint8_t> pixels_;
    int paints_ = 0;
};

} // namespace talvex
