// "CamSetup" in a real window over a camera model on a fake capture: what it shows without a
// camera and with two, the property rows and resolutions following the selected camera, the
// display slot it holds, the failed probe, "Deactivate module" and the fields' bad input.
#include "ui/dialogs/camera/CamView.h"

#include "core/GuiParameters.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "support/FakeCapture.h"
#include "support/ModalAnswerer.h"
#include "support/ModalScript.h"
#include "support/TempConfigDir.h"
#include "ui/widgets/myTextCtrl.h"

#include <filesystem>
#include <optional>
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace talvex {
namespace {

using test::FakeCapture;
using test::FakeCaptureDevice;

// Copies the entries into plain UTF-8 strings so a whole list can be compared at once, order
// included.
std::vector<std::string> ChoiceEntries(const wxChoice* choice)
{
    std::vector<std::string> entries;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        entries.push_back(std::string(choice->GetString(i).utf8_str()));
    return entries;
}

std::string Text(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Raises the event the control raises when the operator changes it.
void Choose(wxChoice* choice, int index)
{
    // Setting the selection raises no event by itself, so the handler runs once, from the event
    // sent below. The other helpers here follow the same pattern.
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->ProcessWindowEvent(event);
}

void Select(wxRadioBox* box, int index)
{
    box->SetSelection(index);
    wxCommandEvent event(wxEVT_RADIOBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(index);
    box->ProcessWindowEvent(event);
}

void Select(wxRadioButton* button)
{
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

void Enter(wxTextCtrl* field, const char* text)
{
    // ChangeValue() raises no text event, unlike SetValue(), so the view hears only of the Enter
    // key.
    field->ChangeValue(text);
    wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
    event.SetEventObject(field);
    field->ProcessWindowEvent(event);
}

// Acts as the end of a slider movement: the thumb already stands at `value` when the changed event
// arrives.
void Release(wxSlider* slider, int value)
{
    slider->SetValue(value);
    wxScrollEvent event(wxEVT_SCROLL_CHANGED, slider->GetId(), value);
    event.SetEventObject(slider);
    slider->ProcessWindowEvent(event);
}

int ActiveSlots(const VideoCam& camera)
{
    int active = 0;
    for (int slot = 0; slot < VideoCam::kSlots; ++slot)
        active += camera.IsSlotActive(slot) ? 1 : 0;
    return active;
}

// These tests use the program-wide parameter files and GUI parameters, opened over a temporary
// folder. `folders_` is a member, so it exists before SetUp() opens the files.
class CamViewTest : public ::testing::Test {
protected:
    void SetUp() override { OpenParameterFiles(); }
    void TearDown() override
    {
        // The model was built with the GuiSettings file, so it has to go before the parameter
        // files are closed.
        camera_.reset();
        CloseParameterFiles(false);
        // This flag is global and would otherwise carry over from the deactivation test into the
        // next one.
        GetGuiParameters().camSupport = false;
    }

    // Builds the model around a fake with the given devices and enumerates them, so the cameras
    // exist before a view is created. Anything a view should find at opening must be set between
    // this call and its constructor.
    VideoCam& Make(std::vector<FakeCaptureDevice> devices)
    {
        auto capture = std::make_unique<FakeCapture>(std::move(devices));
        // The model takes ownership on the next line; this pointer keeps the fake reachable for
        // scripting and for reading its calls.
        fake_ = capture.get();
        camera_ = std::make_unique<VideoCam>(std::move(capture), GetParameterFile(ParamFile::GuiSettings));
        camera_->EnumerateDevices();
        return *camera_;
    }

    // "Cam A" with two sizes and brightness and contrast, "Cam B" with one size and hue.
    static std::vector<FakeCaptureDevice> TwoCameras()
    {
        FakeCaptureDevice a;
        a.name = "Cam A";
        a.sizes = {{1280, 720}, {640, 480}};
        // The first two numbers are the slider's range, the fourth is the current value and the
        // last the default: this row opens at 100 and its default button gives 128. Settings left
        // unset get no row, so "Cam A" has two rows and "Cam B" one.
        a.settings[0] = VideoSetting{0, 255, 1, 100, kVideoSettingManual, 128};
        a.settings[1] = VideoSetting{0, 100, 5, 40, kVideoSettingManual, 50};
        FakeCaptureDevice b;
        b.name = "Cam B";
        b.sizes = {{800, 600}};
        b.settings[2] = VideoSetting{-180, 180, 1, 10, kVideoSettingManual, 0};
        return {a, b};
    }

    test::TempConfigDir folders_;
    FakeCapture* fake_ = nullptr;
    std::unique_ptr<VideoCam> camera_;
};

TEST_F(CamViewTest, WithoutACameraOnlyNothingSelectedAndTheDefaultsAreShown)
{
    VideoCam& camera = Make({});
    CamView view(nullptr, camera);
    // Entry 0 is no camera, so in this window the index of an entry equals the model's camera
    // number, counted from 1.
    EXPECT_EQ(ChoiceEntries(view.cameraChoice), std::vector<std::string>{"nothing selected"});
    EXPECT_EQ(view.cameraChoice->GetSelection(), 0);
    EXPECT_EQ(Text(view.nameField->GetValue()), "MyCamera");
    EXPECT_FALSE(view.nameField->IsEnabled());
    EXPECT_EQ(Text(view.deviceLabel->GetLabel()), "") << "no device exists";
    EXPECT_TRUE(view.picturePage->GetChildren().empty());
    EXPECT_TRUE(view.resolutionChoice->IsEmpty());
    EXPECT_EQ(view.DisplaySlot(), -1);
    // The cross pad addresses no camera: the position fields stay empty.
    test::ClickButton(view.crossButtons[int(CrossMove::Left)]);
    test::ClickButton(view.crossButtons[int(CrossMove::Reset)]);
    EXPECT_TRUE(view.crossXField->IsEmpty());
    // The resources folder holds no "images/resetcam.png".
    EXPECT_EQ(dynamic_cast<wxBitmapButton*>(view.crossButtons[int(CrossMove::Reset)]), nullptr);
    EXPECT_EQ(Text(view.crossButtons[int(CrossMove::Reset)]->GetLabel()), "Reset");
}

TEST_F(CamViewTest, TheSelectedCameraBringsItsRowsResolutionsAndOneDisplaySlot)
{
    VideoCam& camera = Make(TwoCameras());
    camera.SetCircleRadius(1, 12.7);
    // The image has to be in place before the view is built, because the constructor decides
    // whether the reset button shows a picture or the text "Reset".
    folders_.Write("resources/images/resetcam.png",
                   *test::TempConfigDir::Read(std::filesystem::path(TALVEX_SOURCE_RESOURCES) / "images/resetcam.png"));
    CamView view(nullptr, camera);
    EXPECT_NE(dynamic_cast<wxBitmapButton*>(view.crossButtons[int(CrossMove::Reset)]), nullptr);

    EXPECT_EQ(ChoiceEntries(view.cameraChoice), (std::vector<std::string>{"nothing selected", "Cam A", "Cam B"}));
    EXPECT_EQ(view.cameraChoice->GetSelection(), 1);
    EXPECT_EQ(view.SelectedCamera(), 1);
    EXPECT_EQ(Text(view.nameField->GetValue()), "Cam A");
    // The radius of 12.7 is shown as a whole diameter, 25.4 cut to 25.
    EXPECT_EQ(view.circleSlider->GetValue(), 25);
    EXPECT_EQ(Text(view.crossXField->GetValue()), "50.00%");
    ASSERT_EQ(view.Rows().Rows().size(), 2u);
    EXPECT_EQ(view.RowSlider(0)->GetValue(), 100);
    EXPECT_EQ(view.RowSlider(1)->GetMax(), 100);
    // The device runs at the largest size after the probe; that entry is the selected one.
    EXPECT_EQ(ChoiceEntries(view.resolutionChoice), (std::vector<std::string>{"1280 x 720", "640 x 480"}));
    EXPECT_EQ(view.resolutionChoice->GetSelection(), 0);
    EXPECT_EQ(ActiveSlots(camera), 1);

    // "Default Value": the device and the slider get the default, the slider raising nothing.
    fake_->ClearCalls();
    // Moves the slider off its value without an event, so the 128 checked below must come from the
    // button and the 7 never reaches the device.
    view.RowSlider(0)->SetValue(7);
    test::ClickButton(view.RowDefaultButton(0));
    EXPECT_EQ(view.RowSlider(0)->GetValue(), 128);
    // Device 0, setting 0, value 128. A single call proves that moving the slider to the default
    // did not send the value a second time.
    EXPECT_EQ(fake_->Calls(), std::vector<std::string>{"set 0 0 128 1"});
    fake_->ClearCalls();
    Release(view.RowSlider(1), 60);
    // The same device, but setting 1, which belongs to the second row.
    EXPECT_EQ(fake_->Calls(), std::vector<std::string>{"set 0 1 60 1"});

    Choose(view.cameraChoice, 2);
    EXPECT_EQ(view.SelectedCamera(), 2);
    EXPECT_EQ(Text(view.nameField->GetValue()), "Cam B");
    ASSERT_EQ(view.Rows().Rows().size(), 1u);
    // Row 0 is now the hue, setting 2 of "Cam B". Row numbers count the rows on display and are
    // not the numbers of the settings.
    EXPECT_EQ(view.RowSlider(0)->GetMin(), -180);
    EXPECT_EQ(ChoiceEntries(view.resolutionChoice), std::vector<std::string>{"800 x 600"});
    EXPECT_EQ(view.resolutionChoice->GetSelection(), 0);
    EXPECT_EQ(ActiveSlots(camera), 1) << "the first camera's slot given back";

    // "nothing selected": rows gone, picture stopped, the other controls keep camera 2's values.
    Choose(view.cameraChoice, 0);
    EXPECT_TRUE(view.Rows().Rows().empty());
    EXPECT_TRUE(view.picturePage->GetChildren().empty());
    EXPECT_EQ(view.DisplaySlot(), -1);
    EXPECT_EQ(ActiveSlots(camera), 0);
    EXPECT_EQ(Text(view.nameField->GetValue()), "Cam B");
    // A camera number the model does not know changes nothing.
    Select(view.mirrorBox, 3);
    test::ClickButton(view.crossButtons[int(CrossMove::Left)]);
    double angle = 0.0;
    // The name field still shows "Cam B", yet the mirror choice must not reach camera 2: what
    // counts is the selected number, 0, not the values left in the controls.
    EXPECT_EQ(camera.GetFlags(2, angle), 0);
    EXPECT_EQ(Text(view.crossXField->GetValue()), "50.00%");
}

TEST_F(CamViewTest, PictureControlsKeepTheAngleAndUnreadableAngleTextGivesZero)
{
    VideoCam& camera = Make(TwoCameras());
    CamView view(nullptr, camera);
    Select(view.rotationButtons[int(CamRotation::Adjustable)]);
    EXPECT_TRUE(view.angleField->IsEnabled());
    double angle = -1.0;
    // Choosing the adjustable rotation only opens the angle field. The flag and the angle go to
    // the model together on Enter.
    EXPECT_EQ(camera.GetFlags(1, angle), 0) << "nothing sent before Enter";
    Enter(view.angleField, "12");
    Select(view.mirrorBox, 1);
    // The 32 comes from the adjustable rotation and the 1 from the mirror entry. Changing the
    // mirror sends the whole set again, so it must carry the rotation and the 12 degrees along.
    EXPECT_EQ(camera.GetFlags(1, angle), 32 | 1);
    EXPECT_EQ(angle, 12.0);
    Enter(view.angleField, "x");
    // Text that is no number changes the angle only; rotation and mirror stay set.
    EXPECT_EQ(camera.GetFlags(1, angle), 32 | 1);
    EXPECT_EQ(angle, 0.0);

    // Shown again when the camera is selected anew.
    Choose(view.cameraChoice, 0);
    // Leaving the camera and coming back makes the view fill these controls from the model.
    Choose(view.cameraChoice, 1);
    EXPECT_TRUE(view.rotationButtons[int(CamRotation::Adjustable)]->GetValue());
    EXPECT_EQ(view.mirrorBox->GetSelection(), 1);
    EXPECT_TRUE(view.angleField->IsEnabled());
}

TEST_F(CamViewTest, AFailedProbeIsReportedAndLeavesTheResolutionsEmpty)
{
    VideoCam& camera = Make(TwoCameras());
    // Must be set before the view is built, because the probe runs in its constructor.
    fake_->Device(0).refuseSetup = true;
    test::ModalAnswerer answerer;
    // The message box opens inside the constructor and would block the test there, so its answer
    // is prepared first.
    answerer.Answer(wxID_OK);
    CamView view(nullptr, camera);
    // Fatal on failure, since the next line reads element 0.
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].message, "Error during enumerate HW resolutions.");
    EXPECT_TRUE(view.resolutionChoice->IsEmpty());
    EXPECT_EQ(Text(view.nameField->GetValue()), "Cam A") << "the other settings shown";
    EXPECT_EQ(view.Rows().Rows().size(), 2u);
}

TEST_F(CamViewTest, OkAndCancelGiveTheDisplaySlotBack)
{
    VideoCam& camera = Make(TwoCameras());
    // Both rounds use the same model. The second view gets slot 0 again only because the first one
    // returned it.
    for (const int button : {wxID_OK, wxID_CANCEL}) {
        CamView view(nullptr, camera);
        EXPECT_EQ(view.DisplaySlot(), 0);
        // The button is pressed once the dialog is on screen; RunModal() then returns the id it
        // was closed with, which must be the pressed button's own.
        EXPECT_EQ(test::RunModal(view, {test::WaitFor([&view] { return view.IsShownOnScreen(); }),
                                        test::Press(view, button)}),
                  button);
        EXPECT_EQ(view.DisplaySlot(), -1);
        EXPECT_EQ(ActiveSlots(camera), 0) << button;
    }
}

TEST_F(CamViewTest, DeactivateModulePurgesTheCamerasAndSwitchesTheModuleOff)
{
    VideoCam& camera = Make(TwoCameras());
    // Switched on first, so that finding it off later is the work of the button.
    GetGuiParameters().camSupport = true;
    ParaFile& settings = GetParameterFile(ParamFile::GuiSettings);
    // Puts the camera keys into the settings and the file. Without them the purge would have
    // nothing to remove and the checks at the end would prove nothing.
    camera.SaveConfig(settings);
    const std::filesystem::path file = folders_.Config() / "GuiSettings.txt";
    const std::optional<std::string> saved = test::TempConfigDir::Read(file);
    // `saved` is tested before it is used, as the file may not have been readable.
    ASSERT_TRUE(saved && saved->find("CamName:") != std::string::npos);
    CamView view(nullptr, camera);
    test::ModalAnswerer answerer;
    answerer.Answer(wxID_OK);
    test::ClickButton(view.deactivateButton);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Camera module");
    EXPECT_EQ(answerer.Seen()[0].message, "Please restart the software to deactivate\nthe camera module.");
    // The view stays open after the purge while the model has no cameras left, so the controls
    // that would address one are disabled.
    EXPECT_FALSE(view.deactivateButton->IsEnabled());
    EXPECT_FALSE(view.cameraChoice->IsEnabled());
    EXPECT_FALSE(view.RowSlider(0)->IsEnabled());
    EXPECT_FALSE(GetGuiParameters().camSupport);
    EXPECT_EQ(camera.GetDeviceCount(), 0);
    // The keys are gone from the lines in memory only: the next save writes them.
    std::string name;
    EXPECT_FALSE(settings.GetStringIdx("CamName:", 0, name));
    // The file still holds the text read before the click, camera keys included, although the
    // lookup in memory no longer finds them.
    EXPECT_EQ(test::TempConfigDir::Read(file), saved);
}

} // namespace
} // namespace talvex
