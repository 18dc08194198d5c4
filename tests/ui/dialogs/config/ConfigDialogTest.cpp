// "Talvex2T Configuration" in a real window on the demo mill: the frame and its pages, the
// General page's controls and handlers, and the question before changes are dropped. Handlers
// get the events the operator's changes send; boxes and choosers are answered by the modal
// answerer.
#include "ConfigDialogFixture.h"

#include "core/NumberText.h"
#include "core/Translate.h"
#include "machine/AxisConfig.h"
#include "support/ModalScript.h"
#include "ui/dialogs/config/ConfigPage.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/myTextCtrl.h"

#include <filesystem>
#include <functional>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

namespace talvex::test {
namespace {

// Compared whole with the message of each question box in two tests below, so both the wording and
// the line break in the middle count.
const char* const kDiscardQuestion =
    "Configuration was modified\nAre you sure you want to discard the changes?";
// The adjacent literals join into one string, and the breaks after "affects", "installed" and
// "selected" are part of the comparison.
const char* const kG53Warning =
    "Changing the G53 behaviour mode affects\nall macros. Make sure you have installed\n"
    "macros that are compatible with the selected\nmode and software version!";

// Adds nothing of its own. Googletest builds a new fixture object for each test, so a test may
// change the process-wide settings and the files in dirs_ freely before it creates its dialog.
class ConfigDialogTest : public ConfigDialogFixture {};

// Copies the entries in display order, so that one vector comparison checks count, order and text
// together. The pointer must not be null, and Find returns null (after recording a failure) when
// the name matches no wxChoice.
std::vector<std::string> Entries(const wxChoice* choice)
{
    std::vector<std::string> entries;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        entries.push_back(choice->GetString(i).utf8_string());
    return entries;
}

TEST_F(ConfigDialogTest, TenPagesOpenOnGeneralWithNothingChanged)
{
    ConfigDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Talvex2T Configuration");
    wxNotebook* book = dialog.Notebook();
    // Asserted rather than expected, because the loop below indexes the pages and must not run
    // past the end of the notebook.
    ASSERT_EQ(book->GetPageCount(), 10u);
    const std::vector<std::string> captions = {"General",      "Assign Axes", "Axes Config", "Extras",
                                               "Input/Output", "Jogspeed",    "Special",     "Safety",
                                               "Variables",    "Maintenance"};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(book->GetPageText(i), captions[i]);
        // The names run two ahead of the index: page 0 is "ID_PANEL2" and page 9 is "ID_PANEL11".
        EXPECT_EQ(book->GetPage(i)->GetName(), "ID_PANEL" + std::to_string(i + 2));
    }
    EXPECT_EQ(book->GetSelection(), ConfigDialog::kGeneralPage);
    EXPECT_FALSE(dialog.Model().IsModified());
    // The cast gives null both for a missing button and for a window of another class, so both
    // pointers are asserted before their labels are read.
    auto* save = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
    auto* cancel = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL));
    ASSERT_TRUE(save && cancel);
    EXPECT_EQ(save->GetLabelText(), "Save");
    EXPECT_EQ(cancel->GetLabelText(), "Cancel");
    // The order matters as much as the texts, because the stored MachineType is used as the index
    // in this list: 4 shows "Foam cutter".
    EXPECT_EQ(Entries(Find<wxChoice>(dialog, "ID_CHOICE2")),
              (std::vector<std::string>{"Milling Machine", "Laser engraver", "Voicecoil engraver",
                                        "Knife cutter", "Foam cutter", "Plasma cutter", "Waterjet cutter"}));
    // Every page holds its controls.
    for (int page = 0; page < ConfigDialog::kPageCount; ++page)
        EXPECT_FALSE(dialog.Page(page)->GetChildren().empty()) << page;
}

