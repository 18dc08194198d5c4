// The "Assign Axes" and "Axes Config" pages of "Talvex2T Configuration" in a real window on the
// demo mill (X Y Z, "3 Axis XYZ"): their controls, their handlers as the operator's changes
// reach them, and what "Save" keeps of them.
#include "ConfigDialogFixture.h"

#include "ui/dialogs/config/ConfigAssignAxesPage.h"
#include "ui/dialogs/config/ConfigAxesPage.h"
#include "ui/widgets/EntryValidators.h"

#include <wx/button.h>
#include <wx/stattext.h>

namespace talvex::test::axis_pages {
namespace {

// Helpers that look controls up by window name and return what the operator sees. The tests
// compare this with dialog.Model(), which holds the values behind the controls, and with Stored,
// which gives the saved text. Global axis parameters are set before a ConfigDialog is constructed,
// because it takes its contents from them.
class ConfigAxisPagesTest : public ConfigDialogFixture {
protected:
    // Keeps the order of the list, so a comparison covers the order of the entries as well as
    // their wording.
    static std::vector<std::string> Entries(const wxChoice* choice)
    {
        std::vector<std::string> entries;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            entries.push_back(choice->GetString(i).utf8_string());
        return entries;
    }
    // Gives the content of a text field and the label of any other window. An unknown name gives
    // an empty string, so it shows up as a failed comparison.
    static std::string Text(wxWindow& dialog, const char* name)
    {
        auto* window = Find<wxWindow>(dialog, name);
        if (auto* field = dynamic_cast<wxTextCtrl*>(window))
            return field->GetValue().utf8_string();
        return window ? window->GetLabel().utf8_string() : "";
    }
    // Empty when nothing is selected. The name must belong to a wxChoice, as the pointer is used
    // directly.
    static std::string Selected(wxWindow& dialog, const char* name)
    {
        return Find<wxChoice>(dialog, name)->GetStringSelection().utf8_string();
    }
    static bool Enabled(wxWindow& dialog, const char* name) { return Find<wxWindow>(dialog, name)->IsEnabled(); }
    // The cast holds as long as kAssignAxesPage is the index of this page in the dialog.
    static ConfigAssignAxesPage& AssignPage(ConfigDialog& dialog)
    {
        return *static_cast<ConfigAssignAxesPage*>(dialog.Page(ConfigDialog::kAssignAxesPage));
    }
};

TEST_F(ConfigAxisPagesTest, TheRowsAndTheOriginShowTheAssignment)
{
    // Set ahead of the constructor; the 2 must come back as the button ID_RADIO_UR and as picture
    // 2.
    GetAxisParameters().OrientXY = 2;
    ConfigDialog dialog(nullptr);
    // Each line is one axis row: title, axis type, letter, signal type and the button for more
    // settings. The numbers in the names follow no pattern from row to row, so they are listed and
    // not computed.
    const char* const rows[8][5] = {
        {"ID_STATICTEXT8", "ID_CHOICE3", "ID_CHOICE4", "ID_CHOICE43", "ID_BUTTON15"},
        {"ID_STATICTEXT16", "ID_CHOICE27", "ID_CHOICE20", "ID_CHOICE44", "ID_BUTTON16"},
        {"ID_STATICTEXT15", "ID_CHOICE26", "ID_CHOICE19", "ID_CHOICE45", "ID_BUTTON17"},
        {"ID_STATICTEXT14", "ID_CHOICE25", "ID_CHOICE18", "ID_CHOICE46", "ID_BUTTON18"},
        {"ID_STATICTEXT13", "ID_CHOICE28", "ID_CHOICE29", "ID_CHOICE47", "ID_BUTTON19"},
        {"ID_STATICTEXT12", "ID_CHOICE24", "ID_CHOICE17", "ID_CHOICE48", "ID_BUTTON20"},
        {"ID_STATICTEXT11", "ID_CHOICE23", "ID_CHOICE16", "ID_CHOICE49", "ID_BUTTON21"},
        {"ID_STATICTEXT7", "ID_CHOICE22", "ID_CHOICE15", "ID_CHOICE50", "ID_BUTTON22"},
    };
    const char* const letters[8] = {"X", "Y", "Z", "-", "-", "-", "-", "-"};
    for (int r = 0; r < 8; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Text(dialog, rows[r][0]), "Axis #" + std::to_string(r + 1));
        EXPECT_EQ(Selected(dialog, rows[r][1]), r < 3 ? "Linear" : "(disabled)");
        EXPECT_FALSE(Enabled(dialog, rows[r][1])); // a predefined configuration
        // In a predefined configuration the list holds nothing but the assigned letter, or a dash
        // in the unused rows 4 to 8.
        EXPECT_EQ(Entries(Find<wxChoice>(dialog, rows[r][2])), std::vector<std::string>{letters[r]});
        EXPECT_EQ(Selected(dialog, rows[r][3]), "Step/Dir incremental");
        EXPECT_FALSE(Enabled(dialog, rows[r][3]));
        EXPECT_EQ(Text(dialog, rows[r][4]), "Advanced...");
    }
    EXPECT_EQ(Selected(dialog, "ID_CHOICE21"), "Spindle");
    EXPECT_EQ(Selected(dialog, "ID_CHOICE14"), "S");
    EXPECT_FALSE(Enabled(dialog, "ID_CHOICE21"));
    EXPECT_FALSE(Enabled(dialog, "ID_CHOICE14"));
    EXPECT_EQ(Text(dialog, "ID_STATICTEXT61"), "PWM/Analogue");
    EXPECT_FALSE(Enabled(dialog, "ID_CHOICE38"));
    EXPECT_EQ(Entries(Find<wxChoice>(dialog, "ID_CHOICE32")), (std::vector<std::string>{"X", "Y", "Z"}));

