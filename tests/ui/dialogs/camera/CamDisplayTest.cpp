// "Camera Display" in a real window over the camera model with two fake devices and a main
// window that records what reaches it: one display slot at a time, the circle slider, the Z jog
// held on its buttons and the toggle that follows the main window's answer.
#include "ui/dialogs/camera/CamDisplay.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "support/FakeCapture.h"
#include "support/GuiTest.h"
#include "support/TempConfigDir.h"
#include "ui/widgets/ImagePanel.h"
#include "views/camera/VideoCam.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvex {
namespace {

using Calls = std::vector<std::string>;

// Stands in for the main window: it grants every right, answers as the test has set it and appends
// each movement request to `calls`, so a test can compare content and order in one step.
class RecordingFrame : public CamDisplayFrame {
public:
    bool CheckRight(RightId) override { return true; }
    bool MoveToCamera(bool towards) override
    {
        // Recorded before the answer is given, so a refused move appears in `calls` as well.
        calls.push_back(towards ? "move towards" : "move back");
        return !refuseMove;
    }
    void SetOffsetToCamera() override { calls.push_back("offset"); }
    bool JogStart(int axis, int direction) override
    {
        calls.push_back("jog " + std::to_string(axis) + " " + std::to_string(direction));
        return true;
    }
    void JogStop() override { calls.push_back("jog stop"); }
    // The coordinates are ignored: the pointer counts as over a button exactly when that button's
    // address is in `pointerOn`. Null therefore means off both buttons, and a test must set it
    // before it sends a press.
    bool IsPointInButton(const wxWindow& button, int, int) const override { return &button == pointerOn; }

    const wxWindow* pointerOn = nullptr;
    bool refuseMove = false;
    Calls calls;
};

// Each test gets a camera model with two named fake devices and opens the window through
// WithDisplay(), so that checks can be made both while it exists and after it is gone.
class CamDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir_.Config());
        ASSERT_TRUE(settings_.Create(dir_.Config() / "GuiSettings.txt"));
        std::vector<test::FakeCaptureDevice> devices(2);
        devices[0].name = "Spindle camera";
        devices[1].name = "Table camera";
        auto capture = std::make_unique<test::FakeCapture>(devices);
        // Taken before the move, since `capture` is empty afterwards. The model owns the fake, so
        // this pointer is good only as long as `camera_` lives.
        fake_ = capture.get();
        camera_ = std::make_unique<VideoCam>(std::move(capture), settings_);
        // The devices become cameras of the model through this call. If the count is wrong, the
        // fatal assertion keeps the test body from running.
        ASSERT_EQ(camera_->EnumerateDevices(), 2);
    }

    // The window on top of a shown frame, as the main window has it.
    void WithDisplay(const std::function<void(CamDisplay&)>& body)
    {
        test::RunInWindow([&](wxFrame& parent) {
            const wxBitmap picture(CamDisplay::kPictureSize, CamDisplay::kPictureSize);
            auto* display = new CamDisplay(&parent, *camera_, frame_, picture, picture);
            display->Show();
            // Gives the window time to handle its show events before the body looks at its
            // controls.
            test::PumpEvents(20);
            body(*display);
            display->Destroy();
            // Destroying a top-level window is deferred to the event loop. Pumping here lets the
            // destructor run, so a check after WithDisplay() sees the slots as the destroyed
            // window left them.
            test::PumpEvents(10);
        });
    }

    // Sends the event straight to the button's handler without moving the real pointer.
    // ProcessEvent() returns after the handlers have run, so results can be checked on the next
    // line.
    static void Mouse(wxWindow* button, wxEventType type)
    {
        wxMouseEvent event(type);
        event.SetEventObject(button);
        event.SetId(button->GetId());
        button->GetEventHandler()->ProcessEvent(event);
    }

    // Counts over all slots of the model, which also reveals a slot the window has forgotten;
    // DisplaySlot() alone would not show that.
    int ActiveSlots() const
    {
        int active = 0;
        for (int slot = 0; slot < VideoCam::kSlots; ++slot)
            active += camera_->IsSlotActive(slot) ? 1 : 0;
        return active;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // camera model goes before the settings it was built with, and the folder goes last.
    test::TempConfigDir dir_;
    ParaFile settings_{ParaFile::kUpdate};
    test::FakeCapture* fake_ = nullptr;
    std::unique_ptr<VideoCam> camera_;
    RecordingFrame frame_;
};

