// "Calculation of axis parameters" in a real window, built as its opener builds it: the preset
// rows it opens with, the motor type, preset, gear and drive type handlers, the marking of wrong
// inputs and the way out.
#include "ui/dialogs/setup/CalcDrive.h"

#include "support/GuiTest.h"
#include "support/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex {
namespace {

using test::ClickButton;
using test::Do;
using test::Press;
using test::PumpEvents;
using test::RunModal;
using test::WaitFor;
using Texts = std::vector<std::string>;

// Works a live CalcDrive through its controls and reads the outcome back from its fields, colours
// and hint text. SetSelection, SetValue and ChangeValue send no command event in wxWidgets, so
// ChooseEntry and SetBox set the control and then send the event a user's click would cause. A
// field filled with ChangeValue therefore counts only once calculateButton, Enter or another
// handler starts a calculation. The fixture opens a fresh dialog for each test, and its helpers
// turn the dialog's state into strings and lists that compare in one step. Marked tests colours
// for equality, so the colour below must match the dialog's mark exactly.
const wxColour kCalcLightRed(255, 160, 160);
constexpr DriveInput kCalcMotorRows[] = {DriveInput::MotorRow1, DriveInput::MotorRow2, DriveInput::MotorRow3,
                                         DriveInput::MotorRow4, DriveInput::MotorRow5, DriveInput::MotorRow6};
constexpr DriveInput kCalcScrewFields[] = {DriveInput::Diameter, DriveInput::Pitch, DriveInput::CoreDiameter};

// Sets the zero-based entry before sending the event, so a handler sees the new choice whether it
// asks the control or the event. ProcessWindowEvent runs the handlers before it returns, so
// results can be checked on the next line.
void ChooseEntry(wxChoice* choice, int selection)
{
    choice->SetSelection(selection);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    // An event made by hand has no source until it is set here; a handler shared by several
    // controls could not tell which one changed.
    event.SetEventObject(choice);
    event.SetInt(selection);
    choice->ProcessWindowEvent(event);
}

void SetBox(wxCheckBox* box, bool on)
{
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    // wxCommandEvent::IsChecked reads this number, so it has to agree with the value just given to
    // the box.
    event.SetInt(on ? 1 : 0);
    box->ProcessWindowEvent(event);
}

class CalcDriveTest : public ::testing::Test {
protected:
    using enum DriveInput;

    // Shows the dialog without a modal loop, so the pump is what lets the toolkit handle the
    // events of building and showing. The first test reads the keyboard focus and depends on that.
    void SetUp() override
    {
        dialog = std::make_unique<CalcDrive>(nullptr);
        dialog->Show();
        PumpEvents(30);
    }
    // Destroys the window at once, then pumps, so that events left over from it are handled before
    // the next test opens its own.
    void TearDown() override
    {
        dialog.reset();
        PumpEvents(10);
    }

    std::string Value(DriveInput input) const
    {
        // The buffer from utf8_str lives only to the end of this statement; the string copies it
        // in time.
        return std::string(dialog->InputField(input)->GetValue().utf8_str());
    }
    Texts Values(std::initializer_list<DriveInput> inputs) const
    {
        Texts texts;
        for (DriveInput input : inputs)
            texts.push_back(Value(input));
        return texts;
    }
    // Gives the non-empty hint lines in display order, so index 0 is the top one. The escape
    // character '\0' turns off wxSplit's backslash handling, and dropping empty lines keeps a
    // trailing newline from adding an entry: "a\nb\n" gives two lines.
    Texts HintLines() const
    {
        Texts lines;
        const wxString hints = dialog->hintsField->GetValue();
        for (const wxString& line : wxSplit(hints, '\n', '\0'))
            if (!line.empty())
                lines.emplace_back(line.utf8_str());
        return lines;
    }
    // Walks the inputs by number, so the result is in enum order, whatever order the dialog marked
    // them in; expected lists must be written the same way. A field that is neither light red nor
    // white fails the test here.
    std::vector<DriveInput> Marked() const
    {
        std::vector<DriveInput> marked;
        for (int at = 0; at < kDriveInputCount; ++at) {
            const auto input = static_cast<DriveInput>(at);
            const wxColour colour = dialog->InputField(input)->GetBackgroundColour();
            if (colour == kCalcLightRed)
                marked.push_back(input);
            else
                EXPECT_EQ(colour, *wxWHITE) << "input " << at;
        }
        return marked;
    }