TEST_F(ConfigDialogTest, SaveWithoutAChangeKeepsEveryStoredValue)
{
    // Read before the dialog exists, so that anything the dialog or the save writes shows up as a
    // difference.
    const std::string before = OnDisk();
    ConfigDialog dialog(nullptr);
    ASSERT_TRUE(PressSave(dialog));
    // The test calls the save itself once the dialog has ended with OK; the values are read back
    // from disk afterwards.
    dialog.SaveConfiguration();
    // Every key of the demo mill keeps its value (numbers in the file's own form); the save
    // only adds keys it did not hold.
    for (std::size_t at = 0, end; (end = before.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = before.substr(at, end - at);
        // "JogSpeed_00=100.0" gives the key "JogSpeed_00" and, from one past its length, the value
        // "100.0". Each line needs its "=": without one the key would be the whole line, and the
        // next substr would start past the end and throw.
        const std::string key = line.substr(0, line.find('='));
        const std::string value = line.substr(key.size() + 1);
        // When both texts read as numbers their values are compared, so 100.0 and 100.000 count as
        // equal. Otherwise the texts must match exactly; a key lost in the save comes back from
        // Stored as "(none)" and fails there.
        double number = 0, saved = 0;
        if (TextToDouble(value, number) && TextToDouble(Stored(key), saved))
            EXPECT_EQ(saved, number) << line;
        else
            EXPECT_EQ(Stored(key), value) << line;
    }
}

TEST_F(ConfigDialogTest, GeneralControlsShowTheirSettings)
{
    // A reference to the process-wide settings, not a copy. They have to be set before the dialog
    // is constructed, since the controls are expected to show these values as soon as it exists.
    MachineSettings& s = GetMachineSettings();
    // The catalog file is Deutsch.mo, so the entry is found only if the comparison ignores case.
    s.Language = "deutsch"; // another letter case
    s.MachineType = 4;
    s.MachineDescr = "line one\nline two";
    s.DisplayInch = true;
    s.WatchFileMode = 3;
    s.WatchFileDir = "/jobs/";
    s.LoadLastJob = s.StopOnError = s.AlwaysG79 = true;
    s.ignoreZPreview = s.ToolChangeInt = false;
    s.RestoreTransformation = 1;
    s.ToolChangeMode = 2;
    s.ModalG53 = 1;
    ConfigDialog dialog(nullptr);
    auto* language = Find<wxChoice>(dialog, "ID_CHOICE1");
    EXPECT_EQ(language->GetCount(), 2u); // the catalogs' names, untranslated
    EXPECT_EQ(language->GetStringSelection(), "Deutsch");
    // The stored number is the entry's index here, whereas the choices below are checked by their
    // text, which also pins the order of their entries.
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE2")->GetSelection(), 4);
    EXPECT_EQ(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL1")->GetValue(), "line one\nline two");
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE30")->GetStringSelection(), "imperial (inch)");
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE34")->GetStringSelection(), "always without asking");
    EXPECT_EQ(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL40")->GetValue(), "/jobs/");
    EXPECT_TRUE(Find<wxCheckBox>(dialog, "ID_CHECKBOX16")->GetValue());
    EXPECT_TRUE(Find<wxCheckBox>(dialog, "ID_CHECKBOX21")->GetValue());
    EXPECT_FALSE(Find<wxCheckBox>(dialog, "ID_CHECKBOX26")->GetValue());
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE41")->GetStringSelection(), "always");
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE7")->GetStringSelection(), "ignore");
    EXPECT_TRUE(Find<wxCheckBox>(dialog, "ID_CHECKBOX43")->GetValue());
    EXPECT_FALSE(Find<wxCheckBox>(dialog, "ID_CHECKBOX51")->GetValue());
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE36")->GetStringSelection(), "always non-modal");
    // Filling the controls from the settings must not count as a change; otherwise an untouched
    // dialog would ask its question on Cancel.
    EXPECT_FALSE(dialog.Model().IsModified());
}

TEST_F(ConfigDialogTest, StoredNumbersOutsideTheChoicesShowNothingAndAreSavedAgain)
{
    // Each value misses its list in its own way: a name without a catalog, 7 just past the last
    // machine index of 6, 9 beyond the watch modes, and -1, which equals wxNOT_FOUND itself.
    MachineSettings& s = GetMachineSettings();
    s.Language = "Klingon";
    s.MachineType = 7;
    s.WatchFileMode = 9;
    s.ModalG53 = -1;
    ConfigDialog dialog(nullptr);
    for (const char* name : {"ID_CHOICE1", "ID_CHOICE2", "ID_CHOICE34", "ID_CHOICE36"})
        EXPECT_EQ(Find<wxChoice>(dialog, name)->GetSelection(), wxNOT_FOUND) << name;
    // The model keeps the stored number although the control shows no entry.
    EXPECT_EQ(dialog.Model().Kind(), 7);
    ASSERT_TRUE(PressSave(dialog));
    dialog.SaveConfiguration();
    // The values must come from what was loaded and not from the controls: writing the empty
    // selections back would turn both 7 and 9 into -1 and lose the language name.
    EXPECT_EQ(Stored("Language"), "Klingon");
    EXPECT_EQ(Stored("MachineType"), "7");
    EXPECT_EQ(Stored("WatchFileMode"), "9");
    EXPECT_EQ(Stored("ModalG53"), "-1");
}

TEST_F(ConfigDialogTest, WithoutCatalogsTheLanguageListIsEmpty)
{
    // SetUp has already written both catalogs, so the folder is removed here, before the dialog
    // builds its list.
    std::filesystem::remove_all(dirs_.Resources() / "lang");
    ConfigDialog dialog(nullptr);
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE1")->GetCount(), 0u);
}

TEST_F(ConfigDialogTest, APickedLanguageLoadsAtOnceAndTheDialogKeepsItsTexts)
{
    ConfigDialog dialog(nullptr);
    Pick(dialog, "ID_CHOICE1", "Deutsch");
    EXPECT_EQ(ActiveLanguageCatalog(), "Deutsch");
    EXPECT_EQ(Translate("Save"), "Speichern");
    // The new catalog already answers Translate, but the button and the page caption keep the text
    // they were created with. TearDown calls LoadLanguageCatalog with an empty name, so the choice
    // does not carry over into the next test.
    EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetLabel(), "Save");
    EXPECT_EQ(dialog.Notebook()->GetPageText(0), "General");
    EXPECT_TRUE(dialog.Model().IsModified());
}

TEST_F(ConfigDialogTest, ACatalogThatDoesNotLoadIsReportedAndThePickGoesBack)
{
    // Written before the dialog is constructed so that the language list offers it; its content is
    // not a message catalog, so loading it fails.
    dirs_.Write("resources/lang/Broken.mo", "no catalog");
    ASSERT_TRUE(LoadLanguageCatalog("English")); // as start-up loads the stored language
    ConfigDialog dialog(nullptr);
    auto* language = Find<wxChoice>(dialog, "ID_CHOICE1");
    // Looked up by name, since the position depends on how the three catalogs are ordered.
    const int english = language->FindString("English", true);
    ASSERT_EQ(language->GetSelection(), english);
    ModalAnswerer answerer;
    // The answer has to be queued before the pick: the box is modal, and Pick does not return
    // until it has been closed.
    answerer.Answer(wxID_OK);
    wxLogNull quiet; // the toolkit complains about the file on its own
    Pick(dialog, "ID_CHOICE1", "Broken");
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].message, "The language catalog \"Broken\" could not be loaded.");
    // A failed load must leave no trace: the selection, the active catalog and the modified flag
    // are all as they were before the pick.
    EXPECT_EQ(language->GetSelection(), english);
    EXPECT_EQ(ActiveLanguageCatalog(), "English");
    EXPECT_FALSE(dialog.Model().IsModified());
}

