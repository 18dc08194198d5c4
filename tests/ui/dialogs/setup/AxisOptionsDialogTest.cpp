// "Advanced Axis Configuration" in a real window, on its own with a scripted register picker
// and opened from the rows of "Talvex2T Configuration" on the demo mill; and the two
// calculators of the "Axes Config" page.
#include "ui/dialogs/config/ConfigDialogFixture.h"

#include "io/Modbus.h"
#include "ui/dialogs/setup/AxisOptionsDialog.h"
#include "ui/dialogs/config/ConfigAxesPage.h"
#include "ui/dialogs/setup/StepCalcDlg.h"

#include <wx/button.h>

namespace talvex::test::axis_options {
namespace {

const char* const kRefusal = "Choose the position register with \"Change...\" first.";
const char* const kDiscardQuestion = "Configuration was modified\nAre you sure you want to discard the changes?";

// Adds one known Modbus register to the configuration dialog's fixture. The register table is
// shared by the process, so it is reset both before and after each test.
class AxisOptionsDialogTest : public ConfigDialogFixture {
protected:
    void SetUp() override
    {
        ConfigDialogFixture::SetUp();
        ResetModbus();
        // The dialog shows this register as "Servo", "01", "position" and "1A2B"; the last is the
        // address in hexadecimal, which ResetModbus switches on.
        reg_ = GetModbus().AddRegister(1, "Servo", 0x1A2B, "position", 200, false, true);
    }
    void TearDown() override
    {
        ResetModbus();
        ConfigDialogFixture::TearDown();
    }
    static void ResetModbus()
    {
        GetModbus().ClearAll();
        GetModbus().SetDisplayHex(true);
        // Unhooks each channel from its register, so none goes on pointing at one from an earlier
        // test.
        for (int a = 0; a < Modbus::kAxes; ++a)
            GetModbus().SetAxisRegister(a, nullptr);
    }
    static std::string Text(wxTextCtrl* field) { return field->GetValue().utf8_string(); }
    // Reads the fields in the order of the dialog's array; the expected lists in the tests follow
    // that order.
    static std::vector<std::string> Fields(const AxisOptionsDialog& d)
    {
        std::vector<std::string> texts;
        for (wxTextCtrl* field : d.modbusFields)
            texts.push_back(Text(field));
        return texts;
    }
    // A radio button selected the way the operator's click arrives.
    static void Choose(wxRadioButton* button)
    {
        // SetValue sends no event in wxWidgets, so without the Send below the button would look
        // chosen while the dialog had not reacted.
        button->SetValue(true);
        Send(button, wxEVT_RADIOBUTTON, 1);
    }
    // Casting to a reference throws if some other dialog has opened, which is clearer than a null
    // pointer used later.
    static AxisOptionsDialog& Options(wxDialog& d) { return dynamic_cast<AxisOptionsDialog&>(d); }

    // Set anew by every SetUp, since ResetModbus clears the table it came from.
    ModbusRegister* reg_ = nullptr;
};

TEST_F(AxisOptionsDialogTest, ANewChannelWaitsForItsRegisterBeforeAModbusModeSaves)
{
    // Both files are kept as they were, to prove at the end that a cancelled dialog wrote neither.
    const std::string parameters = OnDisk();
    const std::string table = OnDisk("ModbusTable.txt");
    ModbusRegister* answer = nullptr;
    std::vector<wxWindow*> pickParents;
    // Stands in for the register picker. It reads answer at the moment of the call, so the script
    // can have the first pick cancelled and the second succeed.
    AxisOptionsDialog dialog(nullptr, wxID_ANY, [&](wxWindow* parent, ModbusRegister*& reg) {
        pickParents.push_back(parent);
        if (!answer)
            return false;
        reg = answer;
        return true;
    });
    // The channel index counts from 0 while the text shown counts from 1; the text is displayed as
    // given.
    dialog.SetAxis(3, "4: -");
    EXPECT_EQ(dialog.GetTitle(), "Advanced Axis Configuration");
    EXPECT_EQ(Text(dialog.axisField), "4: -");
    EXPECT_TRUE(dialog.stepModeButtons[0]->GetValue());
    EXPECT_FALSE(dialog.changeButton->IsEnabled());
    EXPECT_EQ(Fields(dialog), std::vector<std::string>(4, ""));
    EXPECT_TRUE(dialog.homingButtons[0]->GetValue());

    ModalAnswerer answerer;
    answerer.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    Choose(dialog.stepModeButtons[1]);
                    EXPECT_TRUE(dialog.changeButton->IsEnabled());
                    // The picker returns false here, and the fields must stay empty rather than
                    // show half a choice.
                    ClickButton(dialog.changeButton); // nothing chosen
                    EXPECT_EQ(Fields(dialog), std::vector<std::string>(4, ""));
                }),
                Press(d, wxID_OK), // refused: the dialog stays
                Do([&] {
                    EXPECT_TRUE(d.IsModal());
                    // From now on the picker hands out the register, so the second press of the
                    // button fills all four fields.
                    answer = reg_;
                    ClickButton(dialog.changeButton);
                    EXPECT_EQ(Fields(dialog), (std::vector<std::string>{"Servo", "01", "position", "1A2B"}));
                    Choose(dialog.homingButtons[2]);
                }),
                Press(d, wxID_CANCEL)};
    });
    // The reply to the refusal box must be in place before ShowModal, which doesn't return until
    // the script has finished.
    answerer.Answer(wxID_OK);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // Two picks, each with this dialog as its parent.
    EXPECT_EQ(pickParents, std::vector<wxWindow*>(2, &dialog));
    // The dialog itself is seen first and the refusal second, hence index 1 below.
    ASSERT_EQ(answerer.Seen().size(), 2u);
    EXPECT_EQ(answerer.Seen()[1].title, "Advanced Axis Configuration");
    EXPECT_EQ(answerer.Seen()[1].message, kRefusal);
    // Cancel after a pick: nothing stored, neither file written.
    EXPECT_EQ(GetModbus().GetAxisRegister(3), nullptr);
    // The third homing option was chosen after the pick, yet cancel drops it too.
    EXPECT_EQ(GetAxisParameters().AbsEncType, 0);
    EXPECT_EQ(OnDisk(), parameters);
    EXPECT_EQ(OnDisk("ModbusTable.txt"), table);
}

