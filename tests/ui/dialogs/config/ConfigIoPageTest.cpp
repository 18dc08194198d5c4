// The "Input/Output" page in its dialog: the lists and buttons as the operator works them, with a
// fake assignment editor and the boxes answered by the modal answerer.
#include "ConfigDialogFixture.h"

#include "io/IoMapping.h"
#include "io/IoSignal.h"
#include "ui/dialogs/config/ConfigIoPage.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include <memory>

namespace talvex::test {
namespace {

// These tests work the page's two signal lists and their buttons with synthetic wx events, then
// compare the widgets, the dialog's model and the process-wide I/O mapping. The dialog gets its
// assignment editor from a factory, so a test can hand it a fake that writes its calls into this
// log and answers Cancel. The mapping outlives a dialog, so the fixture resets it before and after
// a test. A test that wants stored entries reads them into the mapping before it opens the dialog.
struct EditorLog {
    std::vector<std::pair<int, int>> calls; // mode, number
};

// Answers Cancel and notes what it was opened with.
class CancellingEditor : public IoAssignEditor {
public:
    // The log is held by reference and must outlive the editor. The fixture owns it and the
    // dialogs are locals of the test bodies, so they go first.
    explicit CancellingEditor(EditorLog& log) : log_(log) {}
    // Records the number as the page passed it in and writes none of the reference arguments, so a
    // logged number is what the page asked for.
    bool EditInputSignal(int mode, int& number, IoPin&, std::string&, bool&, const IoPin&) override
    {
        log_.calls.emplace_back(mode, number);
        return false;
    }
    // Inputs and outputs share one log. An entry does not say which kind it was, so the tests rely
    // on the order of the calls.
    bool EditOutputSignal(int mode, int& number, IoPin&, std::string&, int) override
    {
        log_.calls.emplace_back(mode, number);
        return false;
    }
    void SetAnalogRange(bool, double, double, std::uint32_t, std::uint32_t) override {}
    // Writes nothing: a caller's variables keep what they held before the call.
    void GetAnalogRange(double&, double&, std::uint32_t&, std::uint32_t&) override {}
    bool IsAnalog() override { return false; }

private:
    EditorLog& log_;
};

class ConfigIoPageTest : public ConfigDialogFixture {
protected:
    // The process-wide mapping as a fresh one: predefined signals only, no module.
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so both resets of the mapping run
        // while it is in place.
        ConfigDialogFixture::SetUp();
        Reset();
    }
    void TearDown() override
    {
        Reset();
        ConfigDialogFixture::TearDown();
    }
    static void Reset()
    {
        GetIoMapping().ClearModules();
        GetIoMapping().BuildDefaultSignals();
    }
    std::unique_ptr<ConfigDialog> Open()
    {
        // The factory makes a new editor at each call, and they all append to the fixture's log.
        // The null pointer means the dialog has no parent.
        return std::make_unique<ConfigDialog>(nullptr,
                                              [this] { return std::make_unique<CancellingEditor>(log_); });
    }
    static void ListEvent(wxListCtrl* list, wxEventType type, long row)
    {
        // ProcessEvent runs the handlers but does not alter the control, so for a selection the
        // row is marked selected first. For the other event types the selection stays as the test
        // left it.
        if (type == wxEVT_LIST_ITEM_SELECTED)
            list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxListEvent event(type, list->GetId());
        // The id and the event object are the list's own, so the event is routed and read like one
        // the control sent itself.
        event.SetEventObject(list);
        event.m_itemIndex = row;
        list->GetEventHandler()->ProcessEvent(event);
    }
    static long RowOf(wxListCtrl* list, const std::string& signal)
    {
        // Searching from -1 starts at the first row and compares the text of the first column. A
        // missing signal gives -1, which is no valid row.
        return list->FindItem(-1, wxString::FromUTF8(signal));
    }
    static std::vector<std::string> Columns(wxListCtrl* list)
    {
        std::vector<std::string> titles;
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            wxListItem item;
            // The mask says which parts GetColumn has to fill in; without the text bit the title
            // would stay empty.
            item.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(c, item);
            titles.push_back(item.GetText().utf8_string());
        }
        return titles;
    }
    static bool Enabled(wxWindow& dialog, const char* name)
    {
        // IsEnabled also reports false when a parent window is disabled, so this is what the
        // operator could really use.
        return Find<wxWindow>(dialog, name)->IsEnabled();
    }

    EditorLog log_;
};

