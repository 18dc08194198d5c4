// "Hotkey Configuration" in a real window: the view of the table, the assigning and clearing
// handlers, key and USB teach mode, and what Save and the reload leave behind. Handlers get
// synthetic events; boxes and questions are answered by the modal answerer.
#include "ui/dialogs/config/HotKeyDialog.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "input/Hotkeys.h"
#include "input/RCEvent.h"
#include "input/USB_HandWheel.h"
#include "io/IoMapping.h"
#include "io/IoModule.h"
#include "io/ModuleObjects.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

namespace talvex {
namespace {

using test::Do;
using test::ModalAnswerer;
using test::ModalStep;
using test::Press;
using test::PumpEvents;
using test::TempConfigDir;
using Texts = std::vector<std::string>;

// Action numbers.
constexpr int kJogXPlus = 0, kFeedHold = 48, kFeedResume = 49, kToggleM3 = 50, kToggleM4 = 51,
              kHandwheelDoor = 79;
// Modifier masks as the table stores them. Key() takes Alt as bit 1, so Shift with Ctrl is 4 + 2 =
// 6, the number seen in a row such as 48:1:65/6.
constexpr int kF5 = 344, kShiftBit = 4, kCtrlBit = 2;
// SetUp puts these two inputs on pins 23 and 24 under the names Door and Pedal. The signal chooser
// is expected to offer exactly this pair.
constexpr int kFirstUserInput = 200, kSecondUserInput = 201;

// A USB device whose events the test posts, with the receiver list every driver has.
class FakeUsbDevice : public USB_HandWheel {
public:
    // The receiver calls go to a real RcReceiverList, so the tests can count its entries and see
    // which handler an event still reaches.
    int AddReceiver(wxEvtHandler* handler) override { return receivers.Add(handler); }
    bool RemoveReceiver(int position) override { return receivers.Remove(position); }
    bool RemoveReceiver(wxEvtHandler* handler) override { return receivers.Remove(handler); }
    void EnableReceiver(bool on, wxEvtHandler* handler) override { receivers.Enable(on, handler); }
    bool UpdateDisplay() override { return true; }
    bool ResetDisplay() override { return true; }
    bool IsSwitchOn() override { return false; }
    // Read when the dialog opens. Later changes of state arrive as RC_STATUS_EVENT, which the
    // tests post without touching this flag.
    bool IsConnected() override { return connected; }
    bool Init() override { return connected; }
    int GetType() override { return 2; }
    void SetValue(double) override {}

    // Pumps the event loop after posting, so that whatever the handlers queue is done before the
    // caller's next check. A question raised by the event is answered inside this call, so its
    // answer has to be queued beforehand.
    void Post(const RCEvent& event) const
    {
        receivers.Post(event);
        PumpEvents(30);
    }
    // Sends one press or release. The flags default to a plain button; kRcDerivedButton is passed
    // to show that a derived button is bound the same way.
    void Button(int code, bool pressed, int flags = kRcButton) const
    {
        Post(RCEvent(RC_DATA_EVENT).SetFlags(flags).SetButton(code).SetPressed(pressed));
    }

    RcReceiverList receivers;
    bool connected = false;
};

// Fixture that holds one Hotkeys table and at most one open dialog working on it. A test fills the
// table, calls Open(), queues answers, sends synthetic events and then compares Table(), Lines()
// and SeenMessages() with the expected text.
class HotKeyDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SaveHotkeys() takes no table argument, so the fixture's table has to be installed as the
        // shared instance. TearDown takes it out again before the member is destroyed.
        Hotkeys::SetInstance(&table);
        // False is expected here because the fresh temporary directory has no such file yet. The
        // save test writes Hotkeys.txt and opens it again, this time expecting true.
        ASSERT_FALSE(OpenParameterFile(GetParameterFile(ParamFile::Hotkeys), "Hotkeys.txt"));
        ASSERT_FALSE(OpenParameterFile(GetParameterFile(ParamFile::GuiSettings), "GuiSettings.txt"));
        // Keeps just the dialog's own trace and cuts off whatever stands before the marker. The
        // text is copied into a string, since the view may not outlive the call.
        previousSink = SetLogSink([this](std::string_view line) {
            const std::size_t at = line.find("Hotkey-Assign: ");
            if (at != std::string_view::npos)
                teachLog.emplace_back(line.substr(at));
        });
        // One module with two inputs on pins; a predefined input without one.
        IoMapping& mapping = GetIoMapping();
        test::AddObject<NetWix2Module>(mapping, "02:00:01:01:00:00");
        mapping.NumberPins();
        mapping.BuildDefaultSignals();
        // Both inputs lie on the same module, so the dialog shows #1 as the module for each and
        // they differ in pin text, number and name.
        ASSERT_TRUE(
            mapping.AssignInputPin(kFirstUserInput, IoPin(IoPin::kModulePin, 23, 0, 0, 0), false, "Door"));
        ASSERT_TRUE(
            mapping.AssignInputPin(kSecondUserInput, IoPin(IoPin::kModulePin, 24, 0, 0, 0), false, "Pedal"));
    }
    // The dialog goes first, while the table, the mapping and the log sink it may use are still in
    // place. The sink is put back because the installed lambda captures this fixture.
    void TearDown() override
    {
        dialog.reset();
        PumpEvents(10);
        SetLogSink(previousSink);
        GetIoMapping().ClearModules();
        GetParameterFile(ParamFile::Hotkeys).Close();
        GetParameterFile(ParamFile::GuiSettings).Close();
        Hotkeys::SetInstance(nullptr);
    }

