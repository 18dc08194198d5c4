#pragma once
// "Camera Display": the live picture of one camera with its crosshair and circle, and the
// actions that use them: "Move to Crosshair", "Offset = Crosshair", a Z jog held on two buttons
// for the focus, and the circle's diameter. Modeless and on top; the main window makes it once
// and shows and hides it. Hidden, it keeps its display slot; a close request gives the slot back
// and hides it. What may run is the main window's to decide: no control is ever disabled.
#include "ui/camera/CamDisplayModel.h"
#include "ui/widgets/ImagePanelTarget.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/imaglist.h>

#include <memory>

class wxBitmapButton;
class wxButton;
class wxChoice;
class wxPanel;
class wxSlider;
class wxStaticText;
class wxToggleButton;

namespace talvex {

class VideoCam;
class wxImagePanel;

// The main window as the camera display reaches it: its actions, and where its buttons are.
class CamDisplayFrame : public CamDisplayPort {
public:
    // True when the screen point lies on the button's rectangle on the screen, edges included.
    virtual bool IsPointInButton(const wxWindow& button, int x, int y) const = 0;
};

class CamDisplay : public wxDialog {
public:
    static constexpr int kPictureSize = 32;

    // The camera model and the frame outlive the window. The two pictures go on the jog
    // buttons: an up arrow with a plus sign and a down arrow with a minus sign.
    CamDisplay(wxWindow* parent, VideoCam& camera, CamDisplayFrame& frame, const wxBitmap& upPicture,
               const wxBitmap& downPicture, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~CamDisplay() override;

    // The selected camera in the picture panel, in place of what was there.
    void OpenSelectedCamera();
    // Gives the display slot back.
    void CloseCamera();

    int DisplaySlot() const { return displaySlot_; }
    // 0-based entry of the camera choice; -1 without a camera.
    int SelectedCamera() const { return selectedCamera_; }
    bool JogActive() const { return model_.JogActive(); }

    wxBitmapButton* downButton = nullptr;
    wxBitmapButton* upButton = nullptr;
    wxButton* offsetButton = nullptr;
    wxChoice* cameraChoice = nullptr;
    wxImageList images{kPictureSize, kPictureSize, true, 2};
    wxImagePanel* picturePanel = nullptr;
    wxPanel* panel = nullptr;
    wxSlider* circleSlider = nullptr;
    wxStaticText* circleLabel = nullptr;
    wxStaticText* cameraLabel = nullptr;
    wxStaticText* focusLabel = nullptr;
    wxToggleButton* moveToggle = nullptr;

private:
    void BindJogButton(wxWindow* button);
    bool IsMouseOverJogButton() const;
    void OnCameraSelected(wxCommandEvent& event);
    void OnMoveToCrosshair(wxCommandEvent& event);
    void OnOffsetCrosshair(wxCommandEvent& event);
    void OnCircleDiameter(wxScrollEvent& event);
    void OnJogMouse(wxMouseEvent& event);
    void OnClose(wxCloseEvent& event);

    CamDisplayFrame& frame_;
    VideoCam& camera_;
    CamDisplayModel model_;
    std::unique_ptr<ImagePanelTarget> target_; // the picture panel as the camera's display
    int displaySlot_ = -1;
    int selectedCamera_ = -1;
};

} // namespace talvex
