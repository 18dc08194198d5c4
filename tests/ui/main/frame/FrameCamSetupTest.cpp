// "Cameras..." opens the camera setup over the window's camera model; OK stores the dialog's
// place in its window slot, gives the display slot back and writes the cameras' keys.
#include "ui/main/frame/FrameFixture.h"

#include "core/GuiParameters.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/users/UserManagement.h"
#include "support/FakeCapture.h"
#include "support/LoginByName.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/camera/CamView.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/widgets/myTextCtrl.h"
#include "views/camera/VideoCam.h"

#include <optional>
#include <vector>
#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace talvex::test {
namespace {

// Runs the camera setup dialog modally inside a real main window, with a fake capture device in
// place of hardware. SetUp installs the capture maker before the window is built, so the window's
// camera model finds one device. The test logs in, applies the rights so that the devices are
// counted, and lets a scripted answerer rename the camera and press OK. The results are read from
// the camera model, the window slots and the settings file on disk. TearDown resets the shared
// objects once the frame fixture is down.
class FrameCamSetupTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        CameraCaptureMaker().Set([] {
            FakeCaptureDevice device;
            device.name = "Bench camera";
            return std::make_unique<FakeCapture>(std::vector<FakeCaptureDevice>{device});
        });
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        CameraCaptureMaker().Set({});
        GetGuiParameters().camSupport = false;
        GetUserManagement().SetLoginPort(nullptr);
        GetUserManagement().InitSecurity();
        CloseParameterFiles(false);
    }
};

TEST_F(FrameCamSetupTest, OkStoresTheSlotGivesTheDisplayBackAndSavesTheCameras)
{
    OpenParameterFiles();
    GetGuiParameters().camSupport = true;
    Build();
    Talvex2Frame& frame = Show();
    UserManagement& users = GetUserManagement();
    LoginByName login{"Administrator"};
    users.SetLoginPort(&login);
    ASSERT_TRUE(users.Login(-1));
    ASSERT_NE(frame.camera, nullptr);
    frame.ApplyUserRights();
    ASSERT_EQ(frame.camera->GetDeviceCount(), 1);
    // With the slots emptied here, the resize flag read at the end can only come from this run of
    // the dialog.
    GetGuiParameters().ResetWindowSlots();

    ModalAnswerer answerer;
    bool slotHeld = false;
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        auto& view = dynamic_cast<CamView&>(dialog);
        return {WaitFor([&view] { return view.IsShownOnScreen(); }), Do([&] {
                    slotHeld = view.DisplaySlot() >= 0 && frame.camera->IsSlotActive(view.DisplaySlot());
                    // ChangeValue sends no event, so the Enter event that follows is what makes
                    // the dialog take the name.
                    view.nameField->ChangeValue("Spindle camera");
                    wxCommandEvent enter(wxEVT_TEXT_ENTER, view.nameField->GetId());
                    view.nameField->ProcessWindowEvent(enter);
                }),
                Press(dialog, wxID_OK)};
    });
    wxCommandEvent menu(wxEVT_MENU, ControlId("ID_MENU_CAMERAS"));
    // Returns only after the modal dialog has closed, so the script has to be queued before it.
    frame.ProcessWindowEvent(menu);

    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_TRUE(slotHeld);
    for (int slot = 0; slot < VideoCam::kSlots; ++slot) {
        EXPECT_FALSE(frame.camera->IsSlotActive(slot)) << slot;
    }
    EXPECT_TRUE(GetGuiParameters().LoadWindowPosAndSize(kCamConfigWindow, false).resize);
    // A second ParaFile reads from disk, so values held only in memory would not pass.
    ParaFile written(ParaFile::kUpdate);
    ASSERT_TRUE(written.Open(dirs_.Config() / "GuiSettings.txt"));
    std::string name;
    EXPECT_TRUE(written.GetStringIdx("CamName:", 0, name));
    EXPECT_EQ(name, "Spindle camera");
}

} // namespace
} // namespace talvex::test