    EXPECT_TRUE(Find<wxRadioButton>(dialog, "ID_RADIO_UR")->GetValue());
    EXPECT_EQ(AssignPage(dialog).ShownPicture(), 2);
    // The choice must reach the model without Save: OrientXY goes from 2 to 1, the picture follows
    // and the model counts as modified.
    Select(dialog, "ID_RADIO_DR");
    EXPECT_EQ(dialog.Model().Axes().OrientXY, 1);
    EXPECT_EQ(AssignPage(dialog).ShownPicture(), 1);
    EXPECT_TRUE(dialog.Model().IsModified());

    // An orientation outside the pictures: the lower left button and no picture.
    GetAxisParameters().OrientXY = 7;
    ConfigDialog odd(nullptr);
    EXPECT_TRUE(Find<wxRadioButton>(odd, "ID_RADIO_DL")->GetValue());
    EXPECT_EQ(AssignPage(odd).ShownPicture(), -1);
}

// The unit labels follow the axis picked in ID_CHOICE32: steps/mm for X, steps/^0 for C. The inner
// block destroys the first dialog, so the C selected in the second one must have been remembered
// outside it.
TEST_F(ConfigAxisPagesTest, ARotaryAxisShowsDegreesAndTheNextOpeningShowsTheAxisShownLast)
{
    {
        ConfigDialog dialog(nullptr);
        Pick(dialog, "ID_CHOICE6", "5 Axis XYZBC");
        EXPECT_EQ(Entries(Find<wxChoice>(dialog, "ID_CHOICE32")),
                  (std::vector<std::string>{"X", "Y", "Z", "B", "C"}));
        EXPECT_EQ(Text(dialog, "ID_STATICTEXT20"), "steps/mm");
        Pick(dialog, "ID_CHOICE32", "C");
        EXPECT_EQ(Text(dialog, "ID_STATICTEXT20"), "steps/^0");
        EXPECT_EQ(Text(dialog, "ID_STATICTEXT22"), "^0");
        EXPECT_EQ(Text(dialog, "ID_STATICTEXT26"), "^0/s");
        EXPECT_EQ(Text(dialog, "ID_STATICTEXT70"), "^0/s^2");
        EXPECT_EQ(Entries(Find<wxChoice>(dialog, "ID_CHOICE12")), (std::vector<std::string>{"^0/s", "^0/min"}));
        // The kind's letters stay in code order on the rows.
        EXPECT_EQ(Entries(Find<wxChoice>(dialog, "ID_CHOICE18")), std::vector<std::string>{"B"});
    }
    // The first dialog ended without saving, so the five axes are put into the parameters by hand.
    // Otherwise the second dialog's list would have no C to select.
    GetAxisParameters().AxisConfig = 5;
    ConfigDialog again(nullptr);
    EXPECT_EQ(Selected(again, "ID_CHOICE32"), "C");
}

TEST_F(ConfigAxisPagesTest, TheConfigurationRefillsTheGantryListAndCustomCautions)
{
    ConfigDialog dialog(nullptr);
    ModalAnswerer answerer;
    Pick(dialog, "ID_CHOICE31", "double Y");
    EXPECT_EQ(Selected(dialog, "ID_CHOICE4"), "X");
    EXPECT_EQ(Selected(dialog, "ID_CHOICE20"), "Y");
    // The second drive of Y takes row 3 as a slave, which moves Z down to row 4.
    EXPECT_EQ(Selected(dialog, "ID_CHOICE26"), "Slave to");
    // Picking Custom opens a caution, so its answer has to be queued first.
    answerer.Answer(wxID_OK);
    Pick(dialog, "ID_CHOICE6", "Custom");
    ASSERT_EQ(Boxes(answerer).size(), 1u);
    EXPECT_EQ(Boxes(answerer)[0].title, "Custom Axis Configuration");
    EXPECT_EQ(Entries(Find<wxChoice>(dialog, "ID_CHOICE31")).size(), 7u);
    EXPECT_TRUE(Enabled(dialog, "ID_CHOICE38"));
    EXPECT_TRUE(Enabled(dialog, "ID_CHOICE3"));
    // Row 1 is offered its own X, the dash and letters that no other row holds. Y and Z are absent
    // because rows 2 and 4 use them.
    EXPECT_EQ(Entries(Find<wxChoice>(dialog, "ID_CHOICE4")),
              (std::vector<std::string>{"-", "X", "A", "B", "C", "U", "V", "W"}));

    // Rotary rows take A, B and C; then a type without a free letter goes back.
    Pick(dialog, "ID_CHOICE28", "Rotary");
    Pick(dialog, "ID_CHOICE24", "Rotary");
    Pick(dialog, "ID_CHOICE23", "Rotary");
    EXPECT_EQ(Selected(dialog, "ID_CHOICE16"), "C");
    // Rows 5 to 7 now hold A, B and C, so row 4 finds no rotary letter. Its type must return to
    // Linear and its letter must still be Z.
    Pick(dialog, "ID_CHOICE25", "Rotary");
    EXPECT_EQ(Selected(dialog, "ID_CHOICE25"), "Linear");
    EXPECT_EQ(Selected(dialog, "ID_CHOICE18"), "Z");
    // Seven rows are in use but six axes are listed, as the slave row has no letter of its own.
    EXPECT_EQ(Entries(Find<wxChoice>(dialog, "ID_CHOICE32")),
              (std::vector<std::string>{"X", "Y", "Z", "A", "B", "C"}));
    EXPECT_EQ(answerer.Pending(), 0u);
}

// Each change on the first page comes right after a number typed on the other one. The typed
// number has to reach the model before the axis page is filled again, or it would be lost.
TEST_F(ConfigAxisPagesTest, AssignAxesChangesKeepTextTypedOnTheAxisPage)
{
    ConfigDialog dialog(nullptr);
    ModalAnswerer answerer;
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"gantry", [&] { Pick(dialog, "ID_CHOICE31", "double X"); }},
        {"gantry homing", [&] { Pick(dialog, "ID_CHOICE39", "individual"); }},
        {"backlash", [&] { Pick(dialog, "ID_CHOICE13", "on, Z up/down"); }},
        {"machine kind", [&] { Pick(dialog, "ID_CHOICE2", "Laser engraver"); }},
    };
    int velocity = 50;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        // Raised before use, so the cases type 51, 52, 53 and 54, and a number left over from the
        // case before cannot pass.
        const std::string typed = std::to_string(++velocity);
        Type(dialog, "ID_TEXTCTRL7", typed.c_str());
        c.change();
        // The typed 51 returns as 51.0, which shows that it was read as a number and written back
        // to the field.
        EXPECT_EQ(Text(dialog, "ID_TEXTCTRL7"), typed + ".0");
        EXPECT_EQ(dialog.Model().Axes().Axes[0].MaxVelocity, velocity);
        EXPECT_FALSE(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL7")->IsModified());
    }
    // None of the four changes may open a message box.
    EXPECT_TRUE(Boxes(answerer).empty());
}

