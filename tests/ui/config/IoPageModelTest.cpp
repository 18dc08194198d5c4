// The "Input/Output" page without a window: its rows and actions on a mapping of pin-model
// modules, with a scripted assignment editor and the questions of a fake.
#include "ui/config/IoPageModel.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "machine/MachineStateFixture.h"
#include "ui/config/ConfigModel.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvex::test::io_page {
namespace {

// Takes the pin's number in the count that runs through all modules, in the order they were added:
// after Modules(), 22 is on "#1" and 48 on "#2".
IoPin ModulePin(int n)
{
    return IoPin(IoPin::kModulePin, n, 0, 0, 0);
}

// Keeps each message as "caption: text", the form in which the tests compare them, and answers yes
// to questions. Notices are dropped, so seen holds the ShowMessage calls alone.
class FakeQuestions : public ConfigQuestionPort {
public:
    bool AskYesNo(const std::string&, const std::string&) override { return true; }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        seen.push_back(caption + ": " + text);
    }
    void ShowNotice(const std::string&, const std::string&) override {}
    void ShowDontAnoyNotice(const std::string&, const std::string&, int) override {}
    std::vector<std::string> seen;
};

// What the editor was opened with, and what the operator answers.
struct EditorCall {
    bool output = false;
    int mode = 0;
    int number = 0;
    IoPin pin;
    std::string description;
    bool inverted = false;
    // The pin an input holds while it is edited, which the editor may offer although it is still
    // claimed. Outputs pass none, so it stays empty for them.
    IoPin freePin;
    int level = 0;
};

// The default is a cancel without entries. The order of the first two fields matters, since Ok()
// fills them by position; the analog range keeps its defaults unless a test sets it.
struct Answer {
    bool ok = false;
    std::function<void(EditorCall&)> enter; // the operator's entries
    bool analog = false;
    double minVal = 0.0, maxVal = 1.0;
    std::uint32_t minReg = 0, maxReg = 1;
};

// Kept apart from the editor because the page gets its FakeEditor from a factory, while the test
// needs the record afterwards. editors counts the editors made; calls holds one entry for each
// opening.
class Script {
public:
    std::deque<Answer> answers;
    std::vector<EditorCall> calls;
    int editors = 0;
    bool rangeSet = false;
    bool analogSet = false;
    double minValSet = 0.0, maxValSet = 0.0;
};

class FakeEditor : public IoAssignEditor {
public:
    explicit FakeEditor(Script& script) : script_(script) { ++script_.editors; }
    // The entries go into a copy, and the references are written only after OK. A cancel thus
    // leaves the caller's values as they were, whatever enter did to the copy.
    bool EditInputSignal(int mode, int& number, IoPin& pin, std::string& description, bool& inverted,
                         const IoPin& freePin) override
    {
        EditorCall call{false, mode, number, pin, description, inverted, freePin, 0};
        if (!Run(call))
            return false;
        number = call.number;
        pin = call.pin;
        description = call.description;
        inverted = call.inverted;
        return true;
    }
    bool EditOutputSignal(int mode, int& number, IoPin& pin, std::string& description, int level) override
    {
        EditorCall call{true, mode, number, pin, description, false, IoPin(), level};
        if (!Run(call))
            return false;
        number = call.number;
        pin = call.pin;
        description = call.description;
        return true;
    }
    void SetAnalogRange(bool analog, double minVal, double maxVal, std::uint32_t, std::uint32_t) override
    {
        script_.rangeSet = true;
        script_.analogSet = analog;
        script_.minValSet = minVal;
        script_.maxValSet = maxVal;
    }
    // Gives the range of the answer used last, so it means something only after one of the Edit
    // calls; before that it is the default, 0 to 1.
    void GetAnalogRange(double& minVal, double& maxVal, std::uint32_t& minReg, std::uint32_t& maxReg) override
    {
        minVal = last_.minVal;
        maxVal = last_.maxVal;
        minReg = last_.minReg;
        maxReg = last_.maxReg;
    }
    bool IsAnalog() override { return last_.analog; }

private:
    // The call is recorded before enter changes it, so calls shows what the editor was opened
    // with. An empty queue counts as a cancel: a page that reopens its editor after each refusal
    // then ends instead of asking forever.
    bool Run(EditorCall& call)
    {
        script_.calls.push_back(call);
        if (script_.answers.empty())
            return false;
        // The answer is copied out before it is removed, because enter runs after the removal and
        // GetAnalogRange reads the range later still.
        last_ = script_.answers.front();
        script_.answers.pop_front();
        if (last_.enter)
            last_.enter(call);
        return last_.ok;
    }
    Script& script_;
    Answer last_;
};

Answer Ok(std::function<void(EditorCall&)> enter)
{
    return Answer{true, std::move(enter)};
}
Answer Cancel()
{
    return Answer{};
}

class IoPageModelTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, since ConfigModel is built on the active state. The mode is
        // saved because the machine settings are shared by the whole process and some tests switch
        // on Demo mode.
        MachineStateFixture::SetUp();
        savedMode_ = GetMachineSettings().DemoMode;
        config_ = std::make_unique<ConfigModel>(questions_, ActiveState());
    }
    void TearDown() override
    {
        // The page goes before the state under it. The Modbus registers and the mode outlive the
        // fixture, so they are cleared and put back here, or the next test would find what this
        // one left.
        page_.reset();
        GetModbus().ClearAll();
        GetMachineSettings().DemoMode = savedMode_;
        MachineStateFixture::TearDown();
    }
    // CncBrik "#1" from global pin 0, and a second module "#2" from pin 40 unless one only.
    void Modules(bool microFirst = false, bool two = true)
    {
        std::unique_ptr<IoModuleBase> first;
        if (microFirst)
            first = std::make_unique<MicroBrikModule>();
        else
            first = std::make_unique<CncBrikModule>();
        first->address = ParseMac("00:00:00:00:00:01");
        mapping_.AddModule(std::move(first));
        if (two) {
            auto wix2 = std::make_unique<NetWix2Module>();
            wix2->address = ParseMac("00:00:00:00:00:02");
            mapping_.AddModule(std::move(wix2));
        }
        // Comes after the last AddModule, as the numbers run on from one module to the next.
        // ModulePin numbers fit the modules only from here on.
        mapping_.NumberPins();
    }
    IoPageModel& Page()
    {
        // The page is made at the first call, so what a test puts into the mapping before that is
        // in its first rows. A test that changes the mapping later has to refill the page itself.
        if (!page_)
            page_ = std::make_unique<IoPageModel>(*config_, mapping_,
                                                  [this] { return std::make_unique<FakeEditor>(script_); });
        return *page_;
    }
    // Gives -1 for an input that is not listed, which the tests also use as a check. Row numbers
    // can change with a refill, so look the row up again instead of keeping it.
    int InputRow(int id)
    {
        const auto& rows = Page().InputRows();
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].id == id)
                return static_cast<int>(r);
        return -1;
    }
    // An output has one row per assigned pin, so the id alone is not enough: slot picks the pin,
    // counted from 0.
    int OutputRow(int id, int slot = 0)
    {
        const auto& rows = Page().OutputRows();
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].id == id && rows[r].slot == slot)
                return static_cast<int>(r);
        return -1;
    }
    // The input must be listed, as -1 is not caught here. The reference points into the page's own
    // list and should not be kept over an action that refills it.
    const IoInputRow& In(int id) { return Page().InputRows()[static_cast<std::size_t>(InputRow(id))]; }
    int OutputRowCount(int id)
    {
        int n = 0;
        for (const IoOutputRow& row : Page().OutputRows())
            n += row.id == id;
        return n;
    }

    FakeQuestions questions_;
    std::unique_ptr<ConfigModel> config_;
    IoMapping mapping_;
    Script script_;
    std::unique_ptr<IoPageModel> page_;
    int savedMode_ = 0;
};

const std::string kSameNumber =
    "Add Input: Input signal with same number already exists\nPlease choose a different number";
const std::string kInputRefused = "Input pin assignment not possible";

// --- rows --------------------------------------------------------------------------------------

TEST_F(IoPageModelTest, FreshMappingListsEveryPredefinedSignalWithoutNumberZero)
{
    Modules(false, false);
    IoPageModel& page = Page();
    EXPECT_FALSE(page.ShowModuleColumn());
    int inputs = 0;
    for (int id = 1; id < kSignalIds; ++id)
        inputs += mapping_.GetInputSignal(id) != nullptr;
    EXPECT_EQ(static_cast<int>(page.InputRows().size()), inputs);
    for (const IoInputRow& row : page.InputRows()) {
        EXPECT_NE(row.id, 0);
        EXPECT_EQ(row.pin, "0") << row.signal;
        EXPECT_EQ(row.module, "");
    }
    EXPECT_EQ(page.InputRows().front().signal, "I1");
    EXPECT_EQ(In(1).description, SignalDisplayName(*mapping_.GetInputSignal(1), &config_->Map()));
    for (const IoOutputRow& row : page.OutputRows()) {
        EXPECT_NE(row.id, 0);
        EXPECT_EQ(row.pin, "0") << row.signal;
    }
    EXPECT_EQ(page.OutputRows().front().signal, "O" + std::to_string(page.OutputRows().front().id));
}