    // Passing no device gives a dialog without a USB remote. On a second call the new dialog is
    // built before the old one is destroyed, and references returned earlier become invalid.
    HotKeyDialog& Open(USB_HandWheel* device = nullptr)
    {
        dialog = std::make_unique<HotKeyDialog>(nullptr, table, device);
        dialog->Show();
        PumpEvents(30);
        return *dialog;
    }

    // SetSelection() changes the list without sending an event, so the selection event is built
    // and sent by hand; otherwise the dialog would not react. The action number doubles as the
    // list index.
    void SelectAction(int action)
    {
        dialog->actionList->SetSelection(action);
        wxCommandEvent event(wxEVT_LISTBOX, dialog->actionList->GetId());
        event.SetEventObject(dialog->actionList);
        event.SetInt(action);
        dialog->actionList->ProcessWindowEvent(event);
    }
    // Chooses a line of the assignment list, counted from 0. That line is the one a later click on
    // clearSignalButton removes.
    void SelectLine(int line)
    {
        dialog->assignmentList->SetSelection(line);
        wxCommandEvent event(wxEVT_LISTBOX, dialog->assignmentList->GetId());
        event.SetEventObject(dialog->assignmentList);
        event.SetInt(line);
        dialog->assignmentList->ProcessWindowEvent(event);
    }
    // The handler runs to its end inside this call, including any box it opens. Answers must
    // therefore be queued before the click.
    static void Click(wxWindow* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    // SetValue() sends no event, so the toggle event follows separately. Tests that want the
    // button down without running its handler call SetValue() directly instead.
    static void Toggle(wxToggleButton* toggle, bool down)
    {
        toggle->SetValue(down);
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, toggle->GetId());
        event.SetEventObject(toggle);
        event.SetInt(down);
        toggle->ProcessWindowEvent(event);
    }
    // A key-down through the dialog's hook; true when the key went on to normal key handling.
    bool Key(int code, int unicode, int modifiers = 0)
    {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = code;
        event.m_uniChar = static_cast<wxChar>(unicode);
        event.SetShiftDown((modifiers & kShiftBit) != 0);
        event.SetControlDown((modifiers & kCtrlBit) != 0);
        event.SetAltDown((modifiers & 1) != 0);
        event.SetEventObject(dialog.get());
        // ProcessEvent() gives false when the handler skips the event. The result is turned round,
        // so false from Key() means the dialog kept the key for itself.
        const bool handled = dialog->GetEventHandler()->ProcessEvent(event);
        return !handled;
    }

    Texts Lines() const
    {
        Texts lines;
        for (const wxString& line : dialog->assignmentList->GetStrings())
            lines.push_back(line.utf8_string());
        return lines;
    }
    // One line per assignment of the table: action and input.
    Texts Table() const
    {
        // Walks each action until GetAssignment() reports no further entry, so rows come out by
        // action number and, within an action, in list order. Comparing the whole result also
        // reveals unwanted extra assignments.
        Texts rows;
        for (int a = 0; a < table.GetActionCount(); ++a) {
            HotkeyAssignment e;
            for (int i = 0; table.GetAssignment(a, i, e); ++i) {
                // The kind decides which field identifies the input: the key code, the signal, or
                // the button for both remote and function buttons. In the rows 1 is a key, 2 a
                // signal, 3 a remote button and 4 a function button, so 48:2:200 is Feed hold on
                // signal 200.
                const int id = e.kind == HotkeyKind::Key      ? e.keyCode
                               : e.kind == HotkeyKind::Signal ? e.signal
                                                              : e.button;
                rows.push_back(
                    std::to_string(a) + ":" + std::to_string(e.kind) + ":" + std::to_string(id) +
                    (e.kind == HotkeyKind::Key ? "/" + std::to_string(e.modifiers) + " " + e.keyName : ""));
            }
        }
        return rows;
    }
    Texts SeenMessages() const
    {
        // Joins title and text with a bar. Questions have no title and so begin with the bar,
        // while information boxes begin with "Message|".
        Texts messages;
        for (const test::SeenDialog& seen : answerer.Seen())
            messages.push_back(seen.title + "|" + seen.message);
        return messages;
    }

