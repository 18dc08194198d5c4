// The Extras, Special, Safety and Maintenance pages of "Talvex2T Configuration" in a real window on
// the demo mill: their controls and filters, the groups the machine kind enables, the handlers
// that keep dependent controls right, the question before a change is dropped and the
// maintenance document that Save refuses unless it is a PDF.
#include "ConfigDialogFixture.h"

#include "core/NumberText.h"
#include "machine/AxisConfig.h"
#include "machine/MachineSettings.h"
#include "ui/dialogs/config/ConfigPage.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/myTextCtrl.h"

#include <functional>
#include <set>
#include <string>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>

namespace talvex::test {
namespace {

// These tests work the option pages as the operator would and check which controls are enabled,
// what the fields show and what is stored. The machine settings are set before the dialog is
// constructed, because the pages take their opening state from them. Helpers send the events of
// typing, pressing Enter and leaving a field separately, as the pages react differently to each.
// Stored values are read after PressSave has succeeded and SaveConfiguration has run. Tests that
// show the dialog queue their answers before ShowModal, which blocks until the dialog closes.
class ConfigOptionPagesTest : public ConfigDialogFixture {
protected:
    static bool Enabled(wxWindow& dialog, const char* name)
    {
        return Find<wxWindow>(dialog, name)->IsEnabled();
    }
    // Returns the raw text of the field, so "500" as typed and "500.0" as formatted are different
    // results.
    static std::string Text(wxWindow& dialog, const char* name)
    {
        return Find<wxTextCtrl>(dialog, name)->GetValue().utf8_string();
    }
    static bool Ticked(wxWindow& dialog, const char* name)
    {
        return Find<wxCheckBox>(dialog, name)->GetValue();
    }
    // The names of the enabled controls of a page (labels and boxes aside).
    static std::set<std::string> EnabledControls(ConfigDialog& dialog, int page)
    {
        std::set<std::string> names;
        // The walk is held in a std::function because a lambda cannot call itself by name. It goes
        // down into every child, also into those it does not list, so controls inside a static box
        // are found too.
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
            for (wxWindow* child : w->GetChildren()) {
                const std::string name = child->GetName().utf8_string();
                // Names that begin with "ID_STATIC" are skipped, as are the boxes that frame a
                // group. IsEnabled takes the parents into account, so a control in a disabled
                // panel is not listed.
                if (child->IsEnabled() && name.rfind("ID_STATIC", 0) != 0 &&
                    !dynamic_cast<wxStaticBox*>(child))
                    names.insert(name);
                walk(child);
            }
        };
        walk(dialog.Page(page));
        return names;
    }
    static void Enter(wxWindow& dialog, const char* name, const char* text)
    {
        // Types the text and then sends Enter to the same field, without a focus event from this
        // helper, so a test can tell the effect of Enter from that of Leave.
        Type(dialog, name, text);
        Send(Find<wxWindow>(dialog, name), wxEVT_TEXT_ENTER, 0);
    }
    static void Leave(wxWindow& dialog, const char* name)
    {
        wxWindow* field = Find<wxWindow>(dialog, name);
        // The loss of focus is only simulated: the handler runs, but the focus does not move. That
        // way the dialog need not be on the screen.
        wxFocusEvent event(wxEVT_KILL_FOCUS, field->GetId());
        event.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(ConfigOptionPagesTest, ThePagesHoldTheirFieldsWithTheirFilters)
{
    ConfigDialog dialog(nullptr);
    // The page constants are checked against the panel names, so a page put in another place of
    // the notebook is noticed here.
    const std::pair<int, const char*> pages[] = {{ConfigDialog::kExtrasPage, "ID_PANEL5"},
                                                 {ConfigDialog::kSpecialPage, "ID_PANEL8"},
                                                 {ConfigDialog::kSafetyPage, "ID_PANEL9"},
                                                 {ConfigDialog::kMaintenancePage, "ID_PANEL11"}};
    for (const auto& [page, name] : pages)
        EXPECT_EQ(dialog.Page(page)->GetName(), name);
    // Each row gives a field and the smallest and largest number its key filter must accept. A
    // changed range on a page has to be changed here as well.
    const struct {
        const char* name;
        double minimum, maximum;
    } fields[] = {
        // Extras
        {"ID_TEXTCTRL9", 0, 90},
        {"ID_TEXTCTRL26", 0, 100000},
        {"ID_TEXTCTRL10", 0, 100},
        {"ID_TEXTCTRL25", 0, 1000000},
        {"ID_TEXTCTRL17", 0, 180},
        {"ID_TEXTCTRL29", 0, 30},
        {"ID_TEXTCTRL18", 1, 100000},
        {"ID_TEXTCTRL30", 0, 10},
        {"ID_TEXTCTRL11", 0, 100},
        {"ID_TEXTCTRL31", 0, 30},
        {"ID_TEXTCTRL13", 1, 60000},
        {"ID_TEXTCTRL19", 0.04, 10},
        {"ID_TEXTCTRL14", 1, 100000},
        {"ID_TEXTCTRL61", 0, 100},
        {"ID_TEXTCTRL62", 0, 100},
        {"ID_TEXTCTRL63", 0, 100},
        // Special
        {"ID_TEXTCTRL12", 1, 2000},
        {"ID_TEXTCTRL37", -9999.999, 9999.999},
        {"ID_TEXTCTRL36", -9999.999, 9999.999},
        {"ID_TEXTCTRL38", -9999.999, 9999.999},
        {"ID_TEXTCTRL48", 0, 100},
        {"ID_TEXTCTRL34", 1, 100000},
        {"ID_TEXTCTRL27", 1, 100},
        {"ID_TEXTCTRL28", 1, 100},
        {"ID_TEXTCTRL49", 0, 300},
        {"ID_TEXTCTRL56", 0, 300},
        {"ID_TEXTCTRL55", 0, 10},
        {"ID_TEXTCTRL50", 1, 100},
        {"ID_TEXTCTRL21", 0, 180},
        {"ID_TEXTCTRL22", 0, 180},
        // Safety
        {"ID_TEXTCTRL20", -999.999, 999.999},
        {"ID_TEXTCTRL32", 0, 2000},
        {"ID_TEXTCTRL51", 0, 2},
        // Maintenance
        {"ID_TEXTCTRL52", 0, 999999.99},
        {"ID_TEXTCTRL53", 0, 9999.99},
        {"ID_TEXTCTRL58", 0, 9999.99},
        {"ID_TEXTCTRL59", 0, 9999.99},
        {"ID_TEXTCTRL60", 0, 9999.99},
        {"ID_TEXTCTRL54", 0, 99.99},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        // Every numeric field swallows the context menu's paste.
        auto* field = dynamic_cast<myTextCtrl*>(wxWindow::FindWindowByName(f.name, &dialog));
        // Both assertions end the whole test at the first field that fails, since the lines after
        // them dereference the pointers.
        ASSERT_NE(field, nullptr);
        const FloatKeyFilter* filter = GetFloatKeyFilter(field);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->Rule().Minimum(), f.minimum);
        EXPECT_EQ(filter->Rule().Maximum(), f.maximum);
    }
    EXPECT_EQ(GetFloatKeyFilter(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL57")), nullptr) << "the document's name";
    // Shown but never offered.
    EXPECT_FALSE(Enabled(dialog, "ID_RADIOBUTTON19"));
    EXPECT_FALSE(Find<wxRadioButton>(dialog, "ID_RADIOBUTTON19")->GetValue());
    EXPECT_FALSE(Enabled(dialog, "ID_RADIOBUTTON3"));
    // Opening the dialog and filling its fields must not count as a change.
    EXPECT_FALSE(dialog.Model().IsModified());
}

TEST_F(ConfigOptionPagesTest, TheStoredKindDecidesWhatTheSpecialPageOpensWith)
{
    const struct {
        int kind;
        // The complete set of enabled controls of the page, so one control too many fails just
        // like one missing. The last row expects a kind number of 9 to enable nothing.
        std::set<std::string> enabled;
    } kinds[] = {
        {kMillingMachine,
         {"ID_TEXTCTRL12", "ID_RADIOBUTTON9", "ID_RADIOBUTTON8", "ID_RADIOBUTTON10", "ID_TEXTCTRL37",
          "ID_TEXTCTRL38", "ID_CHECKBOX34"}},
        {kKnifeCutter, {"ID_TEXTCTRL21", "ID_TEXTCTRL22", "ID_CHOICE42"}},
        {kFoamCutter, {"ID_TEXTCTRL34"}},
        {kPlasmaCutter,
         {"ID_TEXTCTRL12", "ID_RADIOBUTTON9", "ID_RADIOBUTTON8", "ID_RADIOBUTTON10", "ID_TEXTCTRL37",
          "ID_TEXTCTRL38", "ID_CHECKBOX34", "ID_TEXTCTRL27", "ID_TEXTCTRL28", "ID_CHECKBOX45",
          "ID_TEXTCTRL49", "ID_TEXTCTRL56", "ID_TEXTCTRL55", "ID_TEXTCTRL50", "ID_CHOICE40"}},
        {9, {}},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        GetMachineSettings().MachineType = k.kind;
        // The limits are switched on, so the plasma row can expect ID_TEXTCTRL49 and
        // ID_TEXTCTRL56; for the other kinds they stay disabled all the same.
        GetMachineSettings().ThcUseLimits = true;
        GetAxisParameters().DrumAxis = 1; // X onto B: the X position open, the Y position not
        // A new dialog for each kind, as the test is about the state a dialog opens with.
        ConfigDialog dialog(nullptr);
        EXPECT_EQ(EnabledControls(dialog, ConfigDialog::kSpecialPage), k.enabled);
    }
}

TEST_F(ConfigOptionPagesTest, PickingAnotherKindOnGeneralReappliesTheSpecialGroups)
{
    GetMachineSettings().ThcUseLimits = true;
    ConfigDialog dialog(nullptr);
    // This kind has nothing to set on the page, so whatever was enabled before the pick must have
    // been disabled by it.
    Pick(dialog, "ID_CHOICE2", "Waterjet cutter");
    EXPECT_TRUE(EnabledControls(dialog, ConfigDialog::kSpecialPage).empty());
    Pick(dialog, "ID_CHOICE2", "Voicecoil engraver");
    EXPECT_EQ(EnabledControls(dialog, ConfigDialog::kSpecialPage), std::set<std::string>{"ID_TEXTCTRL48"});
    // The two limit fields open at once, because the setting that allows them was on when the
    // dialog was built.
    Pick(dialog, "ID_CHOICE2", "Plasma cutter");
    EXPECT_TRUE(Enabled(dialog, "ID_TEXTCTRL49"));
    EXPECT_TRUE(Enabled(dialog, "ID_TEXTCTRL56"));
    // The box and the turning axis narrow the group.
    Tick(dialog, "ID_CHECKBOX45", false);
    EXPECT_FALSE(Enabled(dialog, "ID_TEXTCTRL49"));
    EXPECT_FALSE(Enabled(dialog, "ID_TEXTCTRL56"));
    // The three radio buttons decide which position field is open: this one opens ID_TEXTCTRL37,
    // the next one ID_TEXTCTRL36, and the last one neither.
    Select(dialog, "ID_RADIOBUTTON9");
    EXPECT_TRUE(Enabled(dialog, "ID_TEXTCTRL37"));
    EXPECT_FALSE(Enabled(dialog, "ID_TEXTCTRL36"));
    Select(dialog, "ID_RADIOBUTTON8");
    EXPECT_FALSE(Enabled(dialog, "ID_TEXTCTRL37"));
    EXPECT_TRUE(Enabled(dialog, "ID_TEXTCTRL36"));
    Select(dialog, "ID_RADIOBUTTON10");
    EXPECT_FALSE(Enabled(dialog, "ID_TEXTCTRL37"));
    EXPECT_FALSE(Enabled(dialog, "ID_TEXTCTRL36"));
    // This field belongs to the group but does not depend on the chosen axis.
    EXPECT_TRUE(Enabled(dialog, "ID_TEXTCTRL38"));
}

TEST_F(ConfigOptionPagesTest, ChangingOnlyPwmInvertedAsksBeforeCancelDropsIt)
{
    // The stored state is read before anything happens and compared at the end, to show that the
    // dropped change was not written.
    const std::string before = OnDisk();
    ConfigDialog dialog(nullptr);
    ModalAnswerer answerer;
    // The steps run inside ShowModal, so the box is ticked in a dialog that is really open, and
    // then Cancel is pressed.
    answerer.Script([&](wxDialog&) -> std::vector<ModalStep> {
        return {Do([&] { Tick(dialog, "ID_CHECKBOX11", true); }), Press(dialog, wxID_CANCEL)};
    });
    answerer.Answer(wxID_YES);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // Exactly one box, the question: a single ticked check box is enough to bring it up.
    ASSERT_EQ(Boxes(answerer).size(), 1u);
    EXPECT_EQ(Boxes(answerer)[0].title, "Save Configuration");
    EXPECT_EQ(OnDisk(), before);
}

TEST_F(ConfigOptionPagesTest, EveryControlOfThePagesCountsAsAChange)
{
    // One change for each kind of control and handler. The last row types nothing: pressing Enter
    // in the field has to count by itself.
    const struct {
        const char* what;
        std::function<void(ConfigDialog&)> change;
    } cases[] = {
        {"S-curve time", [](ConfigDialog& d) { Type(d, "ID_TEXTCTRL61", "20"); }},
        {"laser bias", [](ConfigDialog& d) { Type(d, "ID_TEXTCTRL48", "10"); }},
        {"auto volt activation", [](ConfigDialog& d) { Pick(d, "ID_CHOICE40", "always"); }},
        {"run from here", [](ConfigDialog& d) { Tick(d, "ID_CHECKBOX44", true); }},
        {"E-stop button", [](ConfigDialog& d) { Select(d, "ID_RADIOBUTTON16"); }},
        {"door's reduced speed", [](ConfigDialog& d) { Type(d, "ID_TEXTCTRL32", "300"); }},
        {"pulse duration", [](ConfigDialog& d) { Type(d, "ID_TEXTCTRL54", "1"); }},
        {"Enter in an interval",
         [](ConfigDialog& d) { Send(Find<wxWindow>(d, "ID_TEXTCTRL52"), wxEVT_TEXT_ENTER, 0); }},
    };
    for (const auto& c : cases) {
        // Each case gets its own dialog, since a flag set by one change would hide that the next
        // one fails to set it.
        ConfigDialog dialog(nullptr);
        c.change(dialog);
        EXPECT_TRUE(dialog.Model().IsModified()) << c.what;
    }
}

TEST_F(ConfigOptionPagesTest, ExtrasHandlersKeepTheDependentControlsRight)
{
    GetMachineSettings().DisplayF = false;
    GetMachineSettings().DisplayOvr = true;
    GetMachineSettings().CvAccLimited = false;
    // The axes get work accelerations of 5000, 6000 and 7000 and stop accelerations of 3000, 4000
    // and 5000. The smallest of the six, 3000, is the limit the field is cut to below.
    for (int i = 0; i < 3; ++i) {
        GetAxisParameters().Axes[static_cast<std::size_t>(i)].WorkAcceler = 5000 + 1000 * i;
        GetAxisParameters().Axes[static_cast<std::size_t>(i)].StopAcceler = 3000 + 1000 * i;
    }
    ConfigDialog dialog(nullptr);
    EXPECT_FALSE(Enabled(dialog, "ID_TEXTCTRL18"));
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL18"), "3000.0");
    Tick(dialog, "ID_CHECKBOX6", true);
    EXPECT_TRUE(Enabled(dialog, "ID_TEXTCTRL18"));
    // 4500 is above the limit of 3000 and stays in the field until the box changes.
    Type(dialog, "ID_TEXTCTRL18", "4500");
    Tick(dialog, "ID_CHECKBOX6", false);
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL18"), "3000.0") << "cut whenever the box changes";
    EXPECT_FALSE(Enabled(dialog, "ID_TEXTCTRL18"));
    // "display Feedrate" enables the override box and leaves its tick alone.
    EXPECT_FALSE(Enabled(dialog, "ID_CHECKBOX23"));
    Tick(dialog, "ID_CHECKBOX9", true);
    EXPECT_TRUE(Enabled(dialog, "ID_CHECKBOX23"));
    // The override display was stored as on, and its box kept that tick while it was disabled.
    EXPECT_TRUE(Ticked(dialog, "ID_CHECKBOX23"));
    // Typed numbers are read as leaving the field would leave them.
    Type(dialog, "ID_TEXTCTRL9", "120");
    Type(dialog, "ID_TEXTCTRL13", "abc");
    ASSERT_TRUE(PressSave(dialog));
    dialog.SaveConfiguration();
    // Out of range goes to the nearest limit: 120 in a field of 0 to 90 is stored as 90. Text that
    // is no number ends at the field's minimum, here 1.
    EXPECT_EQ(Stored("MaxStopAngle"), "90.0");
    EXPECT_EQ(Stored("DefaultFeed"), "1.0");
    // The box is unticked and the field disabled, but the number it shows is stored all the same.
    EXPECT_EQ(Stored("CvAcceler"), "3000.0");
    EXPECT_EQ(Stored("CvAccLimited"), "0");
    EXPECT_EQ(Stored("DisplayOvr"), "1");
}

TEST_F(ConfigOptionPagesTest, SafetyHandlersKeepTheDependentControlsRight)
{
    // Door mode 3 is the one that allows slow jogging, so its speed field is open from the start,
    // even with a stored speed of 0.
    GetMachineSettings().SafetyDoorMode = 3;
    GetMachineSettings().ReducedSpeed = 0;
    GetMachineSettings().HomeAfterStop = 0;
    ConfigDialog dialog(nullptr);
    EXPECT_TRUE(Enabled(dialog, "ID_TEXTCTRL32"));
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL32"), "0.0");
    Select(dialog, "ID_RADIOBUTTON4");
    // Picking the choice replaces a speed of 0 by 1000. A speed already typed is left alone, as
    // the 500 below shows after switching away and back.
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL32"), "1000.0");
    Type(dialog, "ID_TEXTCTRL32", "500");
    Select(dialog, "ID_RADIOBUTTON2");
    EXPECT_FALSE(Enabled(dialog, "ID_TEXTCTRL32"));
    Select(dialog, "ID_RADIOBUTTON4");
    // Still the text as typed; it gets its decimal at the save, which stores "500.0".
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL32"), "500");
    Select(dialog, "ID_RADIOBUTTON1");
    EXPECT_FALSE(Enabled(dialog, "ID_TEXTCTRL32"));
    // The E-stop box and its two buttons.
    EXPECT_FALSE(Enabled(dialog, "ID_RADIOBUTTON15"));
    EXPECT_FALSE(Enabled(dialog, "ID_RADIOBUTTON16"));
    Tick(dialog, "ID_CHECKBOX18", true);
    EXPECT_TRUE(Enabled(dialog, "ID_RADIOBUTTON15"));
    EXPECT_TRUE(Enabled(dialog, "ID_RADIOBUTTON16"));
    ASSERT_TRUE(PressSave(dialog));
    dialog.SaveConfiguration();
    // The first radio button, no safety door, is mode 0.
    EXPECT_EQ(Stored("SafetyDoorMode"), "0");
    EXPECT_EQ(Stored("ReducedSpeed"), "500.0") << "a disabled field saves what it shows";
    // The box was ticked and neither of its two buttons was picked, and that is stored as 1 in
    // place of the 0 from the start.
    EXPECT_EQ(Stored("HomeAfterStop"), "1");
}

// Door mode 1 is not built: the door stops as in mode 2. A stored 1 still shows as its choice,
// not offered, saying how it acts; each of the other choices says what its mode does.
TEST_F(ConfigOptionPagesTest, TheDoorChoicesSayHowTheirModesAct)
{
    GetMachineSettings().SafetyDoorMode = 1;
    ConfigDialog dialog(nullptr);
    // Returns the label as UTF-8 text, so the line break in the longer one is compared too.
    const auto label = [&](const char* name) { return Find<wxRadioButton>(dialog, name)->GetLabel().utf8_string(); };
    auto* one = Find<wxRadioButton>(dialog, "ID_RADIOBUTTON3");
    EXPECT_TRUE(one->GetValue());
    EXPECT_FALSE(one->IsEnabled());
    EXPECT_EQ(label("ID_RADIOBUTTON3"), "temporary Feed Hold when Door open, auto resume\n"
                                        "(acts as \"Stop Program/Motion when door is opened\")");
    EXPECT_EQ(label("ID_RADIOBUTTON1"), "no Safety Door");
    EXPECT_EQ(label("ID_RADIOBUTTON2"), "Stop Program/Motion when door is opened");
    EXPECT_EQ(label("ID_RADIOBUTTON4"), "Stop Program/Motion, but allow slow Jogging");
    // Nothing was touched before this save, so it shows what merely opening and saving does to the
    // stored mode.
    ASSERT_TRUE(PressSave(dialog));
    dialog.SaveConfiguration();
    // The mode acts like 2 but is not rewritten as 2: the stored 1 stays.
    EXPECT_EQ(Stored("SafetyDoorMode"), "1");
}

TEST_F(ConfigOptionPagesTest, SaveStoresWhatTheUntouchedFieldsShowAndKeepsWhatTheyCannotShow)
{
    // A first start's numbers: below the fields' ranges, the CV-mode box unticked, no keep-out.
    MachineSettings& s = GetMachineSettings();
    // The two fields concerned accept no less than 0.04 and 1, so these zeros lie below their
    // ranges and must still survive the save.
    s.PwmFreq = 0;
    s.DefaultRotDia = 0;
    s.CvAccLimited = false;
    s.CvAcceler = 0;
    s.AtcHasKeepout = false;
    s.AtcKeepoutMask = 0;
    s.AtcKeepoutMin = {0, 0, 0};
    s.AtcKeepoutMax = {0, 0, 0};
    const struct {
        const char* field;
        const char* key;
        const char* shown; // null: the field shows another number in its place
    } rows[] = {
        {"ID_TEXTCTRL19", "PwmFreq", "0.0"},        {"ID_TEXTCTRL12", "DefaultRotDia", "0.0"},
        {"ID_TEXTCTRL18", "CvAcceler", nullptr},    {"ID_TEXTCTRL43", "AtcKeepoutMin_00", nullptr},
        {"ID_TEXTCTRL42", "AtcKeepoutMax_00", nullptr}, {"ID_TEXTCTRL41", "AtcKeepoutMin_01", nullptr},
        {"ID_TEXTCTRL46", "AtcKeepoutMax_01", nullptr}, {"ID_TEXTCTRL45", "AtcKeepoutMin_02", nullptr},
        {"ID_TEXTCTRL44", "AtcKeepoutMax_02", nullptr},
    };
    ConfigDialog dialog(nullptr);
    // Leaving a field is where its number could be brought into range. Without an edit that must
    // not happen: the stored PwmFreq of 0 must not become 0.04.
    for (const auto& row : rows)
        Leave(dialog, row.field); // visited, nothing typed
    ASSERT_TRUE(PressSave(dialog));
    dialog.SaveConfiguration();
    for (const auto& row : rows) {
        // Where the table has no text, the field shows something other than the stored number, and
        // just the stored number is checked.
        if (row.shown) {
            EXPECT_EQ(Text(dialog, row.field), row.shown) << row.key;
        }
        // Starts at -1, so a text that cannot be read does not pass for the expected 0.
        double stored = -1;
        EXPECT_TRUE(TextToDouble(Stored(row.key), stored)) << row.key;
        // Compared as numbers, so the way a zero is written in the file does not matter.
        EXPECT_EQ(stored, 0.0) << row.key;
    }
    EXPECT_NE(Text(dialog, "ID_TEXTCTRL42"), "0.0") << "an unticked limit shows the travel";
}

TEST_F(ConfigOptionPagesTest, AMaintenanceFieldTicksItsBoxOnEnterAndWhenLeftAfterAnEdit)
{
    // A box opens ticked when its stored value says something: 0 hours leaves the first one empty,
    // while 10 for LubeDistM and a document name tick the other two.
    GetMachineSettings().MaintOpHours = 0;
    GetMachineSettings().LubeDistM = 10;
    GetMachineSettings().MaintPdfName = "service.pdf";
    ConfigDialog dialog(nullptr);
    EXPECT_FALSE(Ticked(dialog, "ID_CHECKBOX40"));
    EXPECT_TRUE(Ticked(dialog, "ID_CHECKBOX48"));
    EXPECT_TRUE(Ticked(dialog, "ID_CHECKBOX50"));
    // Enter sets the box from the content of the field: a number above 0 ticks it, an empty field
    // unticks it.
    Enter(dialog, "ID_TEXTCTRL52", "12.5");
    EXPECT_TRUE(Ticked(dialog, "ID_CHECKBOX40"));
    Enter(dialog, "ID_TEXTCTRL52", "");
    EXPECT_FALSE(Ticked(dialog, "ID_CHECKBOX40"));
    Enter(dialog, "ID_TEXTCTRL57", "");
    EXPECT_FALSE(Ticked(dialog, "ID_CHECKBOX50"));
    // Left without Enter: an edited field counts, one the program filled does not.
    Type(dialog, "ID_TEXTCTRL52", "250");
    // The field was typed into, so leaving it has the same effect as Enter would have had.
    Leave(dialog, "ID_TEXTCTRL52");
    EXPECT_TRUE(Ticked(dialog, "ID_CHECKBOX40"));
    // The box is ticked by hand while its field still shows 0.0. Leaving the untouched field must
    // not take the tick back.
    Tick(dialog, "ID_CHECKBOX41", true);
    Leave(dialog, "ID_TEXTCTRL53");
    EXPECT_TRUE(Ticked(dialog, "ID_CHECKBOX41")) << "the untouched 0.0 leaves the box as ticked";
    // The counterpart: a 0 the operator typed does untick the box when the field is left.
    Type(dialog, "ID_TEXTCTRL60", "0");
    Leave(dialog, "ID_TEXTCTRL60");
    EXPECT_FALSE(Ticked(dialog, "ID_CHECKBOX48"));
    ASSERT_TRUE(PressSave(dialog));
    dialog.SaveConfiguration();
    EXPECT_EQ(Stored("MaintOpHours"), "250.0");
    // The box of this field stayed ticked, but what is stored is the 0.0 in the field.
    EXPECT_EQ(Stored("MaintTotDays"), "0.0");
    EXPECT_EQ(Stored("LubeDistM"), "0.0");
    EXPECT_EQ(Stored("MaintPdfName"), "");
    // The emptied name unticked its box, so the document is stored as not to be displayed.
    EXPECT_EQ(Stored("MaintDsiplayPdf"), "0");
}

TEST_F(ConfigOptionPagesTest, SaveIsRefusedWhileTheDocumentToDisplayIsNoPdf)
{
    ConfigDialog dialog(nullptr);
    Tick(dialog, "ID_CHECKBOX50", true);
    Type(dialog, "ID_TEXTCTRL57", "run.sh");
    ModalAnswerer answerer;
    // No page has the index -1, so the check at the end fails if the step that reads the page did
    // not run.
    int shownPage = -1;
    // The first OK is refused because of the name "run.sh". The script waits until the message has
    // been seen, notes which page is in front, corrects the name and presses OK again.
    answerer.Script([&](wxDialog&) -> std::vector<ModalStep> {
        return {Press(dialog, wxID_OK), WaitFor([&] { return !Boxes(answerer).empty(); }), Do([&] {
                    shownPage = dialog.Notebook()->GetSelection();
                    // The ending in capitals has to be accepted too, although the message names it
                    // in small letters.
                    Type(dialog, "ID_TEXTCTRL57", "Service.PDF");
                }),
                Press(dialog, wxID_OK)};
    });
    // Answers the message box of the refused save; the script above answers the dialog itself.
    answerer.Answer(wxID_OK);
    // The result comes from the second OK, since the refused one left the dialog open.
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    ASSERT_EQ(Boxes(answerer).size(), 1u);
    EXPECT_EQ(Boxes(answerer)[0].message,
              "The maintenance instructions must be a PDF file: its name has to end in \".pdf\".");
    EXPECT_EQ(shownPage, ConfigDialog::kMaintenancePage);
    dialog.SaveConfiguration();
    // The name is stored with its capitals as typed.
    EXPECT_EQ(Stored("MaintPdfName"), "Service.PDF");
    EXPECT_EQ(Stored("MaintDsiplayPdf"), "1");
}

} // namespace
} // namespace talvex::test