TEST_F(IoPageModelTest, RowsShowPolarityPinsAndModules)
{
    Modules();
    GetModbus().AddRegister(10, "drive", 0x10, "status", 100, false, false);
    ASSERT_TRUE(mapping_.AssignInputPin(150, ModulePin(22), true, "clamp"));
    ASSERT_TRUE(mapping_.AssignInputPin(151, IoPin(IoPin::kModbus, 0, 10, 0x10, 3), false, "drive ok"));
    // Three pins give output 120 three rows. Pins 1 and 21 lie on the first module and 48 on the
    // second, hence "#1" for slot 0 and "#2" for slot 2. The name comes from the first call: the
    // empty ones after it do not erase it, so slot 1 still shows "lamp".
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(1), "lamp"));
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(21), ""));
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(48), ""));
    IoPageModel& page = Page();
    EXPECT_TRUE(page.ShowModuleColumn());
    EXPECT_EQ(In(150).polarity, "-");
    EXPECT_EQ(In(151).polarity, "+");
    EXPECT_EQ(In(150).pin, PinText(ModulePin(22), mapping_));
    EXPECT_EQ(In(150).module, "#1");
    EXPECT_EQ(In(150).description, "clamp");
    // The number after MB is the 10 of the register added above, written in hex.
    EXPECT_EQ(In(151).module, "MB: 0A");
    EXPECT_EQ(In(2).module, "");
    ASSERT_EQ(OutputRowCount(120), 3);
    const auto& rows = page.OutputRows();
    EXPECT_EQ(rows[static_cast<std::size_t>(OutputRow(120, 0))].module, "#1");
    EXPECT_EQ(rows[static_cast<std::size_t>(OutputRow(120, 2))].module, "#2");
    EXPECT_EQ(rows[static_cast<std::size_t>(OutputRow(120, 2))].pin, PinText(ModulePin(48), mapping_));
    EXPECT_EQ(rows[static_cast<std::size_t>(OutputRow(120, 1))].description, "lamp");
}

TEST_F(IoPageModelTest, OutputWithFreeFirstSlotGivesOneRow)
{
    Modules();
    // A predefined output without a pin. It still gets a row, and needs one, because the page's
    // actions work on the selected row.
    const int id = 24;
    ASSERT_NE(mapping_.GetOutputSignal(id), nullptr);
    EXPECT_EQ(OutputRowCount(id), 1);
    EXPECT_EQ(Page().OutputRows()[static_cast<std::size_t>(OutputRow(id))].pin, "0");
}

// --- selection ---------------------------------------------------------------------------------

TEST_F(IoPageModelTest, ButtonsFollowTheSelectionAndEveryRefillClearsIt)
{
    Modules();
    // Ten pins fill the slots 0 to 9, and with no slot left a duplicate is not offered, while edit
    // and remove stay possible. Output 24 below has free slots.
    for (int pin : {22, 23, 24, 25, 26, 27, 28, 29, 48, 49})
        ASSERT_TRUE(mapping_.AssignOutputPin(130, ModulePin(pin), "ten")) << pin;
    IoPageModel& page = Page();
    page.SelectInput(InputRow(1));
    EXPECT_TRUE(page.CanEditInput());
    EXPECT_FALSE(page.CanRemoveInput());
    page.SelectInput(InputRow(2));
    EXPECT_TRUE(page.CanRemoveInput());
    page.SelectOutput(OutputRow(130, 9));
    EXPECT_TRUE(page.CanEditOutput());
    EXPECT_TRUE(page.CanRemoveOutput());
    EXPECT_FALSE(page.CanDuplicateOutput());
    page.SelectOutput(OutputRow(24));
    EXPECT_TRUE(page.CanDuplicateOutput());

    page.RefillInputs();
    EXPECT_EQ(page.SelectedInputRow(), -1);
    EXPECT_FALSE(page.CanEditInput());
    EXPECT_TRUE(page.CanEditOutput()); // the other list keeps its selection
    page.RefillOutputs();
    EXPECT_FALSE(page.CanEditOutput());
    EXPECT_FALSE(page.CanDuplicateOutput());
}

// An edit deletes and re-creates a user output: a later Remove finds it by id.
TEST_F(IoPageModelTest, RemoveAfterAnEditActsOnTheSignalFoundById)
{
    Modules();
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(1), "lamp"));
    IoPageModel& page = Page();
    page.SelectOutput(OutputRow(120));
    // Moves the output from pin 1 to 23. Afterwards the list has been refilled and nothing is
    // selected, so the first RemoveOutput has no effect and the row has to be selected again.
    script_.answers = {Ok([](EditorCall& c) { c.pin = ModulePin(23); })};
    page.EditOutput();
    ASSERT_TRUE(mapping_.GetOutputSignal(120)->pins[0].Equals(ModulePin(23)));
    EXPECT_FALSE(page.CanRemoveOutput());
    page.RemoveOutput(); // nothing selected: nothing happens
    ASSERT_NE(mapping_.GetOutputSignal(120), nullptr);
    page.SelectOutput(OutputRow(120));
    page.RemoveOutput();
    EXPECT_EQ(mapping_.GetOutputSignal(120), nullptr);
}

