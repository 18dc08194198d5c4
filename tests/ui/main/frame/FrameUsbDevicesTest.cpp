// The main window's USB device in the real frame: detection over a table of fakes, its events
// reaching the window, the modal guard switching the window as receiver, and the handwheel jog
// parameters the drivers ask for.
#include "ui/main/frame/FrameFixture.h"

#include "input/Hotkeys.h"
#include "input/RCEvent.h"
#include "input/USB_HandWheel.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/config/HotKeyDialog.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameUsbDevices.h"

#include <memory>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace talvex {
namespace {

// Checks how the main window finds, owns and switches its USB handwheel, with fakes in place of
// hardware. UseFakes swaps the window's candidate table for two factories; DetectHandwheels calls
// them, and each fake notes its receiver switching and its destruction in a shared DeviceLife. The
// tests read that log to see which device was kept and who was receiving. Input is simulated by
// queuing RCEvents to the window, so nothing happens until events are pumped or a modal dialog
// runs its loop.
struct DeviceLife {
    std::vector<std::string> lines;
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

class FakeFrameDevice : public USB_HandWheel {
public:
    FakeFrameDevice(std::shared_ptr<DeviceLife> life, wxEvtHandler* receiver, bool connected)
        : life_(std::move(life)), receiver_(receiver), connected_(connected)
    {
    }
    // Written during destruction, so the log is held by shared pointer and can still be read when
    // the device is gone.
    ~FakeFrameDevice() override { life_->lines.push_back("destroyed"); }
    int AddReceiver(wxEvtHandler*) override { return 1; }
    bool RemoveReceiver(int) override { return true; }
    bool RemoveReceiver(wxEvtHandler*) override { return true; }
    void EnableReceiver(bool on, wxEvtHandler* handler) override
    {
        // The receiver given to the constructor serves only for this comparison: the window is
        // logged as "frame", any other handler, such as a dialog, as "other".
        life_->lines.push_back(std::string(handler == receiver_ ? "frame" : "other") + (on ? " on" : " off"));
    }
    bool UpdateDisplay() override { return true; }
    bool ResetDisplay() override { return true; }
    bool IsSwitchOn() override { return false; }
    bool IsConnected() override { return connected_; }
    bool Init() override { return connected_; }
    // The same 3 is expected in HandwheelSource once this device has been found.
    int GetType() override { return 3; }
    void SetValue(double) override {}

private:
    std::shared_ptr<DeviceLife> life_;
    wxEvtHandler* receiver_;
    bool connected_;
};

class FrameUsbDevicesTest : public test::FrameFixture {
protected:
    // A remote control that does not answer, then a handwheel that answers when `found`.
    void UseFakes(Talvex2Frame& frame, bool found)
    {
        // Two steps: the outer call fixes whether the device answers, the inner lambda is the
        // factory that gets the receiver. The log pointer is captured by value, so a factory does
        // not depend on the fixture.
        auto make = [life = life](bool connected) {
            return [life, connected](wxEvtHandler* receiver) -> std::unique_ptr<USB_HandWheel> {
                return std::make_unique<FakeFrameDevice>(life, receiver, connected);
            };
        };
        frame.UsbDevices().candidates = {{"Checking for fake remote", "fake remote found", "Fake remote", false, make(false)},
                                         {"Checking for fake wheel", "fake wheel found", "Fake wheel", true, make(found)}};
    }

