// "Export Parameters" and "Import Parameters" in a real window over the demo mill's private
// folders, played as the operator plays them: the layouts of the two set-ups, Enter in the file
// field, "Open" with nothing ticked, the desktop icon and a cancelled file chooser. Message
// boxes and the toolkit's file chooser are answered by the modal answerer.
#include "ui/dialogs/setup/ParaFileDialog.h"

#include "ui/setup/SettingsFixture.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/ModalScript.h"

#include <cstdlib>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;

namespace talvex::test {
namespace {

// Plays the export and import dialogs through queued scripts and answers, inside a private home
// folder so that a desktop icon lands in the test's own directory. SetupExport and SetupImport run
// the modal loop themselves, so everything the operator does has to be queued on the ModalAnswerer
// beforehand, in the order the windows will open. The steps store what they see in locals of the
// test, which are compared once the call returns. The answerer's Seen list holds the windows in
// order, the dialog under test included.
class ParaFileDialogTest : public SettingsFileTest {
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        // Needs dirs_, so it comes after the base's SetUp; TearDown goes the other way round and
        // gives up the private home before the base cleans up.
        home_.emplace(dirs_.Root() / "home");
        fs::create_directories(dirs_.Data());
    }
    void TearDown() override
    {
        PumpEvents(10);
        home_.reset();
        SettingsFileTest::TearDown();
    }

    // Looks the control up by window name below the given dialog. It uses EXPECT because ASSERT
    // cannot be used in a function that returns a value; a wrong name or class is reported and
    // null is returned.
    template <class Control> static Control* Find(wxWindow& dialog, const char* name)
    {
        auto* control = dynamic_cast<Control*>(wxWindow::FindWindowByName(name, &dialog));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    static wxButton* Ok(wxWindow& dialog) { return dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK)); }

    // The layout as the set-up leaves it: title, OK's label, "Restore" shown, the folder
    // button's label, the icon frame shown.
    static std::string Layout(wxDialog& dialog)
    {
        // Joins the five features into one string, so that a single comparison covers the set-up
        // and a failure shows the whole layout. A hidden control reads as "-".
        return dialog.GetTitle().utf8_string() + " | " + Ok(dialog)->GetLabel().utf8_string() + " | " +
               (Find<wxButton>(dialog, "ID_BUTTON4")->IsShown() ? "Restore" : "-") + " | " +
               Find<wxButton>(dialog, "ID_BUTTON2")->GetLabel().utf8_string() + " | " +
               (Find<wxTextCtrl>(dialog, "ID_TEXTCTRL2")->IsShown() ? "icon" : "-");
    }

    std::optional<PrivateHome> home_;
};