// --- input actions -----------------------------------------------------------------------------

TEST_F(IoPageModelTest, AddInputRefusesTakenAndBadNumbersAndReopensWithTheEntries)
{
    Modules();
    // Input 2 has no pin now but still exists, so its number counts as taken just like that of
    // input 1.
    mapping_.UnassignInput(2);
    IoPageModel& page = Page();
    const auto enter = [](int number, IoPin pin) {
        return Ok([number, pin](EditorCall& c) {
            c.number = number;
            c.pin = pin;
            c.description = "door";
        });
    };
    // Five refusals, then success: 1 and 2 are taken, 0 and 2048 are not accepted as numbers, pin
    // 39 is no input pin, and 160 on pin 22 goes through. After each refusal the editor opens
    // again, which makes six openings and five messages.
    script_.answers = {enter(1, ModulePin(22)),    enter(2, ModulePin(22)),   enter(0, ModulePin(22)),
                       enter(2048, ModulePin(22)), enter(160, ModulePin(39)), enter(160, ModulePin(22))};
    page.AddInput();
    ASSERT_EQ(script_.calls.size(), 6u);
    EXPECT_EQ(script_.calls[0].mode, IoAssignEditor::kAddMode);
    EXPECT_EQ(script_.calls[0].number, 100);
    EXPECT_EQ(script_.calls[1].number, 1); // reopened with what was entered
    EXPECT_EQ(script_.calls[1].description, "door");
    EXPECT_TRUE(script_.calls[1].pin.Equals(ModulePin(22)));
    const std::vector<std::string> expected = {kSameNumber, kSameNumber, "Add Input: " + kInputRefused,
                                               "Add Input: " + kInputRefused, "Add Input: " + kInputRefused};
    EXPECT_EQ(questions_.seen, expected);
    ASSERT_NE(mapping_.GetInputSignal(160), nullptr);
    EXPECT_TRUE(mapping_.GetInputSignal(160)->pin.Equals(ModulePin(22)));
    EXPECT_GE(InputRow(160), 0);
    EXPECT_TRUE(config_->IsModified());
}

TEST_F(IoPageModelTest, CancelledAddChangesNothingButMarksTheDialog)
{
    Modules();
    IoPageModel& page = Page();
    const auto before = page.InputRows().size();
    // No answers are queued, so both editors cancel. IsModified is true afterwards although the
    // mapping is the same, so it cannot be read as proof of a change.
    page.AddInput();
    page.AddOutput();
    EXPECT_EQ(script_.editors, 2);
    EXPECT_EQ(page.InputRows().size(), before);
    EXPECT_EQ(mapping_.GetInputSignal(100), nullptr);
    EXPECT_EQ(mapping_.GetOutputSignal(100), nullptr);
    EXPECT_TRUE(config_->IsModified());
}

// Without an editor (a factory that gives none) Add changes nothing and Edit keeps the pin.
TEST_F(IoPageModelTest, WithoutAnEditorEveryActionCancels)
{
    Modules();
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(1), "lamp"));
    mapping_.GetOutputSignal(120)->SafetyLevel = 1;
    IoPageModel page(*config_, mapping_, {});
    page.AddInput();
    // Output 120 is expected in the last row; the assertion below confirms it before the edit acts
    // on it.
    page.SelectOutput(static_cast<int>(page.OutputRows().size()) - 1);
    ASSERT_EQ(page.OutputRows()[static_cast<std::size_t>(page.SelectedOutputRow())].id, 120);
    page.EditOutput();
    ASSERT_NE(mapping_.GetOutputSignal(120), nullptr);
    EXPECT_TRUE(mapping_.GetOutputSignal(120)->pins[0].Equals(ModulePin(1)));
    EXPECT_EQ(mapping_.GetOutputSignal(120)->SafetyLevel, 1);
    EXPECT_EQ(mapping_.GetInputSignal(100), nullptr);
}

