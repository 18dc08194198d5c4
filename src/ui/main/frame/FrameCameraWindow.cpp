/*
 * Shows and hides the camera window and passes its requests on to the main window. The state of
 * the camera key decides which way Toggle goes; place and size are saved on hiding and loaded on
 * showing. The window is held by a weak reference, which turns null when the window is destroyed
 * elsewhere, and the next showing then makes a new one.
 */
#include "ui/main/frame/FrameCameraWindow.h"

#include "core/GuiParameters.h"
#include "core/users/UserManagement.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/FrameOffsetSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/GUI_Handler.h"
#include "views/camera/VideoCam.h"

#include <wx/bitmap.h>
#include <wx/window.h>

namespace talvex {

namespace {

// The window's jog pictures of an up arrow with a plus and a down arrow with a minus.
constexpr int kUpPlusPicture = 15, kDownMinusPicture = 20;

// An index past the end gives an empty bitmap: in a list of 18 pictures, 15 is found and 20 is
// not.
wxBitmap JogPicture(Talvex2Frame& frame, int index)
{
    return index < frame.jogImages.GetImageCount() ? frame.jogImages.GetBitmap(index) : wxBitmap();
}

} // namespace

FrameCameraWindow::~FrameCameraWindow()
{
    // If the window is already gone, the reference gives null and the delete does nothing.
    delete window_.get();
}

void FrameCameraWindow::Toggle()
{
    GUI_Handler* gui = GetGuiHandler();
    if (!gui || !frame_.camera || !gui->IsControlEnabled(GUI_Handler::KeyCamera))
        return;
    if (gui->GetControlState(GUI_Handler::KeyCamera)) {
        gui->SetControlState(GUI_Handler::KeyCamera, false);
        // The key can be on with no window left; then only the key is reset.
        if (window_) {
            window_->Hide();
            StoreGeometry();
        }
        return;
    }
    gui->SetControlState(GUI_Handler::KeyCamera, true);
    if (!window_)
        window_ = new CamDisplay(&frame_, *frame_.camera, *this, JogPicture(frame_, kUpPlusPicture),
                                 JogPicture(frame_, kDownMinusPicture));
    const WindowRestore restore = GetGuiParameters().LoadWindowPosAndSize(kCamDisplayWindow, false);
    // Size and place are restored independently, so one can apply without the other.
    if (restore.resize)
        window_->SetSize(restore.width, restore.height);
    if (restore.move)
        window_->Move(restore.x, restore.y);
    frame_.EnableJogging();
    window_->Show();
}

void FrameCameraWindow::StoreGeometry()
{
    if (!window_)
        return;
    const wxRect rect = window_->GetRect();
    GetGuiParameters().SaveWindowPosAndSize(kCamDisplayWindow, rect.width, rect.height, rect.x, rect.y, false);
}

bool FrameCameraWindow::CheckRight(RightId right)
{
    return GetUserManagement().CheckRight(right, false);
}

bool FrameCameraWindow::MoveToCamera(bool towards)
{
    return frame_.OffsetSide().moves.OnMoveToCamera(towards);
}

void FrameCameraWindow::SetOffsetToCamera()
{
    frame_.OnSetOffsetToCamera();
}

bool FrameCameraWindow::JogStart(int axis, int direction)
{
    // A continuous jog at the window's current jog speed.
    return frame_.JogSide().jog.JogStart(axis, direction > 0, -1, -1, false, JogRoad::Other);
}

void FrameCameraWindow::JogStop()
{
    frame_.Hotkey_JogStop();
}

bool FrameCameraWindow::IsPointInButton(const wxWindow& button, int x, int y) const
{
    return Talvex2Frame::IsPointInButton(&button, x, y);
}

// --- the window's members -------------------------------------------------------------------

bool Talvex2Frame::IsPointInButton(const wxWindow* button, int x, int y)
{
    if (!button)
        return false;
    // The border belongs to the button.
    wxRect rect = button->GetScreenRect();
    // A button at x 100 with width 40 covers 100 to 139; the extra pixel takes in 140.
    rect.width += 1;
    rect.height += 1;
    return rect.Contains(x, y);
}

void Talvex2Frame::OnCameraButton(wxCommandEvent&)
{
    if (!camera)
        return;
    // Made on the first press and kept, so later presses toggle the same object.
    if (!cameraWindow)
        cameraWindow = std::make_unique<FrameCameraWindow>(*this);
    cameraWindow->Toggle();
}

void Talvex2Frame::UpdateCameraIdle()
{
    if (camera)
        camera->OnTimer();
}

} // namespace talvex