    // Members are destroyed in reverse order, so the directory outlives everything below it, and
    // the dialog goes before the table it works on.
    TempConfigDir dir;
    Hotkeys table;
    ModalAnswerer answerer;
    std::unique_ptr<HotKeyDialog> dialog;
    Texts teachLog;
    LogSink previousSink;
};

TEST_F(HotKeyDialogTest, OpensWithNothingSelectedAndListsTheInputsOfTheChosenAction)
{
    // The order of these calls matters: the key comes first and therefore decides which page opens
    // and which fields are filled when Feed hold is selected.
    table.ReassignKey(kFeedHold, HotkeyAssignment::MakeKey(kF5, kShiftBit, "F5"));
    table.ReassignKey(kFeedHold, HotkeyAssignment::MakeSignal(kFirstUserInput));
    table.ReassignKey(kFeedHold, HotkeyAssignment::MakeRemoteButton(7));
    table.ReassignKey(kToggleM3, HotkeyAssignment::MakeSignal(1500));
    table.ReassignKey(kToggleM4, HotkeyAssignment::MakeFunctionButton(2));
    HotKeyDialog& d = Open();

    EXPECT_EQ(d.GetTitle(), "Hotkey Configuration");
    EXPECT_EQ(d.FindWindow(wxID_OK)->GetLabel(), "Save");
    ASSERT_EQ(d.notebook->GetPageCount(), 4u);
    EXPECT_EQ(d.notebook->GetPageText(2), "USB Remote Control");
    EXPECT_EQ(d.notebook->GetSelection(), HotKeyDialog::kKeyboardPage);
    ASSERT_EQ(d.actionList->GetCount(), 139u);
    EXPECT_EQ(d.actionList->GetString(kFeedHold), "Feed hold");
    EXPECT_EQ(d.actionList->GetSelection(), wxNOT_FOUND);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(d.keyCodeField->GetValue(), "0");
    // A tick means that the action has at least one input, whatever its kind.
    for (int a : {kJogXPlus, kFeedResume})
        EXPECT_FALSE(d.actionList->IsChecked(a)) << a;
    for (int a : {kFeedHold, kToggleM3, kToggleM4})
        EXPECT_TRUE(d.actionList->IsChecked(a)) << a;

    // A click on a check box is undone.
    for (int a : {kJogXPlus, kFeedHold}) {
        // A real click flips the box before the event is sent, so the flip is made by hand. One
        // action without inputs and one with inputs cover both directions.
        d.actionList->Check(a, !d.actionList->IsChecked(a));
        wxCommandEvent click(wxEVT_CHECKLISTBOX, d.actionList->GetId());
        click.SetEventObject(d.actionList);
        click.SetInt(a);
        d.actionList->ProcessWindowEvent(click);
    }
    EXPECT_FALSE(d.actionList->IsChecked(kJogXPlus));
    EXPECT_TRUE(d.actionList->IsChecked(kFeedHold));

    // The first input a key: shown on "Keyboard", teach mode ended, the other fields emptied.
    d.signalField->ChangeValue("77");
    d.remoteCodeField->ChangeValue("9");
    // Set without its event, because the toggle handler would put up a box while no action is
    // selected. Selecting the action below has to release it.
    d.keyTeach->SetValue(true);
    SelectAction(kFeedHold);
    const std::string signalLine = "Door on #1:" + PinText(IoPin(IoPin::kModulePin, 23, 0, 0, 0));
    // The bracketed numbers of a key are its code and its modifier mask: 344 for F5 and 4 for
    // Shift.
    EXPECT_EQ(Lines(), (Texts{"Keyboard: F5 (344, 4)", signalLine, "USB-Remote: 7"}));
    EXPECT_EQ(d.assignmentList->GetSelection(), 0);
    EXPECT_EQ(d.notebook->GetSelection(), HotKeyDialog::kKeyboardPage);
    EXPECT_EQ(d.keyCodeField->GetValue(), "344");
    EXPECT_EQ(d.characterField->GetValue(), "F5");
    EXPECT_TRUE(d.shiftBox->GetValue());
    EXPECT_FALSE(d.ctrlBox->GetValue() || d.altBox->GetValue() || d.metaBox->GetValue());
    EXPECT_FALSE(d.keyTeach->GetValue());
    EXPECT_EQ(d.signalField->GetValue(), "");
    EXPECT_EQ(d.remoteCodeField->GetValue(), "");

    // A signal no input has: listed by number, "Hardware" shown with its fields empty.
    SelectAction(kToggleM3);
    EXPECT_EQ(Lines(), (Texts{"Hardware Signal: 1500"}));
    EXPECT_EQ(d.notebook->GetSelection(), HotKeyDialog::kHardwarePage);
    EXPECT_EQ(d.signalField->GetValue(), "");
    EXPECT_EQ(d.keyCodeField->GetValue(), "");

    // A function button changes no page.
    SelectAction(kToggleM4);
    EXPECT_EQ(Lines(), (Texts{"Function Button: 2"}));
    // Hardware is still open from the Toggle M3 step before. Had Keyboard been left open, this
    // would expect that page instead.
    EXPECT_EQ(d.notebook->GetSelection(), HotKeyDialog::kHardwarePage);

    // A first signal with a pin fills the "Hardware" page.
    table.ReassignKey(kFeedResume, HotkeyAssignment::MakeSignal(kSecondUserInput));
    // The table was changed behind the open dialog, so this also shows that a selection reads the
    // assignments afresh.
    SelectAction(kFeedResume);
    EXPECT_EQ(d.signalField->GetValue(), "201");
    EXPECT_EQ(d.signalNameField->GetValue(), "Pedal");
    EXPECT_EQ(d.moduleField->GetValue(), "#1");
    EXPECT_EQ(d.pinField->GetValue(), PinText(IoPin(IoPin::kModulePin, 24, 0, 0, 0)));
    EXPECT_TRUE(answerer.Seen().empty());
}