TEST_F(IoPageModelTest, EditOfInputOneNeedsAMicroBrikFirst)
{
    const std::string hardwired =
        "Edit Input: For safety reasons the E-stop input is hardwired and\ncannot be "
        "changed. Please contact Fennick Electronics\nif you need a different pin "
        "assignment or polarity.";
    for (bool micro : {false, true}) {
        SCOPED_TRACE(micro ? "MicroBrik first" : "CncBrik first");
        // Each round has a mapping of its own, as the type of the first module decides whether
        // input 1 may be edited.
        IoMapping fresh;
        auto first = micro ? std::unique_ptr<IoModuleBase>(std::make_unique<MicroBrikModule>())
                           : std::unique_ptr<IoModuleBase>(std::make_unique<CncBrikModule>());
        first->address = ParseMac("00:00:00:00:00:01");
        fresh.AddModule(std::move(first));
        fresh.NumberPins();
        ASSERT_TRUE(fresh.AssignInputPin(1, ModulePin(11), true, ""));
        ConfigModel config(questions_, ActiveState());
        Script script;
        IoPageModel page(config, fresh, [&script] { return std::make_unique<FakeEditor>(script); });
        questions_.seen.clear();
        page.SelectInput(0);
        // Without a MicroBrik the page refuses before it makes an editor, so nothing is marked
        // modified and the selection stays. With one, the editor opens and, no answer being
        // queued, cancels: pin 11 is kept, but the dialog counts as modified.
        page.EditInput();
        if (!micro) {
            EXPECT_EQ(questions_.seen, std::vector<std::string>{hardwired});
            EXPECT_EQ(script.editors, 0);
            EXPECT_FALSE(config.IsModified());
            EXPECT_EQ(page.SelectedInputRow(), 0);
        } else {
            EXPECT_TRUE(questions_.seen.empty());
            ASSERT_EQ(script.calls.size(), 1u);
            EXPECT_EQ(script.calls[0].mode, IoAssignEditor::kEditMode);
            // The pin stays claimed while the editor is open and is offered as free.
            EXPECT_TRUE(script.calls[0].freePin.Equals(ModulePin(11)));
            EXPECT_TRUE(script.calls[0].inverted);
            EXPECT_TRUE(config.IsModified());
        }
        EXPECT_TRUE(fresh.GetInputSignal(1)->pin.Equals(ModulePin(11)));
    }
    IoMapping none;
    ConfigModel config(questions_, ActiveState());
    IoPageModel page(config, none, {});
    questions_.seen.clear();
    page.SelectInput(0);
    page.EditInput();
    EXPECT_EQ(questions_.seen, std::vector<std::string>{hardwired});

    // The entry read for a module that is not connected is just as hardwired.
    Modules();
    // Pin 500 lies beyond both modules, so the entry is held instead of assigned. The rule for
    // input 1 has to cover held entries too, or the input could be changed through them.
    mapping_.ReadMapping(*FileWith("inSignal_00=1\ninName_00=\ninSigType_00=1\ninPin_00=500\ninInvert_00=1\n"
                                   "NumInputs=1\nNumOutputs=0\n",
                                   "MappingTable.txt"));
    ASSERT_GE(InputRow(1), 0);
    ASSERT_TRUE(In(1).held);
    questions_.seen.clear();
    Page().SelectInput(InputRow(1));
    Page().EditInput();
    EXPECT_EQ(questions_.seen, std::vector<std::string>{hardwired});
    EXPECT_EQ(script_.editors, 0);
}

TEST_F(IoPageModelTest, EditInputMovesThePinAndARefusalKeepsTheStoredOne)
{
    Modules();
    ASSERT_TRUE(mapping_.AssignInputPin(150, ModulePin(22), true, "clamp"));
    IoPageModel& page = Page();
    page.SelectInput(InputRow(150));
    // The entries run while the editor is open, so the checks in them see the mapping in the
    // middle of the edit. Pin 39 is refused and the editor opens again; 23 is then accepted.
    script_.answers = {Ok([this](EditorCall& c) {
                           // The input keeps its pin while the editor is open.
                           EXPECT_TRUE(mapping_.GetInputSignal(150)->pin.Equals(ModulePin(22)));
                           EXPECT_TRUE(c.freePin.Equals(ModulePin(22)));
                           c.pin = ModulePin(39); // no such input pin
                       }),
                       Ok([](EditorCall& c) {
                           c.pin = ModulePin(23);
                           c.inverted = false;
                       })};
    page.EditInput();
    EXPECT_EQ(questions_.seen, std::vector<std::string>{"Edit Input: " + kInputRefused});
    ASSERT_EQ(script_.calls.size(), 2u);
    EXPECT_TRUE(script_.calls[1].pin.Equals(ModulePin(39))); // the entries again
    const InputSignal* s = mapping_.GetInputSignal(150);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->pin.Equals(ModulePin(23)));
    EXPECT_FALSE(s->Invert);
    EXPECT_EQ(s->name, "clamp");
    // The old pin is free again.
    EXPECT_TRUE(mapping_.AssignInputPin(151, ModulePin(22), false, "x"));
}