TEST_F(ConfigDialogTest, FixedG53ModesWarnEachTimeAutomaticDoesNot)
{
    ConfigDialog dialog(nullptr);
    ModalAnswerer answerer;
    // Entry 0 comes twice to show that picking the same mode again warns again. Entries 0, 0 and 1
    // bring up a box and entry 2 does not, so four picks give three boxes and the last queued
    // answer stays unused.
    for (int entry : {0, 0, 1, 2}) {
        answerer.Answer(wxID_OK);
        Pick(dialog, "ID_CHOICE36", entry);
    }
    ASSERT_EQ(answerer.Seen().size(), 3u);
    for (const SeenDialog& seen : answerer.Seen()) {
        EXPECT_EQ(seen.title, "Warning");
        EXPECT_EQ(seen.message, kG53Warning);
    }
    EXPECT_TRUE(dialog.Model().IsModified());
}

TEST_F(ConfigDialogTest, WatchPathComesFromTheFolderChooserOnly)
{
    // Set before the dialog opens its chooser, which falls back to this folder while the path
    // field is empty.
    GetGuiParameters().ncFilePath = dirs_.Data().string();
    // The folder must exist, or the chooser could not show it as selected.
    std::filesystem::create_directories(dirs_.Data() / "jobs");
    ConfigDialog dialog(nullptr);
    auto* field = Find<wxTextCtrl>(dialog, "ID_TEXTCTRL40");
    EXPECT_FALSE(field->IsEditable());
    ModalAnswerer answerer;

    // The chooser starts in the NC files' folder while the field is empty; Cancel changes nothing.
    answerer.Script([&](wxDialog& chooser) -> std::vector<ModalStep> {
        // The native chooser settles on its folder only after some events have run, so the step
        // waits for the selection instead of reading it once.
        return {WaitFor([&] { return ChooserSelection(chooser) == dirs_.Data().string(); }),
                Do([&chooser] { chooser.EndModal(wxID_CANCEL); })};
    });
    // Returns only after the chooser has closed, which is why its script is queued first and the
    // field can be checked right away.
    Click(dialog, "ID_BUTTON12");
    EXPECT_EQ(field->GetValue(), "");
    EXPECT_FALSE(dialog.Model().IsModified());

    // A confirmed folder goes into the field with the separator the watcher needs.
    const std::string jobs = (dirs_.Data() / "jobs").string();
    answerer.Script([&](wxDialog& chooser) -> std::vector<ModalStep> {
        // Setting the path takes effect later as well. Confirming before the chooser shows the new
        // folder could hand back the previous one, so the wait stands between the two steps.
        return {Do([&] { static_cast<wxDirDialog&>(chooser).SetPath(jobs); }),
                WaitFor([&] { return ChooserSelection(chooser) == jobs; }),
                Do([&] { ConfirmChooser(chooser); })};
    });
    Click(dialog, "ID_BUTTON12");
    EXPECT_EQ(field->GetValue(), jobs + "/");
    EXPECT_TRUE(dialog.Model().IsModified());

    // The next opening starts at the field's folder.
    answerer.Script([&](wxDialog& chooser) -> std::vector<ModalStep> {
        // The field now holds the path with its trailing "/", while the chooser reports the same
        // folder without it.
        return {WaitFor([&] { return ChooserSelection(chooser) == jobs; }),
                Do([&] { ConfirmChooser(chooser); })};
    });
    Click(dialog, "ID_BUTTON12");
    // Confirming the same folder again must not double the separator.
    EXPECT_EQ(field->GetValue(), jobs + "/");
    // Proves that all three scripts were used, so each click did open a chooser.
    EXPECT_EQ(answerer.Pending(), 0u);
}