TEST_F(HotKeyDialogTest, AssigningAsksBeforeAnInputMovesAndYesAloneMovesIt)
{
    table.ReassignKey(kToggleM4, HotkeyAssignment::MakeFunctionButton(2));
    HotKeyDialog& d = Open();
    SelectAction(kFeedHold);

    answerer.Answer(wxID_NO);
    // Rows count from 0 and buttons from 1, so row 1 assigns function button 2, which Toggle M4
    // holds at this point.
    Click(d.functionRows[1].assign);
    EXPECT_EQ(Table(), (Texts{"51:4:2"}));
    answerer.Answer(wxID_YES);
    Click(d.functionRows[1].assign);
    EXPECT_EQ(Table(), (Texts{"48:4:2"}));
    EXPECT_EQ(SeenMessages(),
              (Texts{"|This button is already assigned to: Toggle M4.\nDo you want to assign anyway?",
                     "|This button is already assigned to: Toggle M4.\nDo you want to assign anyway?"}));

    // The selected action's own input: asked too, and Yes moves it to the end of the list.
    Click(d.functionRows[0].assign);
    // Function button 1 was free, so it is added without a question and goes behind the one
    // already there.
    EXPECT_EQ(Lines(), (Texts{"Function Button: 2", "Function Button: 1"}));
    answerer.Answer(wxID_YES);
    Click(d.functionRows[1].assign);
    EXPECT_EQ(Lines(), (Texts{"Function Button: 1", "Function Button: 2"}));
    EXPECT_TRUE(d.actionList->IsChecked(kFeedHold));
    EXPECT_FALSE(d.actionList->IsChecked(kToggleM4));

    // "Pick signal": the inputs on pins, the first chosen; a held one asks with its own text.
    table.ReassignKey(kToggleM3, HotkeyAssignment::MakeSignal(kFirstUserInput));
    Texts choices;
    // Runs inside the chooser: the first step collects the entries, the second presses OK with the
    // preselected entry. The Yes queued after it is for the question that follows once the chooser
    // has closed.
    answerer.Script([&](wxDialog& chooser) -> std::vector<ModalStep> {
        return {Do([&] {
                    for (wxWindow* child : chooser.GetChildren())
                        if (auto* list = dynamic_cast<wxListBox*>(child))
                            for (const wxString& s : list->GetStrings())
                                choices.push_back(s.utf8_string());
                }),
                Press(chooser, wxID_OK)};
    });
    answerer.Answer(wxID_YES);
    Click(d.pickSignalButton);
    EXPECT_EQ(choices, (Texts{"#I200 Door", "#I201 Pedal"}));
    // Five boxes so far: two questions about Toggle M4, one about the action's own button, then
    // the chooser and the question about the held signal.
    ASSERT_EQ(SeenMessages().size(), 5u);
    EXPECT_EQ(SeenMessages()[3], "Hardware Hotkey|");
    EXPECT_EQ(SeenMessages()[4],
              "|This input is already assigned to: Toggle M3.\nDo you want to assign anyway?");
    // Toggle M3 has no row left, so the signal was moved and not shared. It stands last because a
    // new input is appended.
    EXPECT_EQ(Table(), (Texts{"48:4:1", "48:4:2", "48:2:200"}));
    EXPECT_EQ(d.signalField->GetValue(), "200");
    EXPECT_EQ(d.signalNameField->GetValue(), "Door");
    // An answer left over would mean that an expected box did not appear.
    EXPECT_EQ(answerer.Pending(), 0u);
}