    std::shared_ptr<DeviceLife> life = std::make_shared<DeviceLife>();
};

TEST_F(FrameUsbDevicesTest, AFoundHandwheelIsBoundToTheWindowUntilItCloses)
{
    Talvex2Frame& frame = Build();
    Show();
    UseFakes(frame, true);
    // Starts from 0 so that the 3 checked below must come from the detection.
    GetMachineSettings().HandwheelSource = 0;
    frame.DetectHandwheels();
    ASSERT_NE(frame.UsbHandwheel, nullptr);
    EXPECT_EQ(GetMachineSettings().HandwheelSource, 3);
    // "destroyed" is the remote that did not answer, "frame on" the wheel that did. A single
    // "destroyed" shows that the wheel was kept.
    EXPECT_EQ(life->lines, (std::vector<std::string>{"destroyed", "frame on"}));

    // A queued event reaches the window.
    RCEvent event(RC_DATA_EVENT);
    event.SetFlags(kRcFeedOverride).SetFeedOverride(70);
    // QueueEvent takes ownership and deletes the event later, so it gets a heap clone and never
    // the local object.
    frame.GetEventHandler()->QueueEvent(event.Clone());
    test::PumpEvents(50);
    EXPECT_DOUBLE_EQ(frame.GetFeedOverride(), 70);

    // The modal guard switches the window off as receiver and back on.
    frame.SuspendInputDevices();
    frame.ResumeInputDevices();
    EXPECT_EQ(life->lines, (std::vector<std::string>{"destroyed", "frame on", "frame off", "frame on"}));

    // There is no second detection.
    frame.DetectHandwheels();
    // Trying the candidates again would have added at least one more "destroyed" to the four
    // lines.
    EXPECT_EQ(life->lines.size(), 4u);

    GetMachineSettings().HandwheelSource = 0;
    // The window owns the device, so closing it must add the last "destroyed".
    DestroyFrame();
    EXPECT_EQ(life->lines.back(), "destroyed");
}

// A button press and a wheel claim queued just before a modal dialog opened reach the window
// while the dialog is open: neither may act under it.
TEST_F(FrameUsbDevicesTest, DeviceEventsQueuedBeforeAModalDialogDoNothingUnderIt)
{
    // The file below holds the same pair as HK_Actnum_00=53 and HK_Key_00=9, so the reload on
    // Cancel leaves the button assigned for the second half of the test.
    constexpr int kToggleM8 = 53, kButton = 9;
    // The dialog's Cancel reloads the table from the file.
    dirs_.Write("config/Hotkeys.txt",
                "HK_File_Version=3\r\nHK_Actnum_00=53\r\nHK_Type_00=3\r\nHK_Key_00=9\r\n");
    ParaFile& file = GetParameterFile(ParamFile::Hotkeys);
    ASSERT_TRUE(OpenParameterFile(file, "Hotkeys.txt"));
    Talvex2Frame& frame = Build();
    Show();
    UseFakes(frame, true);
    frame.DetectHandwheels();
    ASSERT_NE(frame.UsbHandwheel, nullptr);
    ASSERT_TRUE(frame.hotkeys->ReassignKey(kToggleM8, HotkeyAssignment::MakeRemoteButton(kButton)));
    // Cloning also lets the same press and release be queued again after the dialog.
    auto queue = [&frame](RCEvent& event) { frame.GetEventHandler()->QueueEvent(event.Clone()); };
    RCEvent press(RC_DATA_EVENT);
    press.SetFlags(kRcButton).SetButton(kButton).SetPressed(true);
    RCEvent release(RC_DATA_EVENT);
    release.SetFlags(kRcButton).SetButton(kButton).SetPressed(false);
    RCEvent claim(RC_DATA_EVENT);
    claim.SetFlags(kRcAxis).SetAxis(0).SetPresetIndex(0);
    GetMachineSettings().WarnHomeMode = 2; // the claim asks no homing question

    test::ModalAnswerer answerer;
    int ticks = 0;
    answerer.Script([&](wxDialog& shown) -> std::vector<test::ModalStep> {
        // Keeps the dialog open until the condition has been asked eleven times, which gives the
        // queued events time to arrive under it.
        return {test::WaitFor([&] { return ++ticks > 10; }), test::Press(shown, wxID_CANCEL)};
    });
    // The three events are queued first; the menu command then opens the dialog, and its modal
    // loop delivers them. The pump after it is counted too, so a press merely held back until the
    // dialog closed would also show.
    const int underDialog = LinesWhile("ExecuteCommand: M8", [&] {
        queue(press);
        queue(release);
        queue(claim);
        wxCommandEvent command(wxEVT_MENU, frame.menuHotkeys->GetId());
        frame.ProcessWindowEvent(command);
        test::PumpEvents(50);
    });
    EXPECT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(underDialog, 0);
    EXPECT_EQ(frame.MachineSide().state.ActionState, kActionNone);

    // Afterwards the same button acts.
    const int afterwards = LinesWhile("ExecuteCommand: M8", [&] {
        queue(press);
        queue(release);
        test::PumpEvents(50);
    });
    EXPECT_EQ(afterwards, 1);
    file.Close();
}

TEST_F(FrameUsbDevicesTest, HotkeysDialogTeachesTheWindowsDevice)
{
    Talvex2Frame& frame = Build();
    Show();
    UseFakes(frame, true);
    frame.DetectHandwheels();
    ASSERT_NE(frame.UsbHandwheel, nullptr);

    test::ModalAnswerer answerer;
    bool teachEnabled = false;
    bool dialogReceives = false;
    answerer.Script([&](wxDialog& shown) -> std::vector<test::ModalStep> {
        auto& dialog = static_cast<HotKeyDialog&>(shown);
        return {test::Do([&] {
                    teachEnabled = dialog.remoteTeach->IsEnabled();
                    // "other on" is logged when a handler other than the window is switched on as
                    // receiver, here the open dialog.
                    dialogReceives = life->Has("other on");
                }),
                test::Press(shown, wxID_CANCEL)};
    });
    wxCommandEvent command(wxEVT_MENU, frame.menuHotkeys->GetId());
    frame.ProcessWindowEvent(command);
    EXPECT_EQ(answerer.Seen().size(), 1u);
    EXPECT_TRUE(teachEnabled);
    EXPECT_TRUE(dialogReceives) << "the dialog takes the device's events meanwhile";
}

TEST_F(FrameUsbDevicesTest, WithoutADeviceBothNoticesAppear)
{
    Talvex2Frame& frame = Build();
    Show();
    UseFakes(frame, false);
    test::ModalAnswerer answerer;
    answerer.Answer(wxID_OK);
    // The box of our own passes the hook twice: before it builds its window, then shown.
    answerer.Answer(wxID_NONE);
    // Stays -1 when the box has no static text, which fails the margin check as well.
    int textTop = -1;
    answerer.Script([&](wxDialog& shown) -> std::vector<test::ModalStep> {
        return {test::Do([&] {
                    for (wxWindow* child : shown.GetChildren())
                        if (dynamic_cast<wxStaticText*>(child))
                            textTop = child->GetPosition().y;
                }),
                test::Press(shown, wxID_OK)};
    });
    frame.DetectHandwheels();
    EXPECT_EQ(frame.UsbHandwheel, nullptr);
    EXPECT_GE(textTop, 5) << "the notice's text needs a margin above it";
    // Two notices make three entries, because the second passes the hook twice; its text is
    // measured on the last pass, when it is shown.
    ASSERT_EQ(answerer.Seen().size(), 3u);
    EXPECT_EQ(answerer.Seen()[0].title, "Important information");
    EXPECT_EQ(answerer.Seen()[1].title, "Warning");
    EXPECT_EQ(answerer.Seen()[1].message, "A third party USB Handwheel is not connected or powered off.");
    // Without a device the modal guard has nothing to switch.
    frame.SuspendInputDevices();
    frame.ResumeInputDevices();
    // Both candidates were dropped, and suspend and resume added no "on" or "off" line.
    EXPECT_EQ(life->lines, (std::vector<std::string>{"destroyed", "destroyed"}));
}

TEST_F(FrameUsbDevicesTest, TheDriversGetTheirJogParametersAndCallsInTheGuiThread)
{
    Talvex2Frame& frame = Build();
    AxisParameters& p = GetAxisParameters();
    // The 600 comes back as a speed of 10, divided by 60 from per minute to per second; the step
    // of 0.2 passes unchanged.
    p.WheelLinSpeed1 = {-1, 600};
    p.WheelLinStep1 = {-1, 0.2};
    double step = 0, speed = 0;
    EXPECT_TRUE(frame.GetHandwheelJogParams(step, speed, 0, 0));
    EXPECT_DOUBLE_EQ(speed, 10);
    EXPECT_DOUBLE_EQ(step, 0.2);

    // The handwheel drivers' port: the call waits for the GUI thread's event loop.
    HandWheelFramePort& port = frame.UsbDevices();
    bool ran = false;
    // The lambda refers to locals of this test, so it has to run before the test returns; the
    // pumping below sees to that.
    port.CallInGuiThread([&] {
        double s = 0, v = 0;
        port.GetHandwheelJogParams(s, v, 0, 0);
        // Exact comparison works because the step is handed through without arithmetic.
        ran = s == 0.2;
    });
    // Still false although the caller is the GUI thread itself: the call is queued, not run on the
    // spot.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(test::PumpUntil([&] { return ran; }));
    // The axis parameters are global, so they are emptied again for the tests that follow.
    p.WheelLinSpeed1 = {};
    p.WheelLinStep1 = {};
}

} // namespace
} // namespace talvex
