#pragma once
// The drawing canvas without a window: the view state a canvas shares with its owner, the
// display list it draws (the segments of a post-processor fitted to the panel, in panel pixels)
// and what its mouse drags do to the view.
//
// The drawing is fitted so that it fills the panel at zoom 1 and pan 0: its top left corner
// (smallest x, largest y) at the panel's top left, y pointing up. Pan offsets are panel pixels
// before zoom; zoom scales about the panel's top left corner. Only enabled segments are drawn,
// in dark green (the selected one bright green), or with "show deleted" only the disabled ones,
// in dark and bright red. Arcs and circles become chains of short lines, each arc turning its
// own way, so every element is an outline where it is cut.
//
// GUI thread only; the post-processor is only read.
#include <cstdint>
#include <vector>

namespace talvex {

class PostProcessor;

struct DrawViewState {
    double panX = 0.0; // panel pixels before zoom
    double panY = 0.0;
    double zoom = 1.0;
    bool deferredRedraw = false; // drags repaint once, on release
    bool showDeleted = false;    // draw the disabled segments only
    bool drawn = false;          // set by every draw
    int selectedLayer = -1;      // -1: nothing selected
    int selectedSegment = -1;

    void ResetPanZoom()
    {
        panX = 0.0;
        panY = 0.0;
        zoom = 1.0;
    }
};

enum class DrawColour : std::uint8_t { Normal, Selected, Deleted, SelectedDeleted };

struct DrawRgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};
DrawRgb ColourRgb(DrawColour colour);

struct PanelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PanelPoint&) const = default;
};

// A chain of points joined by lines; a single point is drawn as one pixel.
struct DrawStroke {
    DrawColour colour = DrawColour::Normal;
    std::uint32_t first = 0; // into DisplayList::points
    std::uint32_t count = 0;
};

struct DisplayList {
    std::vector<PanelPoint> points;
    std::vector<DrawStroke> strokes;

    void Clear()
    {
        points.clear();
        strokes.clear();
    }
};

// The fit of the drawing's extents (over the used layers) to a panel of width by height pixels:
// a drawing point (x, y) lies at ((x - minX) * scale + panX) * zoom, ((maxY - y) * scale +
// panY) * zoom. Not drawable without extents or in a panel smaller than 2 by 2 pixels. A drawing
// of size 0 in one direction is fitted by the other; of size 0 in both it is drawn at scale 1.
struct DrawFit {
    bool drawable = false;
    double scale = 1.0;
    double minX = 0.0;
    double maxY = 0.0;
};
DrawFit FitDrawing(const PostProcessor& pp, int width, int height);

// Clears the list and fills it with what a panel of width by height pixels shows; sets the
// view's drawn flag. Strokes are cut at the panel's edges (with a small margin), so that even a
// huge zoom gives points well inside the int range.
void BuildDisplayList(const PostProcessor& pp, DrawViewState& view, int width, int height, DisplayList& out);

// Draws the list into an RGB picture of width by height pixels (3 bytes a pixel, rows top
// down) over the background: each stroke as one-pixel lines, a single point as one pixel.
// Drawing into memory and showing the picture at once is far quicker than a line call per
// stroke for a drawing of many small segments.
void RenderDisplayList(const DisplayList& list, int width, int height, DrawRgb background,
                       std::vector<std::uint8_t>& rgb);

enum class DragButton { Left, Right };

// The mouse state of a canvas: a left drag pans, a right drag up or down zooms. The answers say
// whether the canvas repaints.
class DrawPaneMouse {
public:
    // Smallest factor of one zoom step: a long drag upward still leaves a positive zoom.
    static constexpr double kMinZoomStep = 0.01;

    void Down(DragButton button, int x, int y);
    bool Motion(DrawViewState& view, int x, int y);
    // Ends the drag; with deferred redraw the drag's one repaint is now.
    bool Up(const DrawViewState& view);
    bool Dragging() const { return panDrag_ || zoomDrag_; }

private:
    int lastX_ = 0;
    int lastY_ = 0;
    bool panDrag_ = false;
    bool zoomDrag_ = false;
};

} // namespace talvex