TEST_F(HotKeyDialogTest, RefusalsAndInformationWithoutASelection)
{
    HotKeyDialog& d = Open();
    // One OK for each of the next four clicks. The fifth click must open no box, which the full
    // message list further down confirms.
    for (int i = 0; i < 4; ++i)
        answerer.Answer(wxID_OK);
    Click(d.pickSignalButton);
    Click(d.functionRows[0].assign);
    Click(d.clearAllSignalsButton);
    Click(d.clearSignalButton);
    Click(d.functionRows[2].clear); // nobody holds F3: nothing, no question

    SelectAction(kJogXPlus);
    answerer.Answer(wxID_OK);
    // An action is selected this time, so the refusal comes from its kind: jogging may not sit on
    // a function button.
    Click(d.functionRows[0].assign);
    EXPECT_EQ(
        SeenMessages(),
        (Texts{
            "Message|Please select an action, first.", "Message|Please select an action, first.",
            "Message|Please select an action, first.", "Message|Please select an action and a signal, first.",
            "Message|The selected action is a moving command.\nThis type of actions can not be assigned to "
            "a function button."}));
    EXPECT_TRUE(Table().empty());

    // Without an input on a pin the choice list is empty and OK binds nothing.
    GetIoMapping().ClearSignals();
    // An action has to be selected, or the click would end in the information box and the chooser
    // would not open.
    SelectAction(kFeedHold);
    // Starts with a dummy entry so that an empty result proves the script ran and found a list
    // without items.
    Texts choices{"?"};
    answerer.Script([&](wxDialog& chooser) -> std::vector<ModalStep> {
        return {Do([&] {
                    for (wxWindow* child : chooser.GetChildren())
                        if (auto* list = dynamic_cast<wxListBox*>(child))
                            choices.assign(list->GetCount(), "entry");
                }),
                Press(chooser, wxID_OK)};
    });
    Click(d.pickSignalButton);
    EXPECT_TRUE(choices.empty());
    EXPECT_TRUE(Table().empty());
}

TEST_F(HotKeyDialogTest, ClearCommandsRemoveWhatTheySayAndClearAllAsksFirst)
{
    // Each case below needs the same start, so the table is emptied and refilled. Feed hold gets a
    // key, a signal and a remote button, Toggle M4 a function button and a key.
    auto fill = [&] {
        table.ClearAll();
        table.ReassignKey(kFeedHold, HotkeyAssignment::MakeKey('A', 0, "\"A\""));
        table.ReassignKey(kFeedHold, HotkeyAssignment::MakeSignal(kFirstUserInput));
        table.ReassignKey(kFeedHold, HotkeyAssignment::MakeRemoteButton(5));
        table.ReassignKey(kToggleM4, HotkeyAssignment::MakeFunctionButton(3));
        table.ReassignKey(kToggleM4, HotkeyAssignment::MakeKey('B', 0, "\"B\""));
    };
    fill();
    HotKeyDialog& d = Open();
    SelectAction(kFeedHold);
    SelectLine(1);
    Click(d.clearSignalButton);
    EXPECT_EQ(Table(), (Texts{"48:1:65/0 \"A\"", "48:3:5", "51:4:3", "51:1:66/0 \"B\""}));
    // Despite its name this button drops inputs of every kind, here a key and a remote button, but
    // just for the selected action.
    Click(d.clearAllSignalsButton);
    EXPECT_EQ(Table(), (Texts{"51:4:3", "51:1:66/0 \"B\""}));
    EXPECT_FALSE(d.actionList->IsChecked(kFeedHold));
    // Function button 3 belongs to Toggle M4 while Feed hold is selected. The clear button of a
    // row takes the input from its holder, whatever the selection.
    Click(d.functionRows[2].clear);
    EXPECT_EQ(Table(), (Texts{"51:1:66/0 \"B\""}));

    struct Case {
        wxButton* button;
        const char* question;
        Texts left;
    };
    // Each button removes one kind of input from all actions. Clearing the keyboard, for example,
    // takes the A from action 48 and the B from action 51, while the function button 51:4:3
    // survives all three.
    const Case cases[] = {
        {d.clearKeyboardButton,
         "You will clear all assignments for the whole keyboard.\nProceed anyway?",
         {"48:2:200", "48:3:5", "51:4:3"}},
        {d.clearHardwareButton,
         "You will clear all assignments for all hardware inputs.\nProceed anyway?",
         {"48:1:65/0 \"A\"", "48:3:5", "51:4:3", "51:1:66/0 \"B\""}},
        {d.clearRemoteButton,
         "You will clear all assignments for all remote devices.\nProceed anyway?",
         {"48:1:65/0 \"A\"", "48:2:200", "51:4:3", "51:1:66/0 \"B\""}},
    };
    // The three clear commands above went through without a question.
    EXPECT_TRUE(answerer.Seen().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        fill();
        const Texts full = Table();
        answerer.Answer(wxID_NO);
        // No must leave the full table as it was, so the same click can be repeated with Yes
        // without refilling.
        Click(c.button);
        EXPECT_EQ(Table(), full);
        answerer.Answer(wxID_YES);
        Click(c.button);
        EXPECT_EQ(Table(), c.left);
        EXPECT_EQ(SeenMessages().back(), std::string("|") + c.question);
    }
    EXPECT_TRUE(answerer.Pending() == 0);
}