TEST_F(IoPageModelTest, CancelledEditAfterARefusedAnalogAssignmentKeepsTheStoredRanges)
{
    Modules();
    GetModbus().AddRegister(1, "drive", 0x11, "load", 100, false, false);
    const IoPin reg(IoPin::kModbus, 0, 1, 0x11, 0);
    ASSERT_TRUE(mapping_.AssignInputModbus(150, reg, 0.5, 10.0, 0, 4000, "load"));
    IoPageModel& page = Page();
    page.SelectInput(InputRow(150));
    // No register was added with 0x55, so the assignment is refused, and the Cancel that follows
    // ends the edit. The range 7 to 9 of the refused answer must not reach the signal, which keeps
    // 0.5 to 10 and register 4000.
    Answer refused = Ok([](EditorCall& c) { c.pin = IoPin(IoPin::kModbus, 0, 1, 0x55, 0); });
    refused.analog = true;
    refused.minVal = 7.0;
    refused.maxVal = 9.0;
    script_.answers = {refused, Cancel()};
    page.EditInput();
    EXPECT_TRUE(script_.analogSet);
    // The fake keeps the last range it was given: the stored 10, not the 9 of the refused answer.
    EXPECT_EQ(script_.maxValSet, 10.0);
    const InputSignal* s = mapping_.GetInputSignal(150);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->pin.Equals(reg));
    EXPECT_TRUE(s->HasRange);
    EXPECT_EQ(s->MinVal, 0.5);
    EXPECT_EQ(s->MaxVal, 10.0);
    EXPECT_EQ(s->MaxReg, 4000u);
}

TEST_F(IoPageModelTest, RemoveInputKeepsPredefinedRowsAndDeletesUserInputs)
{
    Modules();
    ASSERT_TRUE(mapping_.AssignInputPin(2, ModulePin(22), false, ""));
    ASSERT_TRUE(mapping_.AssignInputPin(150, ModulePin(23), false, "clamp"));
    IoPageModel& page = Page();
    // A predefined input only loses its pin and stays listed; 150, which exists only through its
    // assignment, disappears from the list and from the mapping.
    page.SelectInput(InputRow(2));
    page.RemoveInput();
    EXPECT_EQ(In(2).pin, "0");
    page.SelectInput(InputRow(150));
    page.RemoveInput();
    EXPECT_EQ(InputRow(150), -1);
    EXPECT_EQ(mapping_.GetInputSignal(150), nullptr);
    page.SelectInput(InputRow(1));
    page.RemoveInput(); // never input 1
    EXPECT_NE(mapping_.GetInputSignal(1), nullptr);
    EXPECT_TRUE(config_->IsModified());
}

// --- output actions ----------------------------------------------------------------------------

TEST_F(IoPageModelTest, DuplicateAddsAPinToTheSameOutput)
{
    Modules();
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(1), "lamp"));
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(23), ""));
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(24), ""));
    IoPageModel& page = Page();
    // Slot 1 of three is selected, yet the new pin goes behind the last one, into slot 3: a
    // duplicate takes the output's number from the row and not its place.
    page.SelectOutput(OutputRow(120, 1));
    script_.answers = {Ok([](EditorCall& c) { c.pin = ModulePin(25); })};
    page.DuplicateOutput();
    ASSERT_EQ(script_.calls.size(), 1u);
    EXPECT_EQ(script_.calls[0].number, 120);
    EXPECT_EQ(script_.calls[0].mode, IoAssignEditor::kAddMode);
    EXPECT_EQ(OutputRowCount(120), 4);
    EXPECT_TRUE(mapping_.GetOutputSignal(120)->pins[3].Equals(ModulePin(25)));
}

TEST_F(IoPageModelTest, EditOfAUserOutputsOnlyPinKeepsItsLevel)
{
    Modules();
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Clears what the first round left on pin 23, so that the second starts from the same
        // single pin 1.
        mapping_.UnassignAllOutputPins(120);
        ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(1), "lamp"));
        // Set by hand because the edit removes the output with its only pin and creates it again:
        // the level has to be carried over, after OK and after Cancel alike.
        mapping_.GetOutputSignal(120)->SafetyLevel = 1;
        // The mapping was changed behind the page, whose rows would still be those from before the
        // change.
        Page().RefillOutputs();
        Page().SelectOutput(OutputRow(120));
        script_.calls.clear();
        script_.answers = {ok ? Ok([](EditorCall& c) { c.pin = ModulePin(23); }) : Cancel()};
        Page().EditOutput();
        ASSERT_EQ(script_.calls.size(), 1u);
        EXPECT_EQ(script_.calls[0].level, 1);
        const OutputSignal* out = mapping_.GetOutputSignal(120);
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(out->pins[0].Equals(ok ? ModulePin(23) : ModulePin(1)));
        EXPECT_EQ(out->SafetyLevel, 1);
        EXPECT_EQ(out->name, "lamp");
    }
}