// The model keeps velocities per second, and the unit affects how they are shown and typed. A
// stored 10 appears as 600.0 in mm/min, and the upper limits grow by the same factor, so 1000
// becomes 60000.
TEST_F(ConfigAxisPagesTest, TheUnitConvertsEveryVelocityFieldAndItsRange)
{
    AxisRecord& x = GetAxisParameters().Axes[0];
    x.MaxVelocity = x.RefVelocity = x.RefInching = x.MaxJumpVel = 10;
    ConfigDialog dialog(nullptr);
    const char* const velocities[] = {"ID_TEXTCTRL7", "ID_TEXTCTRL5", "ID_TEXTCTRL16", "ID_TEXTCTRL8"};
    // Upper limits per second, in the order of the field names above.
    const double maxima[] = {100000, 1000, 1000, 100};
    Pick(dialog, "ID_CHOICE12", "mm/min");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(velocities[i]);
        EXPECT_EQ(Text(dialog, velocities[i]), "600.0");
        EXPECT_EQ(GetFloatKeyFilter(Find<wxTextCtrl>(dialog, velocities[i]))->Rule().Maximum(), maxima[i] * 60);
    }
    EXPECT_EQ(Text(dialog, "ID_STATICTEXT26"), "mm/min");
    // Another unit alone changes no stored value, so there is nothing to save.
    EXPECT_FALSE(dialog.Model().IsModified());

    // Ticking inching takes the homing velocity typed per minute as per second.
    Tick(dialog, "ID_CHECKBOX8", false);
    Type(dialog, "ID_TEXTCTRL5", "600");
    Tick(dialog, "ID_CHECKBOX8", true);
    // 600 per minute divided by 60 gives the 10 per second kept in the model.
    EXPECT_EQ(dialog.Model().Axes().Axes[0].RefVelocity, 10);
    EXPECT_TRUE(Enabled(dialog, "ID_TEXTCTRL16"));
    Pick(dialog, "ID_CHOICE12", "mm/s");
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL7"), "10.0");
}