TEST_F(HotKeyDialogTest, SaveClosesWithASignalNumberOutOfRangeAndStoresOnlyTheTable)
{
    // A file with more than the table holds, as the opener loaded it.
    dir.Write("config/Hotkeys.txt", "HK_File_Version=3\r\nHK_Actnum_00=49\r\nHK_Type_00=3\r\nHK_Key_00=4\r\n"
                                    "HK_Actnum_01=50\r\nHK_Type_01=3\r\nHK_Key_01=6\r\n");
    // The file is opened a second time because SetUp tried before it existed. The import then
    // gives the rows 49:3:4 and 50:3:6.
    ASSERT_TRUE(OpenParameterFile(GetParameterFile(ParamFile::Hotkeys), "Hotkeys.txt"));
    ASSERT_TRUE(table.ImportFile(false, GetParameterFile(ParamFile::Hotkeys)));
    const Texts loaded = Table();

    HotKeyDialog& d = Open();
    SelectAction(kFeedHold);
    // Adds 48:4:1. Together with the clearing of action 49 below, the table differs from the file
    // by one added and one removed row.
    Click(d.functionRows[0].assign);
    SelectAction(kFeedResume);
    Click(d.clearAllSignalsButton);
    // Neither the number 1000 nor the empty key code may keep the dialog open, and neither may
    // find its way into the table.
    d.signalField->ChangeValue("1000");
    d.keyCodeField->ChangeValue("");
    // Open() has already shown the window without a modal loop, and ShowModal() shows it itself,
    // so it is hidden first.
    d.Hide();
    answerer.Script([](wxDialog& shown) -> std::vector<ModalStep> { return {Press(shown, wxID_OK)}; });
    EXPECT_EQ(d.ShowModal(), wxID_OK);
    EXPECT_EQ(d.signalField->GetValue(), "1000");

    // Cancelled: the opener reloads the file, which drops the changes.
    const Texts edited = Table();
    EXPECT_EQ(edited, (Texts{"48:4:1", "50:3:6"}));
    // The dialog was closed with OK, yet the import brings back the old rows: Save alone does not
    // store the table. It also shows that an import replaces the table, since the added 48:4:1 is
    // gone.
    ASSERT_TRUE(table.ImportFile(false, GetParameterFile(ParamFile::Hotkeys)));
    EXPECT_EQ(Table(), loaded);

    // Saved: the file holds exactly the table.
    table.ClearAll();
    table.ReassignKey(kFeedHold, HotkeyAssignment::MakeFunctionButton(1));
    // The earlier file had a second group numbered 01. It must vanish, so old entries may not be
    // left behind when the table is shorter than the file.
    SaveHotkeys();
    EXPECT_EQ(TempConfigDir::Read(dir.Config() / "Hotkeys.txt"),
              "HK_File_Version=3\r\nHK_Actnum_00=48\r\nHK_Type_00=4\r\nHK_Key_00=1\r\n");
}

