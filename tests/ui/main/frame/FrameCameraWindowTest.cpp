// The main window's camera: made with "CAMSUPPORT", counted once at the rights, camera 1 in the
// camera panel while the panel is shown, its keys saved into "GuiSettings.txt", and the camera
// display window the camera button shows and hides.
#include "ui/main/frame/FrameFixture.h"

#include "core/ParaFile.h"
#include "machine/BackEnd.h"
#include "support/FakeBackEnd.h"
#include "support/FakeCapture.h"
#include "ui/main/frame/FrameCameraWindow.h"
#include "ui/main/frame/FrameConfigSide.h"
#include "ui/main/frame/FrameLifecycleSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/widgets/ImagePanel.h"
#include "views/camera/VideoCam.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>

namespace talvex::test {
namespace {

class FrameCameraWindowTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        CameraCaptureMaker().Set([this] {
            FakeCaptureDevice device;
            device.name = "Bench camera";
            auto capture = std::make_unique<FakeCapture>(std::vector<FakeCaptureDevice>{device});
            fake_ = capture.get();
            return capture;
        });
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        CameraCaptureMaker().Set({});
        GetGuiParameters().camSupport = false;
        CloseParameterFiles(false);
    }
    void Toggle(Talvex2Frame& frame)
    {
        wxCommandEvent event(wxEVT_TOOL, frame.toolCam->GetId());
        frame.ProcessWindowEvent(event);
    }

    void PressCameraButton(Talvex2Frame& frame)
    {
        wxCommandEvent event(wxEVT_BUTTON, frame.bitmapButton33->GetId());
        event.SetEventObject(frame.bitmapButton33);
        frame.bitmapButton33->GetEventHandler()->ProcessEvent(event);
        PumpEvents(20);
    }

    // The back end's calls without the status polls that come between.
    static std::vector<std::string> Motion(const FakeBackEnd& backEnd)
    {
        std::vector<std::string> calls = backEnd.Calls();
        std::erase(calls, "PollIdle");
        return calls;
    }

    FakeCapture* fake_ = nullptr;
};

TEST_F(FrameCameraWindowTest, CameraOnePicturesTheCameraPanelWhileItIsShown)
{
    OpenParameterFiles();
    GetGuiParameters().camSupport = true;
    Build();
    Talvex2Frame& frame = Show();
    ASSERT_NE(frame.camera, nullptr);
    // Every login and logout applies the rights again: the devices are counted once.
    frame.ApplyUserRights();
    frame.ApplyUserRights();
    EXPECT_EQ(frame.camera->GetDeviceCount(), 1);
    EXPECT_EQ(fake_->Calls(), std::vector<std::string>{"setup 0 10000x10000"});

    EXPECT_FALSE(frame.imagePanel1->IsShown());
    Toggle(frame);
    ASSERT_TRUE(frame.imagePanel1->IsShown());
    EXPECT_EQ(frame.cameraDisplay, 0);
    fake_->Deliver();
    frame.UpdateCameraIdle();
    const wxBitmap bitmap = frame.imagePanel1->GetBitmap();
    ASSERT_TRUE(bitmap.IsOk());
    const wxSize panel = frame.imagePanel1->GetSize();
    EXPECT_TRUE(bitmap.GetWidth() == panel.x || bitmap.GetHeight() == panel.y) << "scaled to fit";
    EXPECT_LE(bitmap.GetWidth(), panel.x);
    EXPECT_LE(bitmap.GetHeight(), panel.y);

    Toggle(frame);
    EXPECT_FALSE(frame.imagePanel1->IsShown());
    EXPECT_EQ(frame.cameraDisplay, -1);
    EXPECT_FALSE(frame.camera->IsSlotActive(0));

    frame.camera->SetName(1, "Spindle camera");
    frame.ConfigSide().SaveCameraConfig();
    ParaFile& settings = GetParameterFile(ParamFile::GuiSettings);
    std::string name;
    EXPECT_TRUE(settings.GetStringIdx("CamName:", 0, name));
    EXPECT_EQ(name, "Spindle camera");
    EXPECT_FALSE(settings.IsModified()) << "written to disk";
}