// The three ways out without "Save", as each arrives: the Cancel click, Escape (the dialog's key
// hook) and the close box.
enum class Way { kCancel, kEscape, kCloseBox };

// Only builds the step; the dialog is left when the modal run reaches it. The steps refer to the
// dialog by reference, so it must outlive them.
ModalStep Leave(wxDialog& dialog, Way way)
{
    switch (way) {
    case Way::kCancel:
        return Press(dialog, wxID_CANCEL);
    case Way::kEscape:
        return Do([&dialog] {
            // Built by hand and handed straight to the dialog's handler, so it needs neither
            // keyboard focus nor a real key press.
            wxKeyEvent key(wxEVT_CHAR_HOOK);
            key.m_keyCode = WXK_ESCAPE;
            key.SetEventObject(&dialog);
            dialog.GetEventHandler()->ProcessEvent(key);
        });
    case Way::kCloseBox:
        break;
    }
    // Close sends a close event that the dialog may veto, which is how it can stay open after the
    // answer "No".
    return Do([&dialog] { dialog.Close(); });
}

TEST_F(ConfigDialogTest, WithoutAChangeEveryWayOutEndsWithoutAQuestion)
{
    ModalAnswerer answerer;
    for (Way way : {Way::kCancel, Way::kEscape, Way::kCloseBox}) {
        ConfigDialog dialog(nullptr);
        // The program's own writes and the view switches change nothing.
        Find<wxCheckBox>(dialog, "ID_CHECKBOX21")->SetValue(true);
        // ChangeValue sends no text event, and setting a check box from code sends none either, so
        // the dialog does not hear of these writes.
        Find<wxTextCtrl>(dialog, "ID_TEXTCTRL1")->ChangeValue("written by the program");
        // The test supplies this check box under the name the dialog knows. The page owns it and
        // deletes it along with itself.
        new wxCheckBox(dialog.Page(ConfigDialog::kVariablesPage), wxID_ANY, "Show all Variables",
                       wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX36");
        // Unlike the writes above, these three do send the operator's events, yet the dialog must
        // treat them as a change of view and not of configuration.
        Pick(dialog, "ID_CHOICE32", "Y");
        Pick(dialog, "ID_CHOICE12", "mm/min");
        Tick(dialog, "ID_CHECKBOX36", true);
        EXPECT_EQ(RunDialog(dialog, {Leave(dialog, way)}, &answerer), wxID_CANCEL);
    }
    // One answerer serves all three rounds, so a question from any of them would show up here.
    EXPECT_TRUE(Boxes(answerer).empty());
}

TEST_F(ConfigDialogTest, AnyChangeAsksOnceNoKeepsTheDialogAndYesDropsTheChanges)
{
    const std::string before = OnDisk();
    // A slider, a radio button and a combo box as the pages to come will have them.
    const auto addControls = [](ConfigDialog& dialog) {
        wxWindow* jog = dialog.Page(ConfigDialog::kJogspeedPage);
        // Starts at 10 in the range 1 to 20, so the later move to 3 is a real change.
        new wxSlider(jog, wxID_ANY, 10, 1, 20, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL,
                     wxDefaultValidator, "ID_SLIDER2");
        // wxRB_GROUP opens the group and the second button, created without it, joins it; their
        // creation order therefore matters.
        new wxRadioButton(jog, wxID_ANY, "first", wxDefaultPosition, wxDefaultSize, wxRB_GROUP,
                          wxDefaultValidator, "ID_RADIOBUTTON14");
        new wxRadioButton(jog, wxID_ANY, "second", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          "ID_RADIOBUTTON12");
        const wxString speeds[] = {"100", "1000"};
        new wxComboBox(jog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 2, speeds, 0, wxDefaultValidator,
                       "ID_COMBOBOX1");
    };
    // Each case names the control for the failure trace, makes the change, checks that the control
    // still shows it, and picks the way out.
    const struct {
        const char* what;
        std::function<void(ConfigDialog&)> change;
        std::function<bool(ConfigDialog&)> kept;
        Way way;
    } cases[] = {
        {"check box", [](ConfigDialog& d) { Tick(d, "ID_CHECKBOX43", true); },
         [](ConfigDialog& d) { return Find<wxCheckBox>(d, "ID_CHECKBOX43")->GetValue(); }, Way::kCancel},
        {"choice", [](ConfigDialog& d) { Pick(d, "ID_CHOICE30", 1); },
         [](ConfigDialog& d) { return Find<wxChoice>(d, "ID_CHOICE30")->GetSelection() == 1; }, Way::kEscape},
        {"slider", [](ConfigDialog& d) { Slide(d, "ID_SLIDER2", 3); },
         [](ConfigDialog& d) { return Find<wxSlider>(d, "ID_SLIDER2")->GetValue() == 3; }, Way::kCloseBox},
        {"radio button", [](ConfigDialog& d) { Select(d, "ID_RADIOBUTTON12"); },
         [](ConfigDialog& d) { return Find<wxRadioButton>(d, "ID_RADIOBUTTON12")->GetValue(); },
         Way::kCancel},
        {"combo box",
         [](ConfigDialog& d) {
             // The fixture has no helper for combo boxes, so the two halves are done here: the
             // silent selection, then the event the operator's pick would send.
             auto* combo = Find<wxComboBox>(d, "ID_COMBOBOX1");
             combo->SetSelection(1);
             Send(combo, wxEVT_COMBOBOX, 1);
         },
         [](ConfigDialog& d) { return Find<wxComboBox>(d, "ID_COMBOBOX1")->GetSelection() == 1; },
         Way::kEscape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigDialog dialog(nullptr);
        addControls(dialog);
        // Set only by the third step, which runs after the "No". If the first attempt already
        // closed the dialog, it stays false and the test fails.
        bool keptAfterNo = false;
        const std::vector<ModalStep> steps = {
            Do([&] { c.change(dialog); }), Leave(dialog, c.way),
            Do([&] { keptAfterNo = dialog.IsModal() && c.kept(dialog) && dialog.Model().IsModified(); }),
            Leave(dialog, c.way)};
        ModalAnswerer answerer;
        // The order of the queue is the order in which the dialogs appear: the configuration
        // dialog gets the steps, the first question "No" and the second "Yes".
        answerer.Script([&](wxDialog&) { return steps; });
        answerer.Answer(wxID_NO);
        answerer.Answer(wxID_YES);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(keptAfterNo);
        ASSERT_EQ(Boxes(answerer).size(), 2u); // one question for each attempt
        for (const SeenDialog& seen : Boxes(answerer)) {
            EXPECT_EQ(seen.title, "Save Configuration");
            EXPECT_EQ(seen.message, kDiscardQuestion);
        }
    }
    EXPECT_EQ(OnDisk(), before);
}

// Gives the field the keyboard focus of the virtual display: the pointer over the window (no
// window manager: focus follows the pointer) and the toolkit's focus on the field.
ModalStep FocusOn(wxWindow* field)
{
    // Each run of the step moves the pointer just inside the field's corner and asks for the focus
    // again; it reports true only when the field really holds it.
    return [field] {
        wxUIActionSimulator().MouseMove(field->GetScreenRect().GetLeftTop() + wxPoint(3, 3));
        field->SetFocus();
        return wxWindow::FindFocus() == field;
    };
}

TEST_F(ConfigDialogTest, TypingACommentAsksBeforeItIsDropped)
{
    ConfigDialog dialog(nullptr);
    auto* comment = Find<wxTextCtrl>(dialog, "ID_TEXTCTRL1");
    ModalAnswerer answerer;
    answerer.Script([&](wxDialog&) -> std::vector<ModalStep> {
        return {FocusOn(comment), Do([&] {
                    // The demo mill's comment is "3-axis mill", so typing at the end gives "3-axis
                    // millx". Real keystrokes are used instead of the Type helper, and they arrive
                    // through the event queue, hence the wait that follows.
                    comment->SetInsertionPointEnd();
                    TypeKeys("x");
                }),
                WaitFor([&] { return comment->GetValue() == "3-axis millx"; }),
                Leave(dialog, Way::kCloseBox)};
    });
    answerer.Answer(wxID_YES);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    ASSERT_EQ(Boxes(answerer).size(), 1u);
    EXPECT_EQ(Boxes(answerer)[0].message, kDiscardQuestion);
}

TEST_F(ConfigDialogTest, ThePickedMachineKindIsTheOneTheDialogApplies)
{
    ConfigDialog dialog(nullptr);
    Pick(dialog, "ID_CHOICE2", "Foam cutter");
    // The model must follow the pick at once, without waiting for "Save".
    EXPECT_EQ(dialog.Model().Kind(), kFoamCutter);
    EXPECT_TRUE(dialog.Model().IsModified());
}

TEST_F(ConfigDialogTest, NumberFieldsReadAsLeavingThemWouldLeaveThem)
{
    ConfigDialog dialog(nullptr);
    auto* field = new myTextCtrl(dialog.Page(ConfigDialog::kExtrasPage), wxID_ANY);
    // Sets the range 1 to 60000 that the cases below run into.
    SetFloatKeyFilter(field, 1, 60000);
    const struct {
        const char* text;
        bool edited;
        double read;
    } cases[] = {{"abc", true, 1}, {"70000", true, 60000}, {"0", false, 0}, {"1.25", false, 1.25}};
    // Edited text is brought into the range: "abc" is no number and reads as the lower limit 1,
    // and "70000" reads as 60000. Unedited text is read as it stands, so 0 stays 0 although it
    // lies below the limit.
    for (const auto& c : cases) {
        // The edited mark is set explicitly after the text in both branches, so no case inherits
        // it from the one before.
        field->ChangeValue(c.text);
        if (c.edited)
            field->MarkDirty();
        else
            field->DiscardEdits();
        EXPECT_EQ(ConfigDialog::ReadNumberField(field), c.read) << c.text;
    }
}

} // namespace
} // namespace talvex::test