TEST_F(IoPageModelTest, CancelledEditOfTheFirstOfTwoPinsListsItAfterTheOther)
{
    Modules();
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(1), "lamp"));
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(23), ""));
    Page().SelectOutput(OutputRow(120, 0));
    // No answer is queued, so the editor cancels. The edit has already taken pin 1 out, 23 has
    // moved up to slot 0, and the restore adds pin 1 at the end: the order 1, 23 becomes 23, 1.
    Page().EditOutput();
    EXPECT_TRUE(mapping_.GetOutputSignal(120)->pins[0].Equals(ModulePin(23)));
    EXPECT_TRUE(mapping_.GetOutputSignal(120)->pins[1].Equals(ModulePin(1)));
}

// The restore after a cancel is refused when the pin was taken meanwhile: the operator hears of it.
TEST_F(IoPageModelTest, RefusedRestoreIsReported)
{
    Modules();
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(1), "lamp"));
    Page().SelectOutput(OutputRow(120));
    // While the editor is open pin 1 of output 120 is released, so output 121 can claim it here.
    // The answer then cancels, and the restore of 120 finds its pin taken.
    script_.answers = {Answer{
        false, [this](EditorCall&) { ASSERT_TRUE(mapping_.AssignOutputPin(121, ModulePin(1), "thief")); }}};
    Page().EditOutput();
    EXPECT_EQ(questions_.seen, std::vector<std::string>{"Edit Output: Output pin assignment not possible"});
    EXPECT_TRUE(LogHas("output 120"));
}

TEST_F(IoPageModelTest, RemoveOutputPins)
{
    Modules();
    ASSERT_TRUE(mapping_.AssignOutputPin(120, ModulePin(1), "lamp"));
    ASSERT_TRUE(mapping_.AssignOutputPin(24, ModulePin(23), ""));
    IoPageModel& page = Page();
    page.SelectOutput(OutputRow(120));
    page.RemoveOutput();
    EXPECT_EQ(OutputRowCount(120), 0);
    page.SelectOutput(OutputRow(24));
    page.RemoveOutput();
    // Output 24 is predefined: its row stays, now without a pin, while the row of the user output
    // 120 is gone.
    ASSERT_EQ(OutputRowCount(24), 1);
    EXPECT_EQ(page.OutputRows()[static_cast<std::size_t>(OutputRow(24))].pin, "0");
    page.SelectOutput(OutputRow(24)); // unassigned: nothing changes
    page.RemoveOutput();
    ASSERT_NE(mapping_.GetOutputSignal(24), nullptr);
    EXPECT_EQ(OutputRowCount(24), 1);
}

// Modules with pins that are not connected (Demo mode) are not open: the page says so.
TEST_F(IoPageModelTest, ModulesWithPinsAreOpenOnlyWhileConnected)
{
    Modules();
    EXPECT_FALSE(Page().ModulesOpen());
    // A module counts as open once its id is not 0, and one open module of the two is enough.
    mapping_.FirstModule()->SetModuleId(0x101);
    EXPECT_TRUE(Page().ModulesOpen());
    mapping_.FirstModule()->SetModuleId(0); // never opened: nothing to close
}

// --- saving ------------------------------------------------------------------------------------