TEST_F(ConfigIoPageTest, ListsButtonsAndTheirEvents)
{
    auto dialog = Open();
    auto* inputs = Find<wxListCtrl>(*dialog, "ID_LISTCTRL1");
    auto* outputs = Find<wxListCtrl>(*dialog, "ID_LISTCTRL2");
    ASSERT_TRUE(inputs && outputs);
    EXPECT_EQ(Find<wxStaticText>(*dialog, "ID_STATICTEXT62")->GetLabel(), "Inputs");
    EXPECT_EQ(Find<wxStaticText>(*dialog, "ID_STATICTEXT63")->GetLabel(), "Outputs");
    // One module at most and no Modbus device: no module column.
    EXPECT_EQ(Columns(inputs), (std::vector<std::string>{"Signal", "Pin", "Pol.", "Description"}));
    EXPECT_EQ(Columns(outputs), (std::vector<std::string>{"Signal", "Pin", "Description"}));
    ASSERT_GT(inputs->GetItemCount(), 0);
    EXPECT_EQ(inputs->GetItemText(0).utf8_string(), "I1");
    EXPECT_EQ(inputs->GetItemText(0, 1).utf8_string(), "0");
    ASSERT_GT(outputs->GetItemCount(), 0);
    // Five buttons are disabled while no row is selected. The two that add a signal need no row
    // and stay enabled.
    for (const char* name : {"ID_BUTTON5", "ID_BUTTON2", "ID_BUTTON6", "ID_BUTTON13", "ID_BUTTON4"})
        EXPECT_FALSE(Enabled(*dialog, name)) << name;
    EXPECT_TRUE(Enabled(*dialog, "ID_BUTTON1"));
    EXPECT_TRUE(Enabled(*dialog, "ID_BUTTON3"));
    // No module is open here: the page says so and still edits.
    EXPECT_TRUE(Find<wxStaticText>(*dialog, "ID_STATICTEXT_IONOTE")->IsShown());

    ListEvent(inputs, wxEVT_LIST_ITEM_SELECTED, 0);
    EXPECT_TRUE(Enabled(*dialog, "ID_BUTTON5"));
    EXPECT_FALSE(Enabled(*dialog, "ID_BUTTON2")); // input 1 is never removed
    // The row is looked up by its name, so the test does not depend on where the list puts input
    // 2.
    const long two = RowOf(inputs, "I2");
    ListEvent(inputs, wxEVT_LIST_ITEM_SELECTED, two);
    EXPECT_TRUE(Enabled(*dialog, "ID_BUTTON2"));
    ListEvent(inputs, wxEVT_LIST_ITEM_RIGHT_CLICK, two); // does nothing
    EXPECT_TRUE(Enabled(*dialog, "ID_BUTTON5"));
    ListEvent(inputs, wxEVT_LIST_ITEM_ACTIVATED, two); // a double click edits
    // An assertion that stops the test, because the next line indexes the log.
    ASSERT_EQ(log_.calls.size(), 1u);
    EXPECT_EQ(log_.calls[0], std::make_pair(IoAssignEditor::kEditMode, 2));
    EXPECT_FALSE(Enabled(*dialog, "ID_BUTTON5")); // refilled: nothing selected
    // The fake editor cancelled, yet opening it already counts as a change.
    EXPECT_TRUE(dialog->Model().IsModified());

    ListEvent(outputs, wxEVT_LIST_ITEM_SELECTED, 0);
    EXPECT_TRUE(Enabled(*dialog, "ID_BUTTON6"));
    EXPECT_TRUE(Enabled(*dialog, "ID_BUTTON4"));
    EXPECT_TRUE(Enabled(*dialog, "ID_BUTTON13"));
    ListEvent(outputs, wxEVT_LIST_ITEM_RIGHT_CLICK, 0); // clears the selection
    EXPECT_FALSE(Enabled(*dialog, "ID_BUTTON6"));
    EXPECT_FALSE(Enabled(*dialog, "ID_BUTTON13"));
    EXPECT_EQ(outputs->GetItemState(0, wxLIST_STATE_SELECTED), 0);
    // The right click cleared the selection, so the row is selected again before the double click.
    ListEvent(outputs, wxEVT_LIST_ITEM_SELECTED, 0);
    ListEvent(outputs, wxEVT_LIST_ITEM_ACTIVATED, 0);
    ASSERT_EQ(log_.calls.size(), 2u);
    // Mid(1) drops the one-letter prefix, as "I2" would leave 2, and the rest is the number the
    // editor must have been given.
    EXPECT_EQ(log_.calls[1], std::make_pair(IoAssignEditor::kEditMode,
                                            std::stoi(outputs->GetItemText(0).Mid(1).utf8_string())));

    Click(*dialog, "ID_BUTTON1");
    Click(*dialog, "ID_BUTTON3");
    ASSERT_EQ(log_.calls.size(), 4u);
    // The cancelled additions stored nothing, so the first free numbers read now are still those
    // the page offered at the clicks.
    EXPECT_EQ(log_.calls[2], std::make_pair(IoAssignEditor::kAddMode, GetIoMapping().FirstFreeInputId()));
    EXPECT_EQ(log_.calls[3], std::make_pair(IoAssignEditor::kAddMode, GetIoMapping().FirstFreeOutputId()));
}

