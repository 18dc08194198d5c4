#pragma once
// The main window's camera display: made at its first showing, then shown and hidden by the
// camera button, its place and size kept in window slot 9. The window's actions reach the main
// window through here.
#include "ui/dialogs/camera/CamDisplay.h"

#include <wx/weakref.h>

namespace talvex {

class Talvex2Frame;

class FrameCameraWindow final : public CamDisplayFrame {
public:
    // The frame has its camera model.
    explicit FrameCameraWindow(Talvex2Frame& frame) : frame_(frame) {}
    // The window goes first: it gives its display slot back while the camera model exists.
    ~FrameCameraWindow() override;
    FrameCameraWindow(const FrameCameraWindow&) = delete;
    FrameCameraWindow& operator=(const FrameCameraWindow&) = delete;

    // The camera button: shows the window when its key is off, hides it when on.
    void Toggle();
    // Into slot 9 when the window exists.
    void StoreGeometry();
    CamDisplay* Window() const { return window_.get(); }

    bool CheckRight(RightId right) override;
    bool MoveToCamera(bool towards) override;
    void SetOffsetToCamera() override;
    bool JogStart(int axis, int direction) override;
    void JogStop() override;
    bool IsPointInButton(const wxWindow& button, int x, int y) const override;

private:
    Talvex2Frame& frame_;
    wxWeakRef<CamDisplay> window_;
};

} // namespace talvex