TEST_F(CamDisplayTest, HoldsOneDisplaySlotForTheChosenCameraAndGivesItBack)
{
    WithDisplay([&](CamDisplay& display) {
        ASSERT_EQ(display.cameraChoice->GetCount(), 2U);
        EXPECT_EQ(display.cameraChoice->GetString(1), "Table camera");
        EXPECT_EQ(display.cameraChoice->GetSelection(), 0);
        EXPECT_EQ(display.SelectedCamera(), 0);
        EXPECT_EQ(display.DisplaySlot(), 0);

        // SetSelection() raises no event in wxWidgets, so the choice event is built and sent by
        // hand.
        display.cameraChoice->SetSelection(1);
        wxCommandEvent choose(wxEVT_CHOICE, display.cameraChoice->GetId());
        choose.SetEventObject(display.cameraChoice);
        display.cameraChoice->GetEventHandler()->ProcessEvent(choose);
        EXPECT_EQ(display.SelectedCamera(), 1);
        EXPECT_EQ(ActiveSlots(), 1) << "the old slot went before the new one came";
        EXPECT_TRUE(camera_->IsSlotActive(display.DisplaySlot()));

        // The pictures of camera 2 reach the panel through the slot.
        fake_->Deliver();
        // The timer step is called directly after the delivery, so the test does not have to wait
        // for a running timer.
        camera_->OnTimer();
        EXPECT_TRUE(display.picturePanel->GetBitmap().IsOk());

        // A close request gives the slot back and hides the window.
        display.Close();
        test::PumpEvents(20);
        // -1 stands for no slot. The window object still exists after the close, which is why it
        // can be questioned here and shown again below.
        EXPECT_EQ(display.DisplaySlot(), -1);
        EXPECT_EQ(ActiveSlots(), 0);
        EXPECT_FALSE(display.IsShown());

        // Shown again, choosing a camera takes a slot again; destroying the window gives it back.
        display.Show();
        display.OpenSelectedCamera();
        EXPECT_EQ(ActiveSlots(), 1);
    });
    EXPECT_EQ(ActiveSlots(), 0);
}

TEST_F(CamDisplayTest, TheCircleSliderShowsTheDiameterAndOnlyItsThumbChangesIt)
{
    camera_->SetCircle(1, false, CamColour{});
    // The slider works in whole diameters: radius 12.7 gives 25.4, shown as 25. The model counts
    // cameras from 1, so its camera 1 is entry 0 in this window's choice.
    camera_->SetCircleRadius(1, 12.7);
    WithDisplay([&](CamDisplay& display) {
        EXPECT_FALSE(display.circleLabel->IsShown());
        EXPECT_FALSE(display.circleSlider->IsShown());
        EXPECT_EQ(display.circleSlider->GetValue(), 25);

        camera_->SetCircle(1, true, CamColour{});
        // The window is already open when the circle is switched on; opening the camera again
        // makes it read the new state and show the label and slider.
        display.OpenSelectedCamera();
        EXPECT_TRUE(display.circleLabel->IsShown());
        EXPECT_TRUE(display.circleSlider->IsShown());

        auto scroll = [&](wxEventType type, int value) {
            // Moves the thumb without raising an event, so the model can only react to the scroll
            // event sent below.
            display.circleSlider->SetValue(value);
            wxScrollEvent event(type, display.circleSlider->GetId(), value);
            event.SetEventObject(display.circleSlider);
            display.circleSlider->GetEventHandler()->ProcessEvent(event);
        };
        scroll(wxEVT_SCROLL_THUMBTRACK, 37);
        // Half of the slider's 37.
        EXPECT_DOUBLE_EQ(camera_->GetCircleRadius(1), 18.5);
        // Keys and clicks beside the thumb move the slider only.
        scroll(wxEVT_SCROLL_LINEUP, 38);
        scroll(wxEVT_SCROLL_PAGEDOWN, 48);
        scroll(wxEVT_SCROLL_CHANGED, 48);
        // Taking over the final position 48 would have given 24.
        EXPECT_DOUBLE_EQ(camera_->GetCircleRadius(1), 18.5);
    });
}