TEST_F(HotKeyDialogTest, KeyNames)
{
    struct Case {
        int code, unicode;
        const char* name;
    };
    // Printable keys take their name from the character typed, not from the key code: code '5'
    // with '%' gives "%" in quotes. Control codes such as 13 use a word even though a character
    // value is present, and codes without a name, like 352 just after F12, give a question mark.
    const Case cases[] = {
        {'A', 'A', "\"A\""}, {'5', '%', "\"%\""}, {' ', ' ', "\" \""},  {0, 0xE4, "\"\xC3\xA4\""},
        {351, 0, "F12"},     {352, 0, "?"},       {326, 0, "numpad_2"}, {327, 0, "numpad_3"},
        {366, 0, "page up"}, {392, 0, "numpad/"}, {13, 13, "return"},   {27, 27, "escape"},
        {9, 9, "tab"},       {8, 8, "back"},      {127, 127, "delete"}, {393, 0, "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HotkeyKeyName(c.code, c.unicode), c.name) << c.code;
}

TEST_F(HotKeyDialogTest, TeachCapturesOneKeyWithTheModifiersHeld)
{
    HotKeyDialog& d = Open();

    // Without a selection: the information, the toggle stays down and keys are ignored.
    answerer.Answer(wxID_OK);
    // The box appears at the moment of toggling, so the missing selection is reported before any
    // key is pressed.
    Toggle(d.keyTeach, true);
    EXPECT_EQ(SeenMessages(), (Texts{"Message|Please select an action and a signal, first."}));
    EXPECT_TRUE(d.keyTeach->GetValue());
    EXPECT_TRUE(Key('A', 'A'));
    EXPECT_TRUE(Table().empty());

    // Modifiers alone only tick their boxes; the next key is bound with them.
    SelectAction(kFeedHold);
    // Pressed again because selecting an action releases the toggle.
    Toggle(d.keyTeach, true);
    EXPECT_TRUE(Key(WXK_SHIFT, 0, kShiftBit));
    EXPECT_TRUE(d.shiftBox->GetValue());
    EXPECT_TRUE(d.keyTeach->GetValue());
    EXPECT_TRUE(Table().empty());
    // Shift and Ctrl give the mask 4 + 2 = 6, and the A has code 65, hence the row 48:1:65/6.
    EXPECT_FALSE(Key('A', 'A', kShiftBit | kCtrlBit)) << "a bound key is consumed";
    EXPECT_FALSE(d.keyTeach->GetValue());
    EXPECT_EQ(Table(), (Texts{"48:1:65/6 \"A\""}));
    EXPECT_EQ(d.characterField->GetValue(), "\"A\"");
    EXPECT_TRUE(d.ctrlBox->GetValue());

    // Teach mode ended: the next key is not captured.
    EXPECT_TRUE(Key('B', 'B'));
    EXPECT_EQ(Table().size(), 1u);

    // A without modifiers is another input; Escape and F1 can be bound.
    SelectAction(kFeedResume);
    // Teach mode ends with each captured key, so it is switched on anew for every one. Escape must
    // be consumed by the hook, as a wxDialog otherwise treats it as Cancel.
    for (auto [code, unicode] : {std::pair<int, int>{'A', 'A'}, {WXK_ESCAPE, WXK_ESCAPE}, {WXK_F1, 0}}) {
        Toggle(d.keyTeach, true);
        EXPECT_FALSE(Key(code, unicode)) << code;
    }
    EXPECT_EQ(Table(), (Texts{"48:1:65/6 \"A\"", "49:1:65/0 \"A\"", "49:1:27/0 escape", "49:1:340/0 F1"}));
    EXPECT_TRUE(d.IsShown()) << "Escape went to the binding, not to Cancel";
    // The single box is the one about the missing selection; a different modifier mask makes a
    // different input, so the plain A raised no question.
    EXPECT_EQ(answerer.Seen().size(), 1u);

    // The same key with the same modifiers asks; No leaves it and passes the key on.
    SelectAction(kToggleM3);
    Toggle(d.keyTeach, true);
    answerer.Answer(wxID_NO);
    // True this time: after No the key counts as not handled and goes on to normal processing,
    // unlike a key that was bound.
    EXPECT_TRUE(Key('A', 'A', kShiftBit | kCtrlBit));
    EXPECT_EQ(SeenMessages().back(),
              "|This key is already assigned to: Feed hold.\nDo you want to assign anyway?");
    EXPECT_EQ(Table().size(), 4u);
    EXPECT_EQ(d.characterField->GetValue(), "\"A\"") << "the captured key stays shown";
    EXPECT_FALSE(d.keyTeach->GetValue());
}

TEST_F(HotKeyDialogTest, UsbTeachBindsTheFirstPressAndShowsTheDeviceState)
{
    FakeUsbDevice device;
    wxEvtHandler mainWindow, other;
    // One receiver is added before the dialog and one after it, which puts the dialog's entry in
    // the middle of the list. The check at the end of the test relies on this.
    device.AddReceiver(&mainWindow);
    HotKeyDialog& d = Open(&device);
    device.AddReceiver(&other);
    EXPECT_EQ(device.receivers.Count(), 3);
    // On opening, a device that is not connected still leaves the teach button enabled. The button
    // is disabled when a status event reports the loss of the connection.
    EXPECT_EQ(d.statusText->GetLabel(), "disconnected");
    EXPECT_TRUE(d.remoteTeach->IsEnabled());

    // The dialog's receiver is enabled: status events reach it.
    device.Post(RCEvent(RC_STATUS_EVENT).SetConnected(true));
    EXPECT_EQ(d.statusText->GetLabel(), "connected");
    EXPECT_TRUE(d.remoteTeach->IsEnabled());
    device.Post(RCEvent(RC_STATUS_EVENT).SetConnected(false));
    EXPECT_EQ(d.statusText->GetLabel(), "disconnected");
    EXPECT_FALSE(d.remoteTeach->IsEnabled());
    // Connects again so that the teach button is enabled for the steps that follow.
    device.Post(RCEvent(RC_STATUS_EVENT).SetConnected(true));

    SelectAction(kFeedHold);
    // Must bind nothing although an action is selected; the trace notes it as "Teachbutton not
    // pressed".
    device.Button(9, true); // teach mode is off
    d.remoteTeach->SetValue(true);
    device.Post(RCEvent(RC_DATA_EVENT).SetFlags(kRcFeedOverride).SetFeedOverride(80));
    EXPECT_TRUE(d.remoteTeach->GetValue()) << "an event without a button changes nothing";
    // The release uses up teach mode without binding its code, so the button has to be set again
    // before the next press.
    device.Button(9, false); // a release first ends teach mode
    EXPECT_FALSE(d.remoteTeach->GetValue());
    d.remoteTeach->SetValue(true);
    device.Button(12, true, kRcDerivedButton);
    EXPECT_FALSE(d.remoteTeach->GetValue());
    EXPECT_EQ(Table(), (Texts{"48:3:12"}));
    EXPECT_EQ(d.remoteCodeField->GetValue(), "12");
    EXPECT_EQ(Lines(), (Texts{"USB-Remote: 12"}));

    // Held by another action: asked, Yes moves.
    SelectAction(kFeedResume);
    d.remoteTeach->SetValue(true);
    answerer.Answer(wxID_YES);
    // Sent as a plain button although 12 was bound from a derived one. The question still comes,
    // so the code alone identifies a remote button.
    device.Button(12, true);
    EXPECT_EQ(Table(), (Texts{"49:3:12"}));

    // Code 0: shown, not bound.
    d.remoteTeach->SetValue(true);
    // Teach mode gets as far as showing the code, but the trace ends with the refusal and the
    // earlier binding stays.
    device.Button(0, true);
    EXPECT_EQ(d.remoteCodeField->GetValue(), "0");
    EXPECT_EQ(Table(), (Texts{"49:3:12"}));

    // A handwheel action takes no USB button.
    SelectAction(kHandwheelDoor);
    d.remoteTeach->SetValue(true);
    answerer.Answer(wxID_OK);
    device.Button(13, true);
    EXPECT_EQ(SeenMessages().back(), "Message|This type of actions you can't assign.");
    EXPECT_EQ(Table(), (Texts{"49:3:12"}));

    // The trace shows how far each event got. A successful binding runs through SetSignal to
    // UpdateView, code 0 stops after RemCode, and the handwheel action stops before the code is
    // logged.
    EXPECT_EQ(teachLog, (Texts{"Hotkey-Assign: RC_STATUS_EVENT=1",
                               "Hotkey-Assign: RC_STATUS_EVENT=0",
                               "Hotkey-Assign: RC_STATUS_EVENT=1",
                               "Hotkey-Assign: RC_DATA_EVENT",
                               "Hotkey-Assign: Hint>>Teachbutton not pressed",
                               "Hotkey-Assign: RC_DATA_EVENT",
                               "Hotkey-Assign: RC_DATA_EVENT",
                               "Hotkey-Assign: RC_DATA_EVENT",
                               "Hotkey-Assign: Get-Up Key Action=48",
                               "Hotkey-Assign: RemCode=12",
                               "Hotkey-Assign: SetSignal",
                               "Hotkey-Assign: UpdateView",
                               "Hotkey-Assign: RC_DATA_EVENT",
                               "Hotkey-Assign: Get-Up Key Action=49",
                               "Hotkey-Assign: RemCode=12",
                               "Hotkey-Assign: Was assigned to: actnum=48, Signum=0",
                               "Hotkey-Assign: SetSignal",
                               "Hotkey-Assign: UpdateView",
                               "Hotkey-Assign: RC_DATA_EVENT",
                               "Hotkey-Assign: Get-Up Key Action=49",
                               "Hotkey-Assign: RemCode=0",
                               "Hotkey-Assign: button code 0 cannot be assigned",
                               "Hotkey-Assign: RC_DATA_EVENT",
                               "Hotkey-Assign: Get-Up Key Action=79"}));

    // Another receiver leaves first; closing still removes the dialog's own entry only.
    device.RemoveReceiver(&mainWindow);
    // Destroyed here and not in TearDown, because the device is a local of this test and would be
    // gone by then. With the first receiver removed, the dialog's entry has moved up, so a
    // position remembered from opening would hit the wrong one.
    dialog.reset();
    EXPECT_EQ(device.receivers.Count(), 1);
    int reached = 0;
    other.Bind(EVT_RC, [&](RCEvent&) { ++reached; });
    // The count alone does not tell whose entry is left. Switching on the other handler and
    // posting once proves that it is this one.
    device.EnableReceiver(true, &other);
    device.Post(RCEvent(RC_STATUS_EVENT));
    EXPECT_EQ(reached, 1);
}

TEST_F(HotKeyDialogTest, WithoutADeviceTheRemotePageIsIdleButClearsItsAssignments)
{
    table.ReassignKey(kFeedHold, HotkeyAssignment::MakeRemoteButton(3));
    FakeUsbDevice connected;
    connected.connected = true;
    {
        // Here the device reports itself connected from the start, so the label is right without
        // any status event.
        HotKeyDialog& d = Open(&connected);
        EXPECT_EQ(d.statusText->GetLabel(), "connected");
    }
    // Replaces the first dialog, whose destruction has to take its receiver off the device; the
    // count of 0 at the end checks this.
    HotKeyDialog& d = Open();
    EXPECT_EQ(d.statusText->GetLabel(), "disconnected");
    EXPECT_FALSE(d.remoteTeach->IsEnabled());
    EXPECT_FALSE(d.remoteCodeField->IsEnabled());
    answerer.Answer(wxID_YES);
    // Clearing works on the table alone, so it is available without a device, and the question
    // still has to be answered with Yes.
    Click(d.clearRemoteButton);
    EXPECT_TRUE(Table().empty());
    EXPECT_EQ(connected.receivers.Count(), 0);
}

} // namespace
} // namespace talvex
