/*
 * Turns the layers of a post processor into coloured pixel strokes, paints such strokes into an
 * RGB buffer and translates mouse drags into pan and zoom. BuildDisplayList fits the drawing to
 * the panel and sends each visible segment through SegmentPainter, which maps drawing units to
 * pixels and breaks arcs into chords, and then through StrokeBuilder, which clips them and appends
 * to the display list. A stroke is a colour with a start index and a count into one shared point
 * array, and RenderDisplayList relies on that layout. DrawPaneMouse only alters the view state;
 * its return values tell the caller when to rebuild and redraw.
 */
#include "importers/post/DrawPreview.h"

#include "importers/post/PostProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvex {

namespace {

// Pixels drawn beyond the panel's edges, so that cut strokes end outside it.
constexpr double kClipMargin = 2.0;
// Largest distance of a chord from its arc, in pixels.
constexpr double kArcTolerance = 0.25;
// Bounds the work for one arc at extreme zoom, where the tolerance alone would ask for ever more
// chords.
constexpr int kMaxArcSteps = 4096;

// Collects the strokes of one segment: lines in panel pixels, cut to the clip rectangle, the
// points rounded and repeated pixels left out.
class StrokeBuilder {
public:
    // The clip rectangle reaches past the last pixel on each side: a panel 100 wide is clipped
    // from -2 to 101.
    StrokeBuilder(DisplayList& out, double width, double height)
        : out_(out), right_(width - 1.0 + kClipMargin), bottom_(height - 1.0 + kClipMargin)
    {
    }

    // Forgets the pen position, so a new segment never continues the previous one's stroke even if
    // it starts on the same pixel. An open run is not stored here; End must have been called
    // before.
    void Begin(DrawColour colour)
    {
        colour_ = colour;
        runOpen_ = false;
        havePen_ = false;
    }
    void End() { EndRun(); }

    // Moves the pen without drawing; the stroke goes on when it stays on the same pixel.
    void MoveTo(double x, double y)
    {
        // Elements that follow each other meet at a shared point, so keeping the run open there
        // joins them into one stroke. A real jump closes it.
        if (!(havePen_ && SamePixel(x, penX_) && SamePixel(y, penY_)))
            EndRun();
        penX_ = x;
        penY_ = y;
        havePen_ = true;
    }

    void LineTo(double x, double y)
    {
        // Clipping works on copies while the pen takes the unclipped end, so the next line starts
        // from its true position and keeps its slope.
        double x0 = penX_, y0 = penY_, x1 = x, y1 = y;
        penX_ = x;
        penY_ = y;
        bool enters = false, leaves = false;
        if (!Clip(x0, y0, x1, y1, enters, leaves)) {
            EndRun();
            return;
        }
        if (enters)
            EndRun();
        if (!runOpen_)
            StartRun(x0, y0);
        Add(x1, y1);
        // The run stops at the border. Left open, it would be joined by a false line along the
        // edge to the place where the path comes back in.
        if (leaves)
            EndRun();
    }