TEST_F(AxisOptionsDialogTest, AHomingOptionOutsideItsRangeSelectsNoneOfTheThree)
{
    // The three buttons stand for 0 to 2, so 5 matches none. No button may be ticked in its place,
    // as that would show an option that isn't the stored one.
    GetAxisParameters().AbsEncType = 5;
    AxisOptionsDialog dialog(nullptr);
    dialog.SetAxis(0, "1: X");
    for (wxRadioButton* button : dialog.homingButtons)
        EXPECT_FALSE(button->GetValue());
}

TEST_F(AxisOptionsDialogTest, AdvancedOpensTheRowsChannelAndItsSavedHomingOptionIsKept)
{
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "configuration saved" : "configuration cancelled");
        // Gives each pass fresh files and state. The framework has already run SetUp once and will
        // run TearDown once more at the end, so calling them in this order keeps the pairs
        // balanced.
        TearDown();
        SetUp();
        ConfigDialog dialog(nullptr);
        ModalAnswerer answerer;
        answerer.Script([&](wxDialog& d) -> std::vector<ModalStep> {
            return {Do([&] {
                        EXPECT_EQ(Options(d).Options().Axis(), 0);
                        EXPECT_EQ(Text(Options(d).axisField), "1: X");
                        Choose(Options(d).homingButtons[2]);
                    }),
                    Press(d, wxID_OK)};
        });
        Type(dialog, "ID_TEXTCTRL7", "51"); // X's max. Velocity, read back before the rows refresh
        // Opens the options for the first row. The page is read into the model first, so the 51
        // just typed survives the refresh that follows and comes back formatted as "51.0".
        Click(dialog, "ID_BUTTON15");
        EXPECT_EQ(dialog.Model().Axes().Axes[0].MaxVelocity, 51);
        EXPECT_EQ(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL7")->GetValue(), "51.0");
        EXPECT_EQ(GetAxisParameters().AbsEncType, 2);
        EXPECT_EQ(Stored("AbsEncType"), "2"); // on disk at once
        // The model holds its own copy of the parameters. It has to follow, or saving the
        // configuration could put the old option back over the one just stored.
        EXPECT_EQ(dialog.Model().Axes().AbsEncType, 2);
        EXPECT_TRUE(dialog.Model().IsModified());
        if (confirm) {
            ASSERT_TRUE(PressSave(dialog, &answerer));
            dialog.SaveConfiguration();
        } else {
            answerer.Script([](wxDialog& d) -> std::vector<ModalStep> { return {Press(d, wxID_CANCEL)}; });
            // Yes to the discard question. It gives up the configuration's changes, but the homing
            // option was written by the options dialog and stays.
            answerer.Answer(wxID_YES);
            EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
            // The options dialog counts as the first box, the discard question as the second.
            ASSERT_EQ(Boxes(answerer).size(), 2u);
            EXPECT_EQ(Boxes(answerer)[1].message, kDiscardQuestion);
        }
        EXPECT_EQ(Stored("AbsEncType"), "2");
    }
}

