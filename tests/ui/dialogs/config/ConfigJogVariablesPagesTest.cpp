// The "Jogspeed" and "Variables" pages in a real window on the demo mill: the entry dialog of the
// jog lists, the slider labels and the stored handwheel mode, the variable list's value field,
// and a crossed keep-out area refused at the save.
#include "ConfigDialogFixture.h"

#include "machine/MachineState.h"
#include "ui/app/StarterMachine.h"
#include "ui/config/VariableSettings.h"

#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

namespace talvex::test {
namespace {

// These tests work the jog lists, sliders, variable list and keep-out fields, and compare the
// texts shown with the texts stored. The globals a test needs are set before it constructs the
// dialog, which takes its opening values from them. Entry dialogs and message boxes are modal, so
// their answers are queued in the shared answerer before the action that opens them. Storing takes
// two steps in this order: PressSave has to succeed, then SaveConfiguration writes, and after that
// the stored texts can be read.
class ConfigJogVariablesPagesTest : public ConfigDialogFixture {
protected:
    // Returns the rows as displayed and in order, so one comparison checks the sorting, the number
    // format and the unit together.
    static std::vector<std::string> Rows(wxListBox* list)
    {
        std::vector<std::string> rows;
        for (unsigned i = 0; i < list->GetCount(); ++i)
            rows.push_back(list->GetString(i).utf8_string());
        return rows;
    }
    // "Add" of the speed list answered in the entry dialog with `text` and OK, or Cancel.
    void AddSpeed(ConfigDialog& dialog, const char* text, int answer = wxID_OK)
    {
        // The script runs once the entry dialog is up. It keeps the text as a bare pointer, so
        // callers must pass a string that outlives the click, such as a literal. The cast to a
        // reference throws if some other kind of dialog appears.
        answerer_.Script([text, answer](wxDialog& entry) -> std::vector<ModalStep> {
            return {Do([&entry, text] { dynamic_cast<wxTextEntryDialog&>(entry).SetValue(text); }),
                    Press(entry, answer)};
        });
        // The click comes last and returns after the entry dialog has closed, so the caller can
        // check the list straight away.
        Click(dialog, "ID_BUTTON9");
    }
    static std::string Cell(wxListCtrl* list, long row, int column)
    {
        return list->GetItemText(row, column).utf8_string();
    }