    bool Outside(double minX, double minY, double maxX, double maxY) const
    {
        // Takes a box in panel pixels. A box that only touches the clip rectangle counts as
        // inside.
        return maxX < left_ || minX > right_ || maxY < top_ || minY > bottom_;
    }

private:
    static bool SamePixel(double a, double b) { return std::floor(a + 0.5) == std::floor(b + 0.5); }
    void StartRun(double x, double y)
    {
        runOpen_ = true;
        // An index rather than a pointer, because the shared point array may be reallocated as it
        // grows.
        runFirst_ = static_cast<std::uint32_t>(out_.points.size());
        Add(x, y);
    }
    void Add(double x, double y)
    {
        const PanelPoint p{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
        // The size test limits the comparison to the current run, so a new stroke still gets its
        // first point when the previous one ended on the same pixel. Within a run, x values 10.2
        // and 10.4 on one row give a single point.
        if (out_.points.size() > runFirst_ && out_.points.back() == p)
            return;
        out_.points.push_back(p);
    }
    void EndRun()
    {
        if (!runOpen_)
            return;
        runOpen_ = false;
        // A run that fell on one pixel is kept as a stroke of one point, so tiny elements stay
        // visible.
        const auto count = static_cast<std::uint32_t>(out_.points.size()) - runFirst_;
        if (count > 0)
            out_.strokes.push_back({colour_, runFirst_, count});
    }

    // Liang-Barsky: cuts the line to the clip rectangle; false when nothing is left. enters and
    // leaves tell whether the start or the end was moved.
    bool Clip(double& x0, double& y0, double& x1, double& y1, bool& enters, bool& leaves) const
    {
        const double dx = x1 - x0, dy = y1 - y0;
        double t0 = 0.0, t1 = 1.0;
        // Each index stands for one edge: left, right, top, bottom. p is the movement towards that
        // edge and q the distance left to it. For a right edge at 101, a level line from x = 51 to
        // 151 has p = 100 and q = 50, so t1 becomes 0.5 and the end moves to 101.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 - left_, right_ - x0, y0 - top_, bottom_ - y0};
        for (int i = 0; i < 4; ++i) {
            // The line runs parallel to this edge, so it is either wholly outside it or not
            // limited by it; skipping it also avoids a division by zero.
            if (p[i] == 0.0) {
                if (q[i] < 0.0)
                    return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0.0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1)
                return false;
        }
        enters = t0 > 0.0;
        leaves = t1 < 1.0;
        // The original start is kept because x0 and y0 may be overwritten before the new end is
        // computed from them.
        const double sx = x0, sy = y0;
        if (enters) {
            x0 = sx + t0 * dx;
            y0 = sy + t0 * dy;
        }
        if (leaves) {
            x1 = sx + t1 * dx;
            y1 = sy + t1 * dy;
        }
        return true;
    }

    DisplayList& out_;
    const double left_ = -kClipMargin;
    const double top_ = -kClipMargin;
    const double right_;
    const double bottom_;
    DrawColour colour_ = DrawColour::Normal;
    bool runOpen_ = false;
    std::uint32_t runFirst_ = 0;
    bool havePen_ = false;
    double penX_ = 0.0;
    double penY_ = 0.0;
};

class SegmentPainter {
public:
    // Folds fit, pan and zoom into one factor and two offsets. With scale 2, zoom 1, no pan and
    // minX 10, a drawing x of 15 lands on pixel 10. The y axis is flipped, so maxY lands on pixel
    // row 0.
    SegmentPainter(StrokeBuilder& strokes, const DrawFit& fit, const DrawViewState& view)
        : strokes_(strokes), k_(fit.scale * view.zoom), offX_((view.panX - fit.minX * fit.scale) * view.zoom),
          offY_((view.panY + fit.maxY * fit.scale) * view.zoom)
    {
    }

    void Element(const tElement& e)
    {
        switch (e.type) {
        case kElementLine:
        case kElementPolyLine:
            // Each element brings its own start, and MoveTo decides whether it continues the
            // running stroke.
            strokes_.MoveTo(X(e.start.x), Y(e.start.y));
            strokes_.LineTo(X(e.end.x), Y(e.end.y));
            break;
        case kElementArc:
        case kElementPolyArc:
            Arc(e);
            break;
        case kElementCircle:
            Turn(e.centre.x, e.centre.y, e.radius, 0.0, 2.0 * M_PI);
            break;
        default:
            break;
        }
    }

private:
    double X(double x) const { return x * k_ + offX_; }
    double Y(double y) const { return offY_ - y * k_; }

    // From start to end about the centre, clockwise or not; equal ends make a full turn.
    void Arc(const tElement& e)
    {
        const double a0 = std::atan2(e.start.y - e.centre.y, e.start.x - e.centre.x);
        const double a1 = std::atan2(e.end.y - e.centre.y, e.end.x - e.centre.x);
        double sweep = e.clockwise ? a0 - a1 : a1 - a0;
        // The difference of two atan2 angles may come out negative; adding a turn brings it into
        // the range above 0 up to 2 pi. Counter-clockwise from 90 to 0 degrees gives -90, which
        // becomes 270.
        if (sweep <= 0.0)
            sweep += 2.0 * M_PI;
        // The radius is measured from the start point and not read from the element, so the first
        // chord begins exactly there.
        const double r = std::hypot(e.start.x - e.centre.x, e.start.y - e.centre.y);
        Turn(e.centre.x, e.centre.y, r, a0, e.clockwise ? -sweep : sweep);
        // The end may lie at a slightly different distance from the centre than the start; this
        // line closes the gap so the next element connects.
        strokes_.LineTo(X(e.end.x), Y(e.end.y));
    }