TEST_F(CamDisplayTest, TheZJogRunsWhileTheLeftButtonIsHeldOnAJogButton)
{
    std::vector<std::string> log;
    const ScopedLogSink sink([&](std::string_view line) { log.emplace_back(line); });
    // The log mask is global, so it is kept here and put back at the end for the tests that
    // follow.
    const int mask = GetLogMask();
    SetLogMask(kLogUserActions);
    WithDisplay([&](CamDisplay& display) {
        frame_.pointerOn = display.upButton;
        Mouse(display.upButton, wxEVT_LEFT_DOWN);
        EXPECT_TRUE(display.JogActive());
        // Leaving the button must end the jog just as a release does, otherwise the axis would go
        // on moving with no button held.
        Mouse(display.upButton, wxEVT_LEAVE_WINDOW);
        EXPECT_FALSE(display.JogActive());
        // Axis 2 with direction 1 is up; the down button sends -1.
        EXPECT_EQ(frame_.calls, (Calls{"jog 2 1", "jog stop"}));
        int clicks = 0;
        for (const std::string& line : log)
            clicks += line.find("UserAction: CameraDisplay JogMouseClick") != std::string::npos ? 1 : 0;
        // One press gives one log line; the leave event adds none.
        EXPECT_EQ(clicks, 1);

        frame_.calls.clear();
        frame_.pointerOn = display.downButton;
        // `pointerOn` already names this button, so it is the kind of event, not the pointer's
        // place, that keeps the jog from starting.
        Mouse(display.downButton, wxEVT_RIGHT_DOWN);
        Mouse(display.downButton, wxEVT_LEFT_DCLICK);
        EXPECT_TRUE(frame_.calls.empty()) << "only a left press starts a jog";
        Mouse(display.downButton, wxEVT_LEFT_DOWN);
        Mouse(display.downButton, wxEVT_LEFT_UP);
        EXPECT_EQ(frame_.calls, (Calls{"jog 2 -1", "jog stop"}));

        // A press whose pointer is found off both buttons stops, it does not start.
        frame_.calls.clear();
        frame_.pointerOn = nullptr;
        Mouse(display.upButton, wxEVT_LEFT_DOWN);
        // No jog is running at this point, so not even a "jog stop" reaches the main window.
        EXPECT_TRUE(frame_.calls.empty());
    });
    SetLogMask(mask);
}

TEST_F(CamDisplayTest, TheMoveToggleStandsWhereTheMainWindowAnswered)
{
    WithDisplay([&](CamDisplay& display) {
        auto press = [&] {
            // A real toggle button changes its state before it raises its event, so the helper
            // flips the value first and then reports it.
            display.moveToggle->SetValue(!display.moveToggle->GetValue());
            wxCommandEvent event(wxEVT_TOGGLEBUTTON, display.moveToggle->GetId());
            event.SetEventObject(display.moveToggle);
            event.SetInt(display.moveToggle->GetValue() ? 1 : 0);
            display.moveToggle->GetEventHandler()->ProcessEvent(event);
        };
        press();
        EXPECT_TRUE(display.moveToggle->GetValue());
        frame_.refuseMove = true;
        press();
        // The press had already flipped the toggle off. When the main window refuses the move
        // back, the handler has to set it on again.
        EXPECT_TRUE(display.moveToggle->GetValue()) << "refused: still at the camera";
        frame_.refuseMove = false;
        press();
        EXPECT_FALSE(display.moveToggle->GetValue());

        wxCommandEvent click(wxEVT_BUTTON, display.offsetButton->GetId());
        click.SetEventObject(display.offsetButton);
        display.offsetButton->GetEventHandler()->ProcessEvent(click);
        // "move back" appears twice: once for the refused press and once for the repeated one that
        // succeeded.
        EXPECT_EQ(frame_.calls, (Calls{"move towards", "move back", "move back", "offset"}));
    });
}

} // namespace
} // namespace talvex