TEST_F(ParaFileDialogTest, ExportLayoutAndTheDesktopIcon)
{
    ParaFileDialog dialog(nullptr, Targets());
    ModalAnswerer answerer;
    std::string layout;
    // Clicks the icon button twice: once with the name the dialog offers, which is answered No,
    // and once with a name of its own, which is answered Yes and so brings up the outcome box as
    // well.
    answerer.Script([&](wxDialog& shown) -> std::vector<ModalStep> {
        return {Do([&] { layout = Layout(shown); }),
                Do([&] { ClickButton(Find<wxButton>(shown, "ID_BUTTON3")); }), // answered No
                Do([&] {
                    Find<wxTextCtrl>(shown, "ID_TEXTCTRL2")->SetValue("shop mill");
                    ClickButton(Find<wxButton>(shown, "ID_BUTTON3"));
                }),
                Press(shown, wxID_CANCEL)};
    });
    // These are used up in order, one for each box that opens, so they must match the clicks in
    // the script: No for the first, then Yes and OK for the second.
    answerer.Answer(wxID_NO);  // the desktop-icon warning
    answerer.Answer(wxID_YES); // the desktop-icon warning
    answerer.Answer(wxID_OK);  // the outcome
    dialog.SetupExport(kParaAllGroups);
    EXPECT_EQ(layout, "Export Parameters | Save | - | Backup... | icon");
    // Four windows: the dialog itself at index 0, two warnings and the outcome.
    ASSERT_EQ(answerer.Seen().size(), 4u);
    EXPECT_EQ(answerer.Seen()[1].title, "Desktop-Icon warning");
    EXPECT_EQ(answerer.Seen()[3].message, "Icon file created successfully");
    // The space typed in "shop mill" has become an underscore, and both files carry that changed
    // name.
    EXPECT_EQ(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL2")->GetValue(), "shop_mill");
    EXPECT_TRUE(fs::exists(dirs_.Data() / "shop_mill.ini"));
    EXPECT_TRUE(fs::exists(dirs_.Root() / "home" / "Desktop" / "shop_mill.desktop"));
    // Only the answer Yes wrote anything.
    EXPECT_EQ(std::distance(fs::directory_iterator(dirs_.Root() / "home" / "Desktop"), fs::directory_iterator()), 1);
}

TEST_F(ParaFileDialogTest, ImportChecksOnEnterAsksForAGroupAndChecksAgainAfterTheChooser)
{
    const std::string file = dirs_.Write("in.ini", "[ToolList]\r\nnumTools=0\r\n[Offsets]\r\nSafeZLevel=1\r\n").string();
    // With no remembered path the field starts empty, which is why OK is expected to be disabled
    // at first.
    GetGuiParameters().exportParaPath.clear();
    ParaFileDialog dialog(nullptr, Targets());
    ModalAnswerer answerer;
    std::string layout;
    // Both start with the opposite of the expected value, so a step that never ran cannot pass for
    // a good result.
    bool okAtStart = true, modalAfterEnter = false;
    std::vector<bool> checked;
    answerer.Script([&](wxDialog& shown) -> std::vector<ModalStep> {
        auto* field = Find<wxTextCtrl>(shown, "ID_TEXTCTRL1");
        // The field pointer is a local of this script function, which has returned by the time the
        // steps run, so it is captured by value; the rest belongs to the test and outlives the
        // modal loop.
        return {Do([&, field] {
                    layout = Layout(shown);
                    okAtStart = Ok(shown)->IsEnabled();
                    field->SetValue(wxString::FromUTF8(file));
                    field->SetFocus();
                }),
                Do([] { PressKey(WXK_RETURN); }), WaitFor([&] { return Ok(shown)->IsEnabled(); }),
                Do([&] {
                    // Still modal means that Enter checked the file and did not close the dialog
                    // as a default button would.
                    modalAfterEnter = shown.IsModal();
                    for (const char* name : {"ID_CHECKBOX1", "ID_CHECKBOX2", "ID_CHECKBOX5"})
                        checked.push_back(Find<wxCheckBox>(shown, name)->GetValue());
                    auto* all = Find<wxCheckBox>(shown, "ID_CHECKBOX11");
                    // Set3StateValue sends no event, so the click follows by hand. After it no
                    // group is left ticked, which is what makes OK ask for one.
                    all->Set3StateValue(wxCHK_CHECKED);
                    wxCommandEvent click(wxEVT_CHECKBOX, all->GetId());
                    click.SetEventObject(all);
                    all->GetEventHandler()->ProcessEvent(click);
                }),
                Press(shown, wxID_OK)};
    });
    answerer.Answer(wxID_OK); // "Choose at least one group."
    // The dialog comes up a second time after the message, so it needs a second script.
    answerer.Script([&](wxDialog& shown) -> std::vector<ModalStep> {
        return {Do([&] {
                    // The path is wrong on purpose: the cancelled chooser leaves it in the field,
                    // and the check that follows has to disable OK.
                    Find<wxTextCtrl>(shown, "ID_TEXTCTRL1")->SetValue("/no/such/folder/x.ini");
                    ClickButton(Find<wxButton>(shown, "ID_BUTTON1")); // the chooser cancelled
                }),
                Press(shown, wxID_CANCEL)};
    });
    answerer.Answer(wxID_CANCEL); // the import file chooser
    dialog.SetupImport();

    EXPECT_EQ(layout, "Import Parameters | Open | Restore | Defaults... | -");
    EXPECT_FALSE(okAtStart);
    EXPECT_TRUE(modalAfterEnter);
    // The file has two sections, and two of the three boxes read here are ticked by the check.
    EXPECT_EQ(checked, (std::vector<bool>{false, true, true}));
    // The dialog, the message, the dialog again and the file chooser.
    ASSERT_EQ(answerer.Seen().size(), 4u);
    EXPECT_EQ(answerer.Seen()[1].message, "Choose at least one group.");
    EXPECT_EQ(answerer.Seen()[3].className, "wxFileDialog");
    EXPECT_FALSE(Ok(dialog)->IsEnabled()); // the field's folder is missing
    EXPECT_EQ(dialog.Model().Import().ImportedGroups(), 0);
    // The remembered path is still the readable file, not the one in the missing folder typed
    // later.
    EXPECT_EQ(GetGuiParameters().exportParaPath, file);
}

// The field is checked as it is typed, with no Enter: Tab after a typed name leaves Save
// enabled; a name in a missing folder, and in the import a cleared field, disable OK again.
TEST_F(ParaFileDialogTest, ATypedPathIsCheckedWithoutEnter)
{
    // Only the folder has to exist for an export; out.ini itself is not there yet. The folder
    // "none" below is never created.
    const std::string good = (dirs_.Root() / "out.ini").string();
    const std::string missing = (dirs_.Root() / "none" / "x.ini").string();
    // One reading of the dialog: whether OK is enabled and the note shown at that moment.
    struct Seen {
        bool ok;
        std::string note;
    };
    const auto seen = [](wxDialog& shown) {
        return Seen{Ok(shown)->IsEnabled(), Find<wxStaticText>(shown, "ID_STATICTEXT2")->GetLabel().utf8_string()};
    };

    ModalAnswerer answerer;
    GetGuiParameters().exportParaPath.clear();
    ParaFileDialog exporting(nullptr, Targets());
    std::vector<Seen> exported;
    answerer.Script([&](wxDialog& shown) {
        auto* field = Find<wxTextCtrl>(shown, "ID_TEXTCTRL1");
        // Takes three readings: at opening, after a good path has been typed and left with Tab,
        // and after a path in a missing folder. The wait for the focus to leave makes sure the Tab
        // has been handled before the second one.
        return Steps({{Do([&] { exported.push_back(seen(shown)); })},
                      TypeOver(field, good.c_str()),
                      {Do([] { PressKey(WXK_TAB); }), WaitFor([field] { return wxWindow::FindFocus() != field; }),
                       Do([&] { exported.push_back(seen(shown)); })},
                      TypeOver(field, missing.c_str()),
                      {Do([&] { exported.push_back(seen(shown)); }), Press(shown, wxID_CANCEL)}});
    });
    exporting.SetupExport(kParaAllGroups);
    ASSERT_EQ(exported.size(), 3u);
    EXPECT_FALSE(exported[0].ok);
    EXPECT_EQ(exported[0].note, "No file chosen.");
    EXPECT_TRUE(exported[1].ok);
    EXPECT_EQ(exported[1].note, "");
    EXPECT_FALSE(exported[2].ok);
    EXPECT_EQ(exported[2].note, "The folder of the file does not exist.");

    // The import starts from a remembered file that exists, so here the first reading must already
    // be enabled.
    GetGuiParameters().exportParaPath = dirs_.Write("in.ini", "[ToolList]\r\nnumTools=0\r\n").string();
    ParaFileDialog importing(nullptr, Targets());
    std::vector<Seen> imported;
    answerer.Script([&](wxDialog& shown) {
        auto* field = Find<wxTextCtrl>(shown, "ID_TEXTCTRL1");
        return Steps({{Do([&] { imported.push_back(seen(shown)); }), Do([field] { field->SetFocus(); }),
                       WaitFor([field] { return wxWindow::FindFocus() == field; }), Do([field] {
                           // Emptied with real keys and not with SetValue, since the check while
                           // typing is what is being tested.
                           field->SelectAll();
                           PressKey(WXK_DELETE);
                       }),
                       WaitFor([field] { return field->IsEmpty(); }), Do([&] { imported.push_back(seen(shown)); })},
                      TypeOver(field, missing.c_str()),
                      {Do([&] { imported.push_back(seen(shown)); }), Press(shown, wxID_CANCEL)}});
    });
    importing.SetupImport();
    ASSERT_EQ(imported.size(), 3u);
    EXPECT_TRUE(imported[0].ok);
    EXPECT_FALSE(imported[1].ok);
    EXPECT_EQ(imported[1].note, "No file chosen.");
    EXPECT_FALSE(imported[2].ok);
    // Just the two dialogs: a bad path is reported in the note and never in a message box.
    EXPECT_EQ(answerer.Seen().size(), 2u);
}

} // namespace
} // namespace talvex::test