    // The arc of radius r from angle a0 through the signed sweep (radians, counter-clockwise
    // positive in the drawing), as chords no further than the tolerance from it.
    void Turn(double cx, double cy, double r, double a0, double sweep)
    {
        const double rPixels = r * k_;
        const double px = X(cx), py = Y(cy);
        strokes_.MoveTo(X(cx + r * std::cos(a0)), Y(cy + r * std::sin(a0)));
        // Tests the box of the whole circle, which is enough to skip all chords of an arc far off
        // the panel. The pen still moves to the arc's end, where the next element is expected to
        // begin.
        if (strokes_.Outside(px - rPixels, py - rPixels, px + rPixels, py + rPixels)) {
            strokes_.MoveTo(X(cx + r * std::cos(a0 + sweep)), Y(cy + r * std::sin(a0 + sweep)));
            return;
        }
        int steps = 1;
        if (rPixels > kArcTolerance) {
            // A chord spanning an angle s lies r * (1 - cos(s / 2)) from its arc; solved for the
            // tolerance this gives the step. A radius of 100 pixels allows about 0.1414 radians,
            // so a full circle takes 45 chords. A radius within the tolerance keeps the single
            // step.
            const double step = 2.0 * std::acos(1.0 - kArcTolerance / std::max(rPixels, kArcTolerance));
            // The clamp is applied to the double, before the cast, so a huge count cannot overflow
            // the int.
            steps =
                static_cast<int>(std::clamp(std::ceil(std::fabs(sweep) / step), 1.0, double(kMaxArcSteps)));
        }
        for (int i = 1; i <= steps; ++i) {
            // Each angle is computed from the index instead of by adding steps, so rounding does
            // not build up and the last chord ends at a0 + sweep.
            const double a = a0 + sweep * i / steps;
            strokes_.LineTo(X(cx + r * std::cos(a)), Y(cy + r * std::sin(a)));
        }
    }

