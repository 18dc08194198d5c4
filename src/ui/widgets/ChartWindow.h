#pragma once
// A small chart window: ordered layers (scales, point sets, functions) drawn over a view of the
// plot plane, fitted to the union of the layers' boxes. Right-drag pans, ctrl-wheel zooms about
// the pointer, a right click without a drag offers fit, zoom in and zoom out. The window owns
// its layers.
#include "ui/operation/ChartView.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <wx/gdicmn.h>
#include <wx/pen.h>
#include <wx/string.h>
#include <wx/window.h>

class wxDC;

namespace talvex {

class ChartLayer {
public:
    virtual ~ChartLayer() = default;
    // The part of the plane the layer shows; empty when it takes no part in the fit.
    virtual ChartBox Box() const { return {}; }
    virtual void Draw(wxDC& dc, const ChartView& view) const = 0;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const wxPen& GetPen() const { return pen_; }
    void SetPen(const wxPen& pen) { pen_ = pen; }

private:
    std::string name_;
    wxPen pen_{*wxBLACK, 1};
};

// The x scale, drawn through y = 0 (at the nearer edge when 0 is out of sight), with ticks, their
// values and the layer's name.
// A tick's value as a scale writes it, and where.
struct ChartTickLabel {
    wxString text;
    wxRect rect;
};

class ChartScaleX : public ChartLayer {
public:
    explicit ChartScaleX(std::string name) { SetName(std::move(name)); }
    void Draw(wxDC& dc, const ChartView& view) const override;
    // The tick values it writes: those that would run into a value of the y scale (its "0"
    // beside the origin) are left to that one.
    static std::vector<ChartTickLabel> Labels(wxDC& dc, const ChartView& view);
};

// The y scale at the left border, with ticks, their values and the layer's name.
class ChartScaleY : public ChartLayer {
public:
    explicit ChartScaleY(std::string name) { SetName(std::move(name)); }
    void Draw(wxDC& dc, const ChartView& view) const override;
    static std::vector<ChartTickLabel> Labels(wxDC& dc, const ChartView& view);
};

// Points (x[i], y[i]) drawn as dots as wide as the pen.
class ChartPoints : public ChartLayer {
public:
    void SetData(std::vector<double> xs, std::vector<double> ys);
    const std::vector<double>& Xs() const { return xs_; }
    const std::vector<double>& Ys() const { return ys_; }
    ChartBox Box() const override;
    void Draw(wxDC& dc, const ChartView& view) const override;

private:
    std::vector<double> xs_, ys_;
};

// A function y = f(x) drawn across the whole visible x range.
class ChartFunction : public ChartLayer {
public:
    virtual double Value(double x) const = 0;
    void Draw(wxDC& dc, const ChartView& view) const override;
};

class ChartWindow : public wxWindow {
public:
    ChartWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, const wxString& name = "chart");

    // Added on top of the layers before it; the window owns it.
    template <class Layer> Layer& AddLayer(std::unique_ptr<Layer> layer)
    {
        Layer& added = *layer;
        layers_.push_back(std::move(layer));
        Refresh();
        return added;
    }
    std::size_t LayerCount() const { return layers_.size(); }
    const ChartLayer& GetLayer(std::size_t i) const { return *layers_[i]; }

    // The view fitted to the union of the layers' boxes.
    void FitView();
    void ZoomIn();
    void ZoomOut();
    const ChartView& View() const { return view_; }
    ChartView& View() { return view_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void ShowMenu(const wxPoint& at);

    std::vector<std::unique_ptr<ChartLayer>> layers_;
    ChartView view_;
    wxPoint dragFrom_;
    bool dragging_ = false, dragged_ = false;
};

} // namespace talvex