TEST_F(FrameCameraWindowTest, TheCameraButtonMakesTheDisplayOnceAndKeepsItsPlaceInSlotNine)
{
    OpenParameterFiles();
    GetGuiParameters().camSupport = true;
    GetGuiParameters().SaveWindowPosAndSize(kCamDisplayWindow, 520, 430, 40, 30, false);
    Build();
    Talvex2Frame& frame = Show();
    // The start-up login enables the camera button and counts the cameras.
    frame.ApplyUserRights();
    GUI_Handler& gui = *GetGuiHandler();

    PressCameraButton(frame);
    ASSERT_NE(frame.cameraWindow, nullptr);
    CamDisplay* display = frame.cameraWindow->Window();
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->IsShown());
    EXPECT_TRUE(gui.GetControlState(GUI_Handler::KeyCamera));
    EXPECT_EQ(display->GetSize(), wxSize(520, 430)) << "restored from slot 9";
    EXPECT_EQ(display->GetParent(), &frame);
    EXPECT_EQ(display->cameraChoice->GetString(0), "Bench camera");
    EXPECT_GE(display->DisplaySlot(), 0);

    display->SetSize(480, 400);
    PressCameraButton(frame);
    EXPECT_FALSE(display->IsShown());
    EXPECT_FALSE(gui.GetControlState(GUI_Handler::KeyCamera));
    EXPECT_EQ(GetGuiParameters().Slot(kCamDisplayWindow).width, 480);
    EXPECT_EQ(GetGuiParameters().Slot(kCamDisplayWindow).height, 400);
    EXPECT_GE(display->DisplaySlot(), 0) << "hidden, the camera model keeps refreshing it";

    PressCameraButton(frame);
    EXPECT_EQ(frame.cameraWindow->Window(), display) << "made once";
    EXPECT_TRUE(display->IsShown());
    EXPECT_EQ(display->GetSize(), wxSize(480, 400));

    // Shutdown stores the place of the window as it stands.
    display->SetSize(460, 380);
    frame.LifecycleSide().SaveWindowGeometry();
    EXPECT_EQ(GetGuiParameters().Slot(kCamDisplayWindow).width, 460);

    // A button's rectangle on the screen, edges included.
    const wxRect rect = frame.bitmapButton33->GetScreenRect();
    EXPECT_TRUE(Talvex2Frame::IsPointInButton(frame.bitmapButton33, rect.x, rect.y));
    EXPECT_TRUE(Talvex2Frame::IsPointInButton(frame.bitmapButton33, rect.x + rect.width, rect.y + rect.height));
    EXPECT_FALSE(Talvex2Frame::IsPointInButton(frame.bitmapButton33, rect.x - 1, rect.y));
    EXPECT_FALSE(Talvex2Frame::IsPointInButton(frame.bitmapButton33, rect.x, rect.y + rect.height + 1));

    // The shown window goes with the frame, its slot given back before the camera model goes.
    DestroyFrame();
}

// The window's actions reach the machine through the main window: the move by the camera offset
// and its stop, and a Z jog while the left button is held on "up".
TEST_F(FrameCameraWindowTest, TheDisplaysActionsMoveTheMachine)
{
    OpenParameterFiles();
    GetGuiParameters().camSupport = true;
    Build();
    Talvex2Frame& frame = Show();
    frame.ApplyUserRights();
    FakeBackEnd backEnd;
    SetActiveBackEnd(&backEnd);
    for (AxisRecord& axis : GetAxisParameters().Axes) {
        axis.MinPosition = -500;
        axis.MaxPosition = 500;
    }
    ActiveState().SetModalFlag(9, true); // homed
    ActiveState().SetVar(978, 10);
    ActiveState().SetVar(979, 5);
    backEnd.SetRunState(kRunExecuting);
    PressCameraButton(frame);
    ASSERT_NE(frame.cameraWindow, nullptr);
    CamDisplay& display = *frame.cameraWindow->Window();

    auto toggle = [&] {
        display.moveToggle->SetValue(!display.moveToggle->GetValue());
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, display.moveToggle->GetId());
        event.SetEventObject(display.moveToggle);
        display.moveToggle->GetEventHandler()->ProcessEvent(event);
    };
    toggle();
    EXPECT_NE(backEnd.Text().find("MoveTo X10.0 Y5.0"), std::string::npos) << backEnd.Text();
    EXPECT_TRUE(display.moveToggle->GetValue());
    // A press while the move runs only stops it: the way back is still to come.
    toggle();
    EXPECT_EQ(Motion(backEnd).back(), "StopJog");
    EXPECT_TRUE(display.moveToggle->GetValue());
    ASSERT_EQ(frame.MachineSide().state.ActionState, kActionNone);

    display.upButton->WarpPointer(4, 4);
    PumpEvents(20);
    auto mouse = [&](wxEventType type) {
        wxMouseEvent event(type);
        event.SetEventObject(display.upButton);
        display.upButton->GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_LEFT_DOWN);
    const std::vector<std::string> calls = Motion(backEnd);
    ASSERT_GE(calls.size(), 3U);
    EXPECT_EQ(calls[calls.size() - 2], "StopJog");
    EXPECT_EQ(calls.back().rfind("Jog 2 + ", 0), 0U) << calls.back();
    EXPECT_EQ(frame.MachineSide().state.ActionState, kActionJog);
    mouse(wxEVT_LEFT_UP);
    EXPECT_EQ(Motion(backEnd).back(), "StopJog");
    EXPECT_EQ(frame.MachineSide().state.ActionState, kActionNone);

    SetActiveBackEnd(nullptr);
    ActiveState().SetVar(978, 0);
    ActiveState().SetVar(979, 0);
    ActiveState().SetModalFlag(9, false);
}

} // namespace
} // namespace talvex::test