// Input 1 without a MicroBrik first is hardwired: the message, and the editor never opens.
TEST_F(ConfigIoPageTest, InputOneIsHardwiredWithoutAMicroBrik)
{
    ModalAnswerer answerer;
    // The answer is queued before the click, because the message box is modal and Click does not
    // return until it is closed.
    answerer.Answer(wxID_OK);
    auto dialog = Open();
    auto* inputs = Find<wxListCtrl>(*dialog, "ID_LISTCTRL1");
    ListEvent(inputs, wxEVT_LIST_ITEM_SELECTED, 0);
    Click(*dialog, "ID_BUTTON5");
    ASSERT_EQ(Boxes(answerer).size(), 1u);
    EXPECT_EQ(Boxes(answerer)[0].title, "Edit Input");
    EXPECT_TRUE(log_.calls.empty());
    // Unlike a cancelled edit of input 2, the refused one leaves the model unmodified.
    EXPECT_FALSE(dialog->Model().IsModified());
}

// The axis inputs are named by the working axis map, as it is being edited.
TEST_F(ConfigIoPageTest, AxisInputsFollowTheAssignAxesPage)
{
    auto dialog = Open();
    auto* inputs = Find<wxListCtrl>(*dialog, "ID_LISTCTRL1");
    // Reads the fourth column anew at each call and returns copies, so the texts from before the
    // pick survive a refill of the list.
    const auto descriptions = [&] {
        std::vector<std::string> texts;
        for (long r = 0; r < inputs->GetItemCount(); ++r)
            texts.push_back(inputs->GetItemText(r, 3).utf8_string());
        return texts;
    };
    const std::vector<std::string> before = descriptions();
    // Nothing is saved here: the pick alone has to change the working map and refresh the list on
    // the other page.
    Pick(*dialog, "ID_CHOICE31", "double Y");
    const std::vector<std::string> after = descriptions();
    EXPECT_NE(after, before);
    for (long r = 0; r < inputs->GetItemCount(); ++r) {
        // The signal's number comes from the row itself, as "I12" gives 12, so the check does not
        // assume the order of the rows. The number must be known to the mapping, since the result
        // is dereferenced below.
        const int id = std::stoi(inputs->GetItemText(r).Mid(1).utf8_string());
        EXPECT_EQ(after[static_cast<std::size_t>(r)],
                  SignalDisplayName(*GetIoMapping().GetInputSignal(id), &dialog->Model().Map()));
    }
}

// Entries read for a module that is not connected: the "Module" column shows "not connected" whole.
TEST_F(ConfigIoPageTest, TheModuleColumnFitsItsLongestText)
{
    ParaFile file(ParaFile::kUpdate);
    for (const char* line : {"inSignal_00=150", "inName_00=door", "inSigType_00=1", "inPin_00=500", "inInvert_00=0",
                             "outSignal_00=120", "outName_00=lamp", "outSigType_00=1", "outPin_00=700",
                             "NumInputs=1", "NumOutputs=1"})
        file.AddLine(line);
    // The entries must be in the mapping before the dialog is built, as the module column depends
    // on them.
    GetIoMapping().ReadMapping(file);
    auto dialog = Open();
    for (const char* name : {"ID_LISTCTRL1", "ID_LISTCTRL2"}) {
        SCOPED_TRACE(name);
        auto* list = Find<wxListCtrl>(*dialog, name);
        // The inputs have a polarity column that the outputs lack, so the index is counted from
        // the end.
        const int module = list->GetColumnCount() - 1;
        ASSERT_EQ(Columns(list).back(), "Module");
        // The entry that was read is expected in the last row, behind the predefined signals.
        const long row = list->GetItemCount() - 1;
        ASSERT_EQ(list->GetItemText(row, module), "not connected");
        // The text is measured in the list's own font, so the check holds on other fonts; the
        // column must be at least 8 pixels wider than it.
        EXPECT_GE(list->GetColumnWidth(module), list->GetTextExtent("not connected").GetWidth() + 8);
    }
}

} // namespace
} // namespace talvex::test
