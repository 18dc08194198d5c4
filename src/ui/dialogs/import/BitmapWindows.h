#pragma once
// The preview of the bitmap import dialog: the current picture scaled to fit, drawn at the
// view's origin. It runs the mouse modes of "Convert to Mono" and "Crop Image": the dialog arms
// one, a left-button release over the picture completes it, a right click ends it with nothing
// done. GUI thread only.
#include "importers/bitmap/BitmapEdit.h"

#include <functional>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

namespace talvex {

class BitmapWindows : public wxScrolledWindow {
public:
    explicit BitmapWindows(wxWindow* parent);

    // The picture shown becomes a copy of `image` (the toolkit shares pixels between images).
    void SetImage(const wxImage& image);
    const wxImage& GetImage() const { return image_; }

    // The scale of the shown picture and the size of the picture it shows, for the modes.
    void SetScale(double zoom, int width, int height);

    PreviewModes& Modes() { return modes_; }
    // Called when a release completed the armed mode, and when a right click ended it.
    void OnModeEnded(std::function<void(PreviewModes::Done)> ended) { ended_ = std::move(ended); }

private:
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);

    wxImage image_;
    wxBitmap bitmap_;
    PreviewModes modes_;
    double zoom_ = 1.0;
    int width_ = 0;
    int height_ = 0;
    std::function<void(PreviewModes::Done)> ended_;
};

} // namespace talvex