// Demo: the mapping does not write the module list, so the stored one stays; the edit is saved.
TEST_F(IoPageModelTest, DemoSaveKeepsTheModuleListAndWritesTheEdit)
{
    GetMachineSettings().DemoMode = 1;
    // Modules() is not called, so pin 62 has no module and the stored entry is only held. The
    // lines of the module list have to come out of the save as they went in.
    auto file = FileWith("moduleAdr_00=00:00:00:00:00:07\nmoduleType_00=7\nmoduleNum=1\ninSignal_00=150\ninName_00=old\n"
                         "inSigType_00=1\ninPin_00=62\ninInvert_00=0\nNumInputs=1\nNumOutputs=0\n",
                         "MappingTable.txt");
    mapping_.ReadMapping(*file);
    // A logic net pin belongs to no module, so it can be assigned even here and gives the save a
    // live entry besides the held one.
    ASSERT_TRUE(mapping_.AssignInputPin(151, IoPin(IoPin::kLogicNet, 4, 0, 0, 0), true, "net"));
    IoPageModel::SaveMapping(mapping_, *file);
    const std::string saved = Lines(*file);
    EXPECT_NE(saved.find("moduleNum=1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("moduleAdr_00=00:00:00:00:00:07\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("moduleType_00=7\n"), std::string::npos) << saved;

    IoMapping again;
    again.ReadMapping(*FileWith(saved, "Again.txt"));
    ASSERT_NE(again.GetInputSignal(151), nullptr);
    EXPECT_TRUE(again.GetInputSignal(151)->pin.Equals(IoPin(IoPin::kLogicNet, 4, 0, 0, 0)));
    EXPECT_TRUE(again.GetInputSignal(151)->Invert);
    ASSERT_EQ(again.InputBackups().size(), 2u); // the stored pin of the module not open too
    EXPECT_TRUE(again.InputBackups()[1].pin.Equals(ModulePin(62)));
}

// Entries read for modules that are not open: listed as not connected, edited and removed,
// and saved as they then stand.
TEST_F(IoPageModelTest, EntriesOfModulesNotOpenAreListedEditedAndRemoved)
{
    Modules();
    GetMachineSettings().DemoMode = 1;
    // The pins of the two modules end below 500, so the entries with 500, 600 and 700 are held.
    auto file = FileWith("inSignal_00=150\ninName_00=door\ninSigType_00=1\ninPin_00=500\ninInvert_00=1\n"
                         "inSignal_01=4\ninName_01=Probe\ninSigType_01=1\ninPin_01=600\ninInvert_01=0\n"
                         "outSignal_00=120\noutName_00=lamp\noutSigType_00=1\noutPin_00=700\n"
                         "NumInputs=2\nNumOutputs=1\n",
                         "MappingTable.txt");
    mapping_.ReadMapping(*file);
    IoPageModel& page = Page();
    EXPECT_TRUE(page.ShowModuleColumn());
    ASSERT_GE(InputRow(150), 0);
    EXPECT_TRUE(In(150).held);
    EXPECT_EQ(In(150).pin, "500");
    EXPECT_EQ(In(150).polarity, "-");
    EXPECT_EQ(In(150).description, "door");
    EXPECT_EQ(In(150).module, "not connected");
    // The predefined input is listed once: with its entry.
    int rows4 = 0;
    for (const IoInputRow& row : page.InputRows())
        rows4 += row.id == 4;
    EXPECT_EQ(rows4, 1);
    EXPECT_TRUE(In(4).held);
    ASSERT_GE(OutputRow(120), 0);
    EXPECT_TRUE(page.OutputRows()[static_cast<std::size_t>(OutputRow(120))].held);
    EXPECT_EQ(page.OutputRows()[static_cast<std::size_t>(OutputRow(120))].module, "not connected");

    // Edited with another pin of a module not open: the entry as edited.
    script_.answers.push_back(Ok([](EditorCall& c) {
        c.pin = ModulePin(501);
        c.description = "gate";
    }));
    page.SelectInput(InputRow(150));
    ASSERT_TRUE(page.CanEditInput());
    ASSERT_TRUE(page.CanRemoveInput());
    // A held entry opens the editor with its own stored values. Pin 501 has no module either; for
    // such an entry this is accepted without a message, and the entry stays held with the new pin
    // and name.
    page.EditInput();
    ASSERT_EQ(script_.calls.size(), 1u);
    EXPECT_EQ(script_.calls[0].mode, IoAssignEditor::kEditMode);
    EXPECT_EQ(script_.calls[0].number, 150);
    EXPECT_TRUE(script_.calls[0].pin.Equals(ModulePin(500)));
    EXPECT_EQ(script_.calls[0].description, "door");
    EXPECT_TRUE(script_.calls[0].inverted);
    EXPECT_EQ(In(150).pin, "501");
    EXPECT_EQ(In(150).description, "gate");

    // A pin of an open module makes it a live input.
    script_.answers.push_back(Ok([](EditorCall& c) { c.pin = ModulePin(12); }));
    // Pin 12 is on "#1", so this edit turns the entry into an assignment: the signal gets the pin
    // and the row is no longer held.
    page.SelectInput(InputRow(4));
    page.EditInput();
    ASSERT_NE(mapping_.GetInputSignal(4), nullptr);
    EXPECT_TRUE(mapping_.GetInputSignal(4)->pin.Equals(ModulePin(12)));
    EXPECT_FALSE(In(4).held);

    // Removed: neither listed nor saved.
    page.SelectOutput(OutputRow(120));
    ASSERT_TRUE(page.CanRemoveOutput());
    page.RemoveOutput();
    EXPECT_EQ(OutputRow(120), -1);

    IoPageModel::SaveMapping(mapping_, *file);
    IoMapping again;
    again.ReadMapping(*FileWith(Lines(*file), "Again.txt"));
    // Read without modules, every module pin is held again.
    const auto held = again.HeldInputs();
    // Both inputs come back as last edited: 4 with the pin of the module that was open, 150 with
    // its new pin and name. The removed output has left no entry.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0]->id, 4);
    EXPECT_TRUE(held[0]->pin.Equals(ModulePin(12)));
    EXPECT_EQ(held[1]->id, 150);
    EXPECT_TRUE(held[1]->pin.Equals(ModulePin(501)));
    EXPECT_EQ(held[1]->name, "gate");
    EXPECT_TRUE(again.HeldOutputs().empty());
}

} // namespace
} // namespace talvex::test::io_page