TEST_F(AxisOptionsDialogTest, CancelChangesNothingAndAModbusModeShowsInTheRow)
{
    // Axis #2's channel holds a register, still incremental.
    GetModbus().SetAxisRegister(1, reg_);
    ConfigDialog dialog(nullptr);
    ModalAnswerer answerer;
    answerer.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    EXPECT_EQ(Text(Options(d).axisField), "2: Y");
                    // Both a mode and a homing option are changed before cancel, so the checks
                    // below cover the row, the channel's mode and the model's copy.
                    Choose(Options(d).stepModeButtons[2]);
                    Choose(Options(d).homingButtons[1]);
                }),
                Press(d, wxID_CANCEL)};
    });
    // The button of the second row; the one before it in number opens the first.
    Click(dialog, "ID_BUTTON16");
    EXPECT_FALSE(dialog.Model().IsModified());
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE44")->GetStringSelection(), "Step/Dir incremental");
    EXPECT_EQ(GetModbus().GetAxisStepMode(1), 0);
    EXPECT_EQ(dialog.Model().Axes().AbsEncType, 0);

    answerer.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    EXPECT_EQ(Fields(Options(d)), std::vector<std::string>(4, "")); // incremental: not shown
                    // No pick is needed this time: the channel already holds a register, so
                    // choosing a Modbus mode brings its details into view and OK is accepted.
                    Choose(Options(d).stepModeButtons[1]);
                    EXPECT_EQ(Fields(Options(d)),
                              (std::vector<std::string>{"Servo", "01", "position", "1A2B"}));
                }),
                Press(d, wxID_OK)};
    });
    Click(dialog, "ID_BUTTON16");
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE44")->GetStringSelection(), "Step/Dir+ MODBUS");
    // The first row must not change along with the second.
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE43")->GetStringSelection(), "Step/Dir incremental");
    // The key counts channels from 0, so 01 is axis #2. The mode is on disk as soon as the options
    // close, before the configuration itself is saved.
    EXPECT_EQ(Stored("AxisStepMode_01", "ModbusTable.txt"), "1");
    EXPECT_TRUE(dialog.Model().IsModified());
    EXPECT_EQ(Boxes(answerer).size(), 2u);
}

TEST_F(AxisOptionsDialogTest, TheStepCalculatorsResultReplacesTheResolutionText)
{
    ConfigDialog dialog(nullptr);
    auto* resolution = Find<wxTextCtrl>(dialog, "ID_TEXTCTRL2");
    // ChangeValue raises no text event and leaves the field unmodified, so this alone doesn't make
    // the configuration look edited.
    resolution->ChangeValue("200.0");
    EXPECT_FALSE(GetGuiParameters().Slot(kStepCalcWindow).valid);
    ModalAnswerer answerer;
    answerer.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    EXPECT_EQ(d.GetParent(), &dialog);
                    auto& calculator = dynamic_cast<StepCalcDlg&>(d);
                    EXPECT_EQ(Text(calculator.currentField), "200.0");
                    EXPECT_EQ(Text(calculator.newField), "200.0");
                    calculator.commandedField->ChangeValue("100.8");
                    // The event has to be sent by hand after ChangeValue, otherwise the calculator
                    // would not work out its result.
                    Send(calculator.commandedField, wxEVT_TEXT, 0);
                }),
                Press(d, wxID_CANCEL)};
    });
    Click(dialog, "ID_BUTTON14");
    EXPECT_EQ(Text(resolution), "200.0");
    // The calculator's window slot is filled even when it is cancelled, while the resolution stays
    // as it was.
    EXPECT_TRUE(GetGuiParameters().Slot(kStepCalcWindow).valid);
    EXPECT_FALSE(dialog.Model().IsModified());

    // Empties the slot again, so the check after OK doesn't pass on what the cancelled run left.
    GetGuiParameters().ResetWindowSlots();
    std::string computed;
    answerer.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    auto& calculator = dynamic_cast<StepCalcDlg&>(d);
                    calculator.commandedField->ChangeValue("100.8");
                    Send(calculator.commandedField, wxEVT_TEXT, 0);
                    computed = Text(calculator.newField);
                }),
                Press(d, wxID_OK)};
    });
    Click(dialog, "ID_BUTTON14");
    // 200.0 * 1.008 = 201.6. Only the first five characters are compared, which leaves the number
    // of decimals open.
    EXPECT_EQ(computed.substr(0, 5), "201.6");
    // The whole text is compared here: the field takes the calculator's result exactly as it was
    // displayed.
    EXPECT_EQ(Text(resolution), computed);
    EXPECT_TRUE(resolution->IsModified()); // read back like typed text
    EXPECT_TRUE(GetGuiParameters().Slot(kStepCalcWindow).valid);
    EXPECT_EQ(Boxes(answerer).size(), 2u);
}

TEST_F(AxisOptionsDialogTest, TheDriveCalculatorChangesNoField)
{
    ConfigDialog dialog(nullptr);
    const auto texts = [&] {
        std::vector<std::string> all;
        // Walks the fields by casting the counter, which relies on the AxisField values running
        // from 0 without gaps.
        for (int f = 0; f < kAxisFieldCount; ++f)
            all.push_back(Text(static_cast<ConfigAxesPage*>(dialog.Page(ConfigDialog::kAxesConfigPage))
                                   ->Field(static_cast<AxisField>(f))));
        return all;
    };
    // Taken before the calculator opens, so any field it touched would differ in the second
    // reading.
    const std::vector<std::string> before = texts();
    ModalAnswerer answerer;
    std::string title;
    answerer.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] { title = d.GetTitle().utf8_string(); }), Press(d, wxID_CANCEL)};
    });
    Click(dialog, "ID_BUTTON11");
    EXPECT_EQ(title, "Calculation of axis parameters");
    EXPECT_EQ(texts(), before);
    EXPECT_FALSE(dialog.Model().IsModified());
}

} // namespace
} // namespace talvex::test::axis_options
