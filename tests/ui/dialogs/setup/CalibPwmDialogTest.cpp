// "PWM Output Calibration" in a real window on a fake back end: the controls as built from the
// settings, a limit field emptied and saved, and a slider moved as the operator moves it.
#include "ui/dialogs/setup/CalibPwmDialog.h"

#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineStateFixture.h"
#include "support/FakeBackEnd.h"
#include "support/ModalAnswerer.h"
#include "support/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

namespace talvex::test {
namespace {

// Runs the calibration dialog modally and judges it by the settings it saves and by the calls the
// fake back end records. SetUp writes known limits and makes the fake active before a dialog is
// built, because the controls take their first values from the settings. The steps for the modal
// loop are queued before ShowModal, which blocks until OK is pressed. SaveCalibration then follows
// as a separate call.
class CalibPwmDialogTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        // The base goes first, so that the values below have the last word.
        MachineStateFixture::SetUp();
        MachineSettings& s = GetMachineSettings();
        s.MinS = 1000;
        s.MaxS = 24000;
        s.MinPwmDuty = 10;
        s.MaxPwmDuty = 90;
        s.MaxPwmVolt = 10;
        s.InvertPwm = true;
        SetActiveBackEnd(&backEnd_);
    }

    FakeBackEnd backEnd_;
};

TEST_F(CalibPwmDialogTest, BuiltFromTheSettingsAndAnEmptiedFieldSavesItsMinimum)
{
    CalibPwmDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "PWM Output Calibration");
    EXPECT_TRUE(dialog.HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(dialog.Coarse()->GetMax(), 1000);
    EXPECT_EQ(dialog.Fine()->GetMin(), -100);
    EXPECT_EQ(dialog.Fine()->GetValue(), 0);
    EXPECT_EQ(dialog.Field(PwmCalibration::kMinS)->GetValue(), "1000.0");
    EXPECT_EQ(dialog.Field(PwmCalibration::kMaxPwm)->GetValue(), "90.0");
    EXPECT_EQ(dialog.SpeedDisplay()->GetValue(), "1000.0");
    EXPECT_EQ(dialog.PwmDisplay()->GetValue(), "10.0");
    // 10 percent of the 10 volt maximum is 1.0.
    EXPECT_EQ(dialog.VoltDisplay()->GetValue(), "1.0");
    EXPECT_TRUE(dialog.InvertBox()->GetValue());
    EXPECT_FALSE(dialog.M3Box()->GetValue());

    ModalAnswerer answerer;
    wxTextCtrl* minS = dialog.Field(PwmCalibration::kMinS);
    answerer.Script([&](wxDialog&) -> std::vector<ModalStep> {
        return {Do([&] {
                    // The slider as the operator moves it: one request for the move.
                    dialog.Coarse()->SetValue(500);
                    // SetValue moves the slider silently, so the event a drag would cause is sent
                    // by hand with the same position.
                    wxCommandEvent moved(wxEVT_SLIDER, dialog.Coarse()->GetId());
                    moved.SetInt(500);
                    moved.SetEventObject(dialog.Coarse());
                    dialog.Coarse()->GetEventHandler()->ProcessEvent(moved);
                }),
                Do([minS] { minS->SetFocus(); }),
                WaitFor([minS] { return wxWindow::FindFocus() == minS; }),
                Do([minS] {
                    minS->SelectAll();
                    PressKey(WXK_BACK);
                }),
                WaitFor([minS] { return minS->GetValue().empty(); }),
                Press(dialog, wxID_OK)};
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(dialog.SaveCalibration());
    // The emptied field is stored as 0, not as the 1000 it opened with.
    EXPECT_EQ(GetMachineSettings().MinS, 0);
    EXPECT_TRUE(GetMachineSettings().InvertPwm);
    EXPECT_EQ(answerer.Seen().size(), 1u); // no notice
    const std::vector<std::string> calls = backEnd_.Calls();
    // Position 500 of 1000 asks for 50.0, and exactly once.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetAnalogOutput 5 50.0"), 1);
    ASSERT_GE(calls.size(), 2u);
    // Closing must end with the output switched off first and the analog value then set to zero,
    // even with InvertPwm on. The size check above keeps end() - 2 within the list.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"SetOutputNow 3 0", "SetAnalogOutput 5 0.0"}));
}

} // namespace
} // namespace talvex::test