    // One answerer serves the whole test, so its list of seen dialogs runs over all the calls of
    // AddSpeed.
    ModalAnswerer answerer_;
};

TEST_F(ConfigJogVariablesPagesTest, AddTakesPositiveNumbersFromTheEntryDialog)
{
    ConfigDialog dialog(nullptr);
    auto* speeds = Find<wxListBox>(dialog, "ID_LISTBOX1");
    const std::vector<std::string> before = Rows(speeds);
    // The later comparisons build on these two speeds, so a different start ends the test here.
    ASSERT_EQ(before, (std::vector<std::string>{"100.0 mm/min", "1000.0 mm/min"}));

    AddSpeed(dialog, "2000", wxID_CANCEL);
    EXPECT_EQ(Rows(speeds), before);
    EXPECT_TRUE(dialog.Model().IsModified()) << "Add counts as a change even when nothing went in";
    // One text is a number but not positive, the other is no number at all. Both are confirmed
    // with OK and must leave the list as it was.
    for (const char* bad : {"-5", "abc"}) {
        AddSpeed(dialog, bad);
        EXPECT_EQ(Rows(speeds), before) << bad;
    }
    AddSpeed(dialog, "2000");
    EXPECT_EQ(Rows(speeds), (std::vector<std::string>{"100.0 mm/min", "1000.0 mm/min", "2000.0 mm/min"}));
    // The combo box takes up the new speed at the same place, but with its own unit text.
    EXPECT_EQ(Find<wxComboBox>(dialog, "ID_COMBOBOX5")->GetString(2), "2000.0 ^0/min");
    EXPECT_EQ(answerer_.Pending(), 0u);
    // Four entry dialogs were seen: one cancelled, two with refused texts and one accepted. A
    // refused text therefore brings up no box of its own.
    ASSERT_EQ(answerer_.Seen().size(), 4u);
    EXPECT_EQ(answerer_.Seen()[0].title, "Jog Speeds");

    // "rapid" is no entry to delete.
    Tick(dialog, "ID_CHECKBOX12", true);
    // With three speeds in the list, "rapid" is the fourth row, index 3. SetSelection sends no
    // event, so the next line sends the one a click would cause.
    speeds->SetSelection(3);
    Send(speeds, wxEVT_LISTBOX, 3);
    Click(dialog, "ID_BUTTON10");
    EXPECT_EQ(Rows(speeds).size(), 4u);
    EXPECT_EQ(Rows(speeds).back(), "rapid");
}

TEST_F(ConfigJogVariablesPagesTest, TheFirstStartMachineKeepsItsListsInOrder)
{
    // The fixture's machine is cleared and the starter machine set up before the dialog is built,
    // so the lists open with the starter's values.
    ResetGlobals();
    SetUpStarterMachine();
    ConfigDialog dialog(nullptr);
    auto* steps = Find<wxListBox>(dialog, "ID_LISTBOX2");
    answerer_.Script([](wxDialog& entry) -> std::vector<ModalStep> {
        return {Do([&entry] { dynamic_cast<wxTextEntryDialog&>(entry).SetValue("0.5"); }), Press(entry, wxID_OK)};
    });
    Click(dialog, "ID_BUTTON7");
    // The new step goes in by size, between 0.1 and 1.0, while the word entry stays last.
    EXPECT_EQ(Rows(steps), (std::vector<std::string>{"0.01 mm", "0.1 mm", "0.5 mm", "1.0 mm", "10.0 mm", "continous"}));
    EXPECT_EQ(Rows(Find<wxListBox>(dialog, "ID_LISTBOX1")).front(), "60.0 mm/min");

    // A slow speed below the fast one leaves the fast one where it was.
    auto* fast = Find<wxChoice>(dialog, "ID_CHOICE5");
    const wxString fastBefore = fast->GetStringSelection();
    Pick(dialog, "ID_CHOICE9", "60.0 mm/min");
    EXPECT_EQ(fast->GetStringSelection(), fastBefore);
    // Makes sure the comparison above means something: it would prove little if the fast speed had
    // already been 60.
    EXPECT_NE(fastBefore, "60.0 mm/min");
}

TEST_F(ConfigJogVariablesPagesTest, StoredJogListsAndFactorsOpenInOrder)
{
    ParaFile& parameters = GetParameterFile(ParamFile::ParameterTable);
    // The stored speeds are out of order and have an unreadable one between them.
    parameters.SetDoubleText("JogSpeed_00", "1000.0");
    parameters.SetDoubleText("JogSpeed_01", "nan");
    parameters.SetDoubleText("JogSpeed_02", "100.0");
    parameters.SetDoubleText("WheelAccFactor", "1e308");
    // The parameters are replaced by fresh ones first, so nothing the fixture had set shows
    // through behind the loaded values.
    GetAxisParameters() = AxisParameters{};
    GetAxisParameters().Load(parameters);
    ConfigDialog dialog(nullptr);
    EXPECT_EQ(Rows(Find<wxListBox>(dialog, "ID_LISTBOX1")), (std::vector<std::string>{"100.0 mm/min", "1000.0 mm/min"}));
    // The stored factor is far beyond the scale, so the slider stands at its top position, 20.
    EXPECT_EQ(Find<wxSlider>(dialog, "ID_SLIDER2")->GetValue(), 20);
    ASSERT_TRUE(PressSave(dialog, &answerer_));
    dialog.SaveConfiguration();
    EXPECT_EQ(Stored("JogSpeed_00"), "100.0");
    EXPECT_EQ(Stored("JogSpeed_01"), "1000.0");
    // The unreadable speed was dropped and the other two moved up in order, so the third slot is
    // written as zero.
    EXPECT_EQ(Stored("JogSpeed_02"), "0.0");
    // Saving writes what the slider stands for, 20 steps of 5 percent, and not the huge number
    // that was loaded.
    EXPECT_EQ(Stored("WheelAccFactor"), "100.0");
}

TEST_F(ConfigJogVariablesPagesTest, HandwheelModeAndSlidersKeepTheirStoredValues)
{
    GetAxisParameters().WheelVelMode = true;
    // A factor between two slider steps: 37 / 5 is 7.4, so the slider stands at 7, the label says
    // 35 % and the save writes 35.0.
    GetAxisParameters().WheelAccFactor = 37;
    ConfigDialog dialog(nullptr);
    auto* velocity = Find<wxRadioButton>(dialog, "ID_RADIOBUTTON12");
    EXPECT_TRUE(velocity->GetValue());
    // The mode is shown but cannot be changed here, and the save below must still keep the stored
    // 1.
    EXPECT_FALSE(velocity->IsEnabled());
    EXPECT_EQ(Find<wxSlider>(dialog, "ID_SLIDER2")->GetValue(), 7);
    auto* accel = Find<wxStaticText>(dialog, "ID_STATICTEXT144");
    auto* filter = Find<wxStaticText>(dialog, "ID_STATICTEXT146");
    EXPECT_EQ(accel->GetLabel(), "35 %");
    EXPECT_EQ(filter->GetLabel(), "0 ms");
    ASSERT_TRUE(PressSave(dialog, &answerer_));
    dialog.SaveConfiguration();
    EXPECT_EQ(Stored("WheelVelMode"), "1");
    EXPECT_EQ(Stored("WheelAccFactor"), "35.0");

    ConfigDialog again(nullptr);
    // The two ends of the slider, at 5 percent a step.
    const std::pair<int, const char*> accels[] = {{1, "5 %"}, {20, "100 %"}};
    for (const auto& [position, text] : accels) {
        Slide(again, "ID_SLIDER2", position);
        EXPECT_EQ(Find<wxStaticText>(again, "ID_STATICTEXT144")->GetLabel(), text);
    }
    // A step of this slider is 10 ms, so position 25 reads 250 ms.
    Slide(again, "ID_SLIDER1", 25);
    EXPECT_EQ(Find<wxStaticText>(again, "ID_STATICTEXT146")->GetLabel(), "250 ms");
    Slide(again, "ID_SLIDER1", 0);
    EXPECT_EQ(Find<wxStaticText>(again, "ID_STATICTEXT146")->GetLabel(), "0 ms");
}

TEST_F(ConfigJogVariablesPagesTest, TheValueFieldEditsTheSelectedRow)
{
    ActiveState().SetVar(973, 1.0000000004); // more digits than the field shows
    ConfigDialog dialog(nullptr);
    auto* list = Find<wxListCtrl>(dialog, "ID_LISTCTRL3");
    auto* field = Find<wxTextCtrl>(dialog, "ID_TEXTCTRL47");
    auto* description = Find<wxStaticText>(dialog, "ID_STATICTEXT126");
    ASSERT_EQ(list->GetItemCount(), 32);
    EXPECT_FALSE(field->IsEnabled());

    // The short list starts at variable 951, so the row is the number less 951: 973 is row 22 of
    // the 32.
    list->SetItemState(973 - 951, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_TRUE(field->IsEnabled());
    EXPECT_EQ(field->GetValue(), "1.0");
    EXPECT_EQ(description->GetLabel(), "tool changer number of slots");
    // Selecting a row fills the field by program. That must not pass for typing, or merely looking
    // at 1.0000000004 would count as editing it to 1.0.
    EXPECT_FALSE(dialog.Model().IsModified()) << "selecting is no change";

    Type(dialog, "ID_TEXTCTRL47", "8");
    EXPECT_EQ(Cell(list, 973 - 951, 2), "8.0");
    EXPECT_TRUE(dialog.Model().IsModified());
    // The cell follows each typed text at once, and text that is no number counts as 0.
    Type(dialog, "ID_TEXTCTRL47", "abc");
    EXPECT_EQ(Cell(list, 973 - 951, 2), "0.0");
    // Puts 8 back, which the checks after the refill and after the save expect.
    Type(dialog, "ID_TEXTCTRL47", "8");

    list->SetItemState(973 - 951, 0, wxLIST_STATE_SELECTED);
    EXPECT_FALSE(field->IsEnabled());
    EXPECT_EQ(field->GetValue(), "");
    EXPECT_EQ(description->GetLabel(), "");

    // A row is selected before the list is refilled, so the check for an empty selection has
    // something to lose.
    list->SetItemState(974 - 951, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Tick(dialog, "ID_CHECKBOX36", true);
    EXPECT_EQ(list->GetItemCount(), 900);
    EXPECT_EQ(list->GetSelectedItemCount(), 0);
    // The long list starts at variable 100, so 973 is now row 873. The value typed into the short
    // list has to survive the refill.
    EXPECT_EQ(Cell(list, 973 - 100, 2), "8.0");

    ASSERT_TRUE(PressSave(dialog, &answerer_));
    dialog.SaveConfiguration();
    EXPECT_EQ(Stored("#973", "VariableTable.txt"), "8.0");
}

TEST_F(ConfigJogVariablesPagesTest, EnterGivesTheFocusBackToTheList)
{
    ConfigDialog dialog(nullptr);
    auto* list = Find<wxListCtrl>(dialog, "ID_LISTCTRL3");
    auto* field = Find<wxTextCtrl>(dialog, "ID_TEXTCTRL47");
    // The page has to be in front, since a control on a hidden page cannot take the focus.
    dialog.Notebook()->SetSelection(ConfigDialog::kVariablesPage);
    bool focused = false;
    // The steps run in order while the dialog is shown. The focus may change some time after it is
    // asked for, so the script waits for it before and after Enter is sent.
    const int result = RunDialog(
        dialog,
        {Do([list] { list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); }),
         Do([field] { field->SetFocus(); }), WaitFor([field] { return wxWindow::FindFocus() == field; }),
         Do([field] { Send(field, wxEVT_TEXT_ENTER, 0); }), WaitFor([list, &focused] {
             // On some platforms the list control keeps the focus in a child window, so a
             // descendant of the list counts as well. The assignment stores the last result for
             // the check after the dialog has closed.
             return focused = wxWindow::FindFocus() == list || list->IsDescendant(wxWindow::FindFocus());
         }),
         Press(dialog, wxID_CANCEL)},
        &answerer_);
    EXPECT_TRUE(focused);
    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(ConfigJogVariablesPagesTest, ACrossedActiveKeepoutAreaIsRefusedAtTheSave)
{
    ConfigDialog dialog(nullptr);
    Tick(dialog, "ID_CHECKBOX4", true);
    Tick(dialog, "ID_CHECKBOX29", true);
    // Lower X 10 and upper X 100 are in the right order, so the area can be activated on the next
    // tick.
    Type(dialog, "ID_TEXTCTRL43", "10");
    Type(dialog, "ID_TEXTCTRL42", "100");
    Tick(dialog, "ID_CHECKBOX5", true);
    ASSERT_TRUE(Find<wxCheckBox>(dialog, "ID_CHECKBOX5")->GetValue());
    Type(dialog, "ID_TEXTCTRL43", "120"); // lower X above upper X after the activation

    // The answers are used in the order the dialogs appear: this script for the configuration
    // dialog, then OK for the refusal, then Yes for the question at Cancel. The refused save must
    // bring the page with the area to the front, which the script waits for before it cancels.
    answerer_.Script([](wxDialog& shown) -> std::vector<ModalStep> {
        auto& config = dynamic_cast<ConfigDialog&>(shown);
        return {Press(config, wxID_OK), WaitFor([&config] {
                    return config.Notebook()->GetSelection() == ConfigDialog::kVariablesPage;
                }),
                Press(config, wxID_CANCEL)};
    });
    answerer_.Answer(wxID_OK);  // the message
    answerer_.Answer(wxID_YES); // drop the changes
    const int result = dialog.ShowModal();
    EXPECT_EQ(result, wxID_CANCEL);
    ASSERT_EQ(Boxes(answerer_).size(), 2u);
    EXPECT_EQ(Boxes(answerer_)[0].title, "ATC Keepout Area");
    // A search that may match at position 0 alone, so the message has to begin with this text;
    // what follows it is left open.
    EXPECT_EQ(Boxes(answerer_)[0].message.rfind("Keepout area minimum must be less than maximum", 0), 0u);
    // The area was active when Save was pressed; afterwards all three boxes are unticked.
    EXPECT_FALSE(Find<wxCheckBox>(dialog, "ID_CHECKBOX5")->GetValue());
    EXPECT_FALSE(Find<wxCheckBox>(dialog, "ID_CHECKBOX4")->GetValue());
    EXPECT_FALSE(Find<wxCheckBox>(dialog, "ID_CHECKBOX29")->GetValue());
}

} // namespace
} // namespace talvex::test