    std::unique_ptr<CalcDrive> dialog;
};

TEST_F(CalcDriveTest, OpensWithTheFirstSteppingMotorAndScrewAndMarksWhatIsMissing)
{
    EXPECT_EQ(dialog->GetTitle(), "Calculation of axis parameters");
    EXPECT_EQ(dialog->motorChoice->GetCount(), 11u);
    EXPECT_EQ(dialog->motorChoice->GetStringSelection(), "HS56-0818-03");
    EXPECT_EQ(dialog->spindleChoice->GetCount(), 31u);
    EXPECT_EQ(dialog->spindleChoice->GetStringSelection(), "6x2");
    EXPECT_EQ(Values({MotorRow1, MotorRow2, MotorRow3, MotorRow4, MotorRow5, MotorRow6}),
              (Texts{"1.8", "1.100", "1.80", "1.80", "5.50", "300"}));
    EXPECT_EQ(Values({Diameter, Pitch, CoreDiameter}), (Texts{"6.00", "2.00", "4.70"}));
    for (DriveInput row : kCalcMotorRows)
        EXPECT_FALSE(dialog->InputField(row)->IsEnabled());
    EXPECT_EQ(dialog->gearRatioField->GetValue(), "1");
    EXPECT_FALSE(dialog->InputField(BrakingSpace)->IsEnabled());

    const Texts hints = HintLines();
    // Stops the test when there are fewer than four lines, since the range built below would run
    // past the end. Further hints may follow; only the first four are compared.
    ASSERT_GE(hints.size(), 4u);
    EXPECT_EQ(Texts(hints.begin(), hints.begin() + 4), (Texts{"Wrong spindle length", "Wrong axis weight",
                                                              "Wrong microsteps", "Wrong supply voltage"}));
    EXPECT_EQ(Marked(), (std::vector<DriveInput>{Length, Weight, Pulses, SupplyVoltage}));
    // The focus ends on the last of the four marked fields, not on the first.
    EXPECT_EQ(wxWindow::FindFocus(), dialog->InputField(SupplyVoltage));
    // Steps per millimetre need no length or mass; what needs the missing microsteps or
    // voltage shows a number or "-", never "inf" or "nan".
    EXPECT_EQ(dialog->stepsField->GetValue(), "0.0000");
    for (wxTextCtrl* result : {dialog->stepsField, dialog->criticalRpmField, dialog->inertiaField,
                               dialog->cornerRpmField, dialog->pulseFrequencyField, dialog->velocityField,
                               dialog->accelerationField, dialog->brakingDistanceField}) {
        // Lower makes the search catch "INF" and "NaN" as well, and the control's name in the
        // message tells which result failed.
        EXPECT_FALSE(result->GetValue().Lower().Contains("inf")) << result->GetName();
        EXPECT_FALSE(result->GetValue().Lower().Contains("nan")) << result->GetName();
    }
}

// Entry 1 of the motor type swaps the preset list, the row labels and the values together. A servo
// has five rows here, so the sixth field is hidden along with its label, and going back to entry 0
// must undo all of it.
TEST_F(CalcDriveTest, ServoMotorHidesTheSixthRowAndLocksTheSupplyVoltage)
{
    ChooseEntry(dialog->motorTypeChoice, 1);
    EXPECT_FALSE(dialog->motorLabels[5]->IsShown());
    EXPECT_FALSE(dialog->InputField(MotorRow6)->IsShown());
    EXPECT_FALSE(dialog->InputField(SupplyVoltage)->IsEnabled());
    EXPECT_EQ(dialog->motorChoice->GetCount(), 9u);
    EXPECT_EQ(dialog->motorChoice->GetStringSelection(), "Q2AA10150");
    EXPECT_EQ(Values({MotorRow1, MotorRow2, MotorRow3, MotorRow4, MotorRow5}),
              (Texts{"2000.0", "1500.000", "7.20", "20.50", "7990.00"}));
    EXPECT_EQ(dialog->motorLabels[0]->GetLabel(), "Speed rpm:");
    // FromUTF8 is needed for the superscript; a plain literal would be converted by the current
    // locale's rules.
    EXPECT_EQ(dialog->motorLabels[4]->GetLabel(), wxString::FromUTF8("Inertia gcm²:"));
    // Length and weight are still missing and take the first two lines, so the pulse hint is
    // third, where the stepping motor has "Wrong microsteps".
    EXPECT_EQ(HintLines()[2], "Wrong encoder pulses");

    ChooseEntry(dialog->motorTypeChoice, 0);
    EXPECT_TRUE(dialog->InputField(MotorRow6)->IsShown());
    EXPECT_TRUE(dialog->InputField(SupplyVoltage)->IsEnabled());
    EXPECT_EQ(dialog->motorChoice->GetCount(), 11u);
    EXPECT_EQ(dialog->motorLabels[0]->GetLabel(), wxString::FromUTF8("Stepping angle °/Step:"));
}

// Entry 0 in both lists stands for own values. The motor rows are emptied except the first, which
// keeps 1.8, while the three screw fields are all emptied.
TEST_F(CalcDriveTest, CustomValuesUnlockAndEmptyTheRows)
{
    ChooseEntry(dialog->motorChoice, 0);
    EXPECT_EQ(Values({MotorRow1, MotorRow2, MotorRow3, MotorRow4, MotorRow5, MotorRow6}),
              (Texts{"1.8", "", "", "", "", ""}));
    for (DriveInput row : kCalcMotorRows)
        EXPECT_TRUE(dialog->InputField(row)->IsEnabled());

    ChooseEntry(dialog->spindleChoice, 0);
    EXPECT_EQ(Values({Diameter, Pitch, CoreDiameter}), (Texts{"", "", ""}));
    for (DriveInput field : kCalcScrewFields)
        EXPECT_TRUE(dialog->InputField(field)->IsEnabled());
    // Without pitch and inertia: a dash, not a number.
    EXPECT_EQ(dialog->stepsField->GetValue(), "-");
    EXPECT_EQ(dialog->inertiaField->GetValue(), "-");

    // Going back to a preset must fill and lock the fields again; otherwise typed sizes could
    // stand under a preset's name.
    ChooseEntry(dialog->spindleChoice, 2);
    EXPECT_EQ(Values({Diameter, Pitch, CoreDiameter}), (Texts{"8.00", "2.50", "6.30"}));
    for (DriveInput field : kCalcScrewFields)
        EXPECT_FALSE(dialog->InputField(field)->IsEnabled());
}

TEST_F(CalcDriveTest, GearOffSetsTheRatioBackToOne)
{
    SetBox(dialog->gearBox, true);
    EXPECT_TRUE(dialog->InputField(PinionTeeth)->IsEnabled());
    EXPECT_TRUE(dialog->transmissionChoice->IsEnabled());
    dialog->InputField(PinionTeeth)->ChangeValue("20");
    dialog->InputField(WheelTeeth)->ChangeValue("40");
    // The ratio is wheel over pinion, 40 / 20 = 2.000, and appears only after this click because
    // ChangeValue told the dialog nothing.
    ClickButton(dialog->calculateButton);
    EXPECT_EQ(dialog->gearRatioField->GetValue(), "2.000");

    SetBox(dialog->gearBox, false);
    // Unticking needs no click, and the text is the same plain "1" the dialog opens with, not
    // "1.000".
    EXPECT_EQ(dialog->gearRatioField->GetValue(), "1");
    EXPECT_FALSE(dialog->InputField(PinionTeeth)->IsEnabled());
    EXPECT_FALSE(dialog->transmissionChoice->IsEnabled());
}

TEST_F(CalcDriveTest, BeltDriveLocksTheScrewChoiceAndLengthButKeepsTheScrewFields)
{
    ChooseEntry(dialog->driveTypeChoice, 2);
    EXPECT_FALSE(dialog->spindleChoice->IsEnabled());
    EXPECT_FALSE(dialog->bearingChoice->IsEnabled());
    EXPECT_FALSE(dialog->InputField(Length)->IsEnabled());
    EXPECT_TRUE(dialog->InputField(BeltTeeth)->IsEnabled());
    EXPECT_EQ(Values({Diameter, Pitch, CoreDiameter}), (Texts{"6.00", "2.00", "4.70"}));
    // Length is locked for this drive, so its hint no longer leads the list and the belt's teeth
    // take the first line.
    EXPECT_EQ(HintLines()[0], "Wrong belt pinion teeth");

    ChooseEntry(dialog->driveTypeChoice, 0);
    EXPECT_TRUE(dialog->spindleChoice->IsEnabled());
    EXPECT_FALSE(dialog->InputField(BeltTeeth)->IsEnabled());
}

// Corrects the inputs in two rounds, so that the marks are seen to shrink with each calculation
// and a newly needed field is seen to gain one.
TEST_F(CalcDriveTest, ACorrectedFieldTurnsWhiteAtTheNextCalculation)
{
    dialog->InputField(Length)->ChangeValue("1000");
    dialog->InputField(Weight)->ChangeValue("20");
    ClickButton(dialog->calculateButton);
    EXPECT_EQ(Marked(), (std::vector<DriveInput>{Pulses, SupplyVoltage}));
    EXPECT_EQ(HintLines()[0], "Wrong microsteps");

    dialog->InputField(Pulses)->ChangeValue("8");
    dialog->InputField(SupplyVoltage)->ChangeValue("48");
    // Ticking the box calculates by itself: the four corrected fields lose their marks without a
    // click, and the braking space, now required and still empty, gets one.
    SetBox(dialog->brakingBox, true);
    EXPECT_EQ(Marked(), (std::vector<DriveInput>{BrakingSpace}));
    dialog->InputField(BrakingSpace)->ChangeValue("10");
    ClickButton(dialog->calculateButton);
    EXPECT_EQ(Marked(), (std::vector<DriveInput>{}));
    // The 1.8 degree motor makes 360 / 1.8 = 200 steps a turn; times 8 microsteps is 1600, and
    // over the 2 mm pitch that is 800 per millimetre.
    EXPECT_EQ(dialog->stepsField->GetValue(), "800.0000");
    EXPECT_FALSE(dialog->brakingVelocityField->GetValue().empty());
}

TEST_F(CalcDriveTest, EnterBearingAndTransmissionCalculateAtOnce)
{
    dialog->InputField(Length)->ChangeValue("1000");
    dialog->InputField(Weight)->ChangeValue("20");
    dialog->InputField(Pulses)->ChangeValue("8");
    dialog->InputField(SupplyVoltage)->ChangeValue("48");
    // This event is the only trigger after the four ChangeValue calls, so clean fields and a
    // critical speed prove that Enter alone calculates.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, dialog->InputField(SupplyVoltage)->GetId());
    enter.SetEventObject(dialog->InputField(SupplyVoltage));
    dialog->InputField(SupplyVoltage)->ProcessWindowEvent(enter);
    EXPECT_EQ(Marked(), (std::vector<DriveInput>{}));
    EXPECT_EQ(dialog->criticalRpmField->GetValue(), "1034");

    // Nothing but the bearing changes between the two readings, so the drop from 1034 to 710 comes
    // from this handler.
    ChooseEntry(dialog->bearingChoice, 1); // fixed - floating
    EXPECT_EQ(dialog->criticalRpmField->GetValue(), "710");

    SetBox(dialog->gearBox, true);
    dialog->InputField(PinionTeeth)->ChangeValue("20");
    dialog->InputField(WheelTeeth)->ChangeValue("40");
    ClickButton(dialog->calculateButton);
    EXPECT_EQ(dialog->accelerationField->GetValue(), "2029"); // timing belt
    // The teeth stay at 20 and 40, so the new transmission entry alone lowers the acceleration,
    // again without a click.
    ChooseEntry(dialog->transmissionChoice, 3);               // worm gear
    EXPECT_EQ(dialog->accelerationField->GetValue(), "1127");
}

TEST_F(CalcDriveTest, OkAndCancelOnlyClose)
{
    // Each button gets its own dialog with the opening values, in which four inputs are still
    // missing: OK has to close it all the same and not hold the user back.
    for (int button : {wxID_OK, wxID_CANCEL}) {
        CalcDrive modal(nullptr);
        EXPECT_EQ(
            RunModal(modal, {WaitFor([&modal] { return modal.IsShownOnScreen(); }), Press(modal, button)}),
            button);
    }
}

} // namespace
} // namespace talvex
