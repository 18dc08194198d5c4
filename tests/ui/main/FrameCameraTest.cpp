// The main window's camera: made with "CAMSUPPORT", counted once at the rights, camera 1 in the
// camera panel while the panel is shown, and its keys saved into "GuiSettings.txt".
#include "ui/main/FrameFixture.h"

#include "core/ParaFile.h"
#include "support/FakeCapture.h"
#include "ui/main/FrameConfigSide.h"
#include "ui/widgets/ImagePanel.h"
#include "views/camera/VideoCam.h"

#include <wx/toolbar.h>

namespace talvex::test {
namespace {

// Builds the real main window on a fake capture device, handed in through the capture maker, and
// follows one picture from the device to the camera panel. The tool event shows the panel, the
// fake delivers a picture, and the idle update puts it on the panel. A second tool event must
// release the camera slot, after which a changed camera name is saved and read back.
class FrameCameraTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // Set before a test builds its frame, so the camera gets the fake. The returned pointer
        // carries the ownership; fake_ only borrows it and is valid no longer than the capture.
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
        // The maker's lambda holds this fixture's address, so it must not outlive the test.
        CameraCaptureMaker().Set({});
        GetGuiParameters().camSupport = false;
        CloseParameterFiles(false);
    }
    void Toggle(Talvex2Frame& frame)
    {
        wxCommandEvent event(wxEVT_TOOL, frame.toolCam->GetId());
        frame.ProcessWindowEvent(event);
    }

    FakeCapture* fake_ = nullptr;
};

TEST_F(FrameCameraTest, CameraOnePicturesTheCameraPanelWhileItIsShown)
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
    // A single setup line shows that applying the rights again did not set the device up again.
    EXPECT_EQ(fake_->Calls(), std::vector<std::string>{"setup 0 10000x10000"});

    EXPECT_FALSE(frame.imagePanel1->IsShown());
    Toggle(frame);
    ASSERT_TRUE(frame.imagePanel1->IsShown());
    EXPECT_EQ(frame.cameraDisplay, 0);
    fake_->Deliver();
    // Called directly, so the test does not depend on when idle events arrive.
    frame.UpdateCameraIdle();
    const wxBitmap bitmap = frame.imagePanel1->GetBitmap();
    ASSERT_TRUE(bitmap.IsOk());
    const wxSize panel = frame.imagePanel1->GetSize();
    // Fitting with the proportions kept makes at least one side equal to the panel and neither
    // larger: 640 x 480 in a 320 x 300 panel would give 320 x 240.
    EXPECT_TRUE(bitmap.GetWidth() == panel.x || bitmap.GetHeight() == panel.y) << "scaled to fit";
    EXPECT_LE(bitmap.GetWidth(), panel.x);
    EXPECT_LE(bitmap.GetHeight(), panel.y);

    Toggle(frame);
    EXPECT_FALSE(frame.imagePanel1->IsShown());
    EXPECT_EQ(frame.cameraDisplay, -1);
    EXPECT_FALSE(frame.camera->IsSlotActive(0));

    // Names count cameras from 1 but the file counts from 0, so camera 1 is read back at index 0.
    frame.camera->SetName(1, "Spindle camera");
    frame.ConfigSide().SaveCameraConfig();
    ParaFile& settings = GetParameterFile(ParamFile::GuiSettings);
    std::string name;
    EXPECT_TRUE(settings.GetStringIdx("CamName:", 0, name));
    EXPECT_EQ(name, "Spindle camera");
    EXPECT_FALSE(settings.IsModified()) << "written to disk";
}

} // namespace
} // namespace talvex::test
