#pragma once
// A picture panel as the camera model's display: measured by its outer size, filled with each
// processed picture as a bitmap of the screen's depth. GUI thread only; the panel must outlive
// the display slot it is registered in.
#include "views/camera/VideoCam.h"

namespace talvex {

class wxImagePanel;

class ImagePanelTarget : public CamDisplayTarget {
public:
    explicit ImagePanelTarget(wxImagePanel* panel) : panel_(panel) {}

    void MeasureSize(int& width, int& height) const override;
    void ShowPicture(const wxImage& picture) override;

private:
    wxImagePanel* panel_;
};

} // namespace talvex