TEST_F(ConfigAxisPagesTest, TheBacklashFieldIsEnabledExactlyWhileTheModeIsNotOff)
{
    ConfigDialog dialog(nullptr);
    EXPECT_FALSE(Enabled(dialog, "ID_TEXTCTRL33"));
    // Off comes last, when the field is already enabled, so the step that disables it again is
    // covered too.
    for (int mode : {1, 2, 3, 0}) {
        Pick(dialog, "ID_CHOICE13", mode);
        EXPECT_EQ(Enabled(dialog, "ID_TEXTCTRL33"), mode != 0) << mode;
        EXPECT_EQ(dialog.Model().Axes().BacklashEna, mode);
    }
}

// A stored number without an entry leaves its choice empty. Saving must then write the number back
// as it was, for example 20 for AxisConfig, and not the -1 of an empty selection.
TEST_F(ConfigAxisPagesTest, StoredNumbersOutsideTheChoicesShowNothingAndAreSavedAgain)
{
    AxisParameters& axes = GetAxisParameters();
    axes.AxisConfig = 20;
    axes.HomingOrder = 9;
    axes.BacklashEna = -2;
    axes.Axes[0].HomeSwitchMode = 8;
    axes.Axes[0].SignalType = 5;
    ConfigDialog dialog(nullptr);
    for (const char* name : {"ID_CHOICE6", "ID_CHOICE8", "ID_CHOICE13", "ID_CHOICE33", "ID_CHOICE35"})
        EXPECT_EQ(Find<wxChoice>(dialog, name)->GetSelection(), wxNOT_FOUND) << name;
    // A configuration outside the kind's list is edited by hand and keeps the stored letters.
    EXPECT_TRUE(Enabled(dialog, "ID_CHOICE3"));
    EXPECT_EQ(Selected(dialog, "ID_CHOICE19"), "Z");
    EXPECT_TRUE(Enabled(dialog, "ID_TEXTCTRL35")); // no mode: the position is typed
    ASSERT_TRUE(PressSave(dialog));
    dialog.SaveConfiguration();
    EXPECT_EQ(Stored("AxisConfig"), "20");
    EXPECT_EQ(Stored("HomingOrder"), "9");
    EXPECT_EQ(Stored("HomeSwitchMode_00"), "8");
    EXPECT_EQ(Stored("SignalType_00"), "5");
    // The stored keys count from 0, so Axis#2 belongs to the row titled Axis #3.
    EXPECT_EQ(Stored("Axis#2"), "Z");
}

TEST_F(ConfigAxisPagesTest, SaveStoresTheRowLettersWithTheSpindlesChannelEmpty)
{
    ModalAnswerer answerer;
    // The reply is tied to the text of the caution, so the test does not depend on the moment the
    // box opens.
    answerer.AnswerWhenever("Caution! Custom axis", wxID_OK);
    // Custom, with a letter on the spindle's channel.
    GetAxisParameters().AxisConfig = 6;
    // Channels count from 0: the first three are in use, the next five are free, and the last
    // number puts a letter on the spindle's channel 8.
    GetAxisMap().Build({1, 2, 3, 0, 0, 0, 0, 0, 8}, kMillingMachine, GetAxisParameters());
    ConfigDialog dialog(nullptr);
    Pick(dialog, "ID_CHOICE25", "Linear"); // row 4 takes the first free linear letter
    ASSERT_TRUE(PressSave(dialog, &answerer));
    dialog.SaveConfiguration();
    // X, Y and Z are taken, so row 4, which is stored under index 3, gets U.
    EXPECT_EQ(Stored("Axis#3"), "U");
    // The 8 given to Build must not survive: the spindle's channel is saved as 0, which means no
    // letter.
    EXPECT_EQ(Stored("Axis#8"), "0");
}

} // namespace
} // namespace talvex::test::axis_pages