    StrokeBuilder& strokes_;
    const double k_;
    const double offX_;
    const double offY_;
};

} // namespace

DrawRgb ColourRgb(DrawColour colour)
{
    switch (colour) {
    case DrawColour::Selected:
        return {0, 255, 0};
    case DrawColour::Deleted:
        return {128, 0, 0};
    case DrawColour::SelectedDeleted:
        return {255, 0, 0};
    case DrawColour::Normal:
        break;
    }
    return {0, 128, 0};
}

// Unites the extents of the used layers and finds the largest scale at which both axes fit. The
// view is not consulted, so pan and zoom leave the fit unchanged.
DrawFit FitDrawing(const PostProcessor& pp, int width, int height)
{
    DrawFit fit;
    DrawingExtents all;
    for (const tLayer& l : pp.layers) {
        if (!l.used || l.extents.IsEmpty())
            continue;
        all.min.x = std::min(all.min.x, l.extents.min.x);
        all.min.y = std::min(all.min.y, l.extents.min.y);
        all.max.x = std::max(all.max.x, l.extents.max.x);
        all.max.y = std::max(all.max.y, l.extents.max.y);
    }
    if (all.IsEmpty() || width < 2 || height < 2)
        return fit;
    const double inf = std::numeric_limits<double>::infinity();
    const double sizeX = all.max.x - all.min.x, sizeY = all.max.y - all.min.y;
    // Uses width - 1 because the pixels run from 0 to width - 1. A drawing of 200 by 100 on a 401
    // by 301 panel gives 2 and 3, and the smaller one fits both ways. An axis without size gives
    // infinity, leaving the choice to the other one.
    const double sx = sizeX > 0.0 ? (width - 1) / sizeX : inf;
    const double sy = sizeY > 0.0 ? (height - 1) / sizeY : inf;
    fit.scale = std::min(sx, sy);
    // Both axes without size, a single point, would leave an infinite scale.
    if (!std::isfinite(fit.scale))
        fit.scale = 1.0;
    fit.minX = all.min.x;
    fit.maxY = all.max.y;
    fit.drawable = true;
    return fit;
}

void BuildDisplayList(const PostProcessor& pp, DrawViewState& view, int width, int height, DisplayList& out)
{
    out.Clear();
    // Set before the early return, so the view counts as drawn even when the list stays empty.
    view.drawn = true;
    const DrawFit fit = FitDrawing(pp, width, height);
    // Written as a negated comparison so that a NaN zoom is refused along with zero and negative
    // ones.
    if (!fit.drawable || !(view.zoom > 0.0))
        return;
    StrokeBuilder strokes(out, width, height);
    SegmentPainter painter(strokes, fit, view);
    for (int li = 0; li < static_cast<int>(pp.layers.size()); ++li) {
        const tLayer& layer = pp.layers[li];
        if (!layer.used)
            continue;
        for (int si = 0; si < static_cast<int>(layer.segments.size()); ++si) {
            const tSegment& s = layer.segments[si];
            // Shows either the enabled segments or the deleted ones, never both: each is skipped
            // when its enabled flag equals showDeleted.
            if (s.elements.empty() || s.enabled == view.showDeleted)
                continue;
            const bool selected = li == view.selectedLayer && si == view.selectedSegment;
            DrawColour colour = selected ? DrawColour::Selected : DrawColour::Normal;
            if (view.showDeleted)
                colour = selected ? DrawColour::SelectedDeleted : DrawColour::Deleted;
            strokes.Begin(colour);
            for (const tElement& e : s.elements)
                painter.Element(e);
            // Stores the last open run; without it the segment's final stroke would be lost.
            strokes.End();
        }
    }
}

void RenderDisplayList(const DisplayList& list, int width, int height, DrawRgb background,
                       std::vector<std::uint8_t>& rgb)
{
    if (width <= 0 || height <= 0) {
        rgb.clear();
        return;
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Three bytes per pixel, row by row from the top with no padding; the index in plot below
    // depends on this.
    rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = background.r;
        rgb[3 * i + 1] = background.g;
        rgb[3 * i + 2] = background.b;
    }
    for (const DrawStroke& stroke : list.strokes) {
        const DrawRgb c = ColourRgb(stroke.colour);
        auto plot = [&](int x, int y) {
            // Clipped points may still lie up to the margin outside the panel, so each pixel is
            // tested before it is written.
            if (x < 0 || y < 0 || x >= width || y >= height)
                return;
            std::uint8_t* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        };
        const PanelPoint* points = list.points.data() + stroke.first;
        // The loop below plots only the pixels after each start, so the first is set here, which
        // also makes one-point strokes visible. It relies on EndRun storing no empty strokes.
        plot(points[0].x, points[0].y);
        for (std::uint32_t i = 1; i < stroke.count; ++i) {
            // Bresenham from the last point to this one.
            int x = points[i - 1].x, y = points[i - 1].y;
            const int x1 = points[i].x, y1 = points[i].y;
            const int dx = std::abs(x1 - x), sx = x < x1 ? 1 : -1;
            const int dy = -std::abs(y1 - y), sy = y < y1 ? 1 : -1;
            int error = dx + dy;
            // From (0,0) to (3,1) the error starts at 2 and the pixels set are (1,0), (2,1) and
            // (3,1). Repeated joints are not plotted twice, as each line leaves out its start.
            while (x != x1 || y != y1) {
                const int e2 = 2 * error;
                if (e2 >= dy) {
                    error += dy;
                    x += sx;
                }
                if (e2 <= dx) {
                    error += dx;
                    y += sy;
                }
                plot(x, y);
            }
        }
    }
}

void DrawPaneMouse::Down(DragButton button, int x, int y)
{
    lastX_ = x;
    lastY_ = y;
    // Both flags are assigned on every press, so a second button replaces the running drag instead
    // of adding to it.
    panDrag_ = button == DragButton::Left;
    zoomDrag_ = button == DragButton::Right;
}

bool DrawPaneMouse::Motion(DrawViewState& view, int x, int y)
{
    if (panDrag_) {
        view.panX += x - lastX_;
        view.panY += y - lastY_;
        lastX_ = x;
        lastY_ = y;
        // True asks for a redraw now. With deferred redraw the view still changes, but the request
        // comes only from Up.
        return !view.deferredRedraw;
    }
    if (zoomDrag_) {
        const int d = y - lastY_;
        if (d == 0)
            return false;
        const double step = std::abs(d) / 100.0;
        // Moving down 20 pixels multiplies the zoom by 1.2, moving up 20 by 0.8. Without the lower
        // bound a jump of 100 pixels up would make the zoom zero, and BuildDisplayList would draw
        // nothing from then on.
        view.zoom *= d > 0 ? 1.0 + step : std::max(kMinZoomStep, 1.0 - step);
        lastY_ = y;
        return !view.deferredRedraw;
    }
    return false;
}

bool DrawPaneMouse::Up(const DrawViewState& view)
{
    // Read before the flags are cleared, so that a release without a drag asks for no redraw.
    const bool wasDragging = Dragging();
    panDrag_ = false;
    zoomDrag_ = false;
    return wasDragging && view.deferredRedraw;
}

} // namespace talvex
