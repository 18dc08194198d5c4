// The hotkey action table: its actions, the four dispatch paths with their safety rules, and
// the editing operations, with a recording main window and a fake back end.
#include "input/HandWheel.h"
#include "input/Hotkeys.h"
#include "io/IoMapping.h"
#include "io/IoModule.h"
#include "io/ModuleObjects.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "RecordingTarget.h"
#include "support/AxisLetterCodes.h"
#include "support/FakeBackEnd.h"
#include "core/MessageBoxHook.h"

#include <gtest/gtest.h>

#include <functional>

#include <wx/app.h>
#include <wx/init.h>

namespace talvex {
namespace {

using test::FakeBackEnd;
using test::RecordingTarget;
using Strings = std::vector<std::string>;

// A modifiers value other than 0, so that one key code can stand for two different inputs in the
// tests.
constexpr int kShiftBit = 4;
constexpr int kF5Code = 344;

// Action numbers.
constexpr int kJogXPlus = 0, kJogZMinus = 5, kJog4Plus = 6, kJogXPlusYPlus = 12, kJog4PlusSlow = 22,
              kJogXPlusFast = 32, kToggleM8 = 53, kIncFeed = 56, kHandwheelEnable = 87, kHandwheelStart = 84,
              kStartProgram = 96, kHandwheelDoor = 79;

// Puts a Hotkeys table between a fake back end and a recording main frame: a test feeds keys,
// buttons or input levels in and reads the resulting calls as strings. gtest builds a new fixture
// for each test, but the back end pointer, axis map, I/O mapping and question handler are global,
// so SetUp sets the state a test relies on and TearDown lets go of what points into the fixture.
class HotkeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Being a function-local static, it starts wxWidgets at the first SetUp and keeps it up
        // until the process ends. Drain needs the application object behind wxTheApp.
        static wxInitializer toolkit;
        SetActiveBackEnd(&backEnd);
        using namespace test::letters;
        // The axis map is global and a test may rebuild it with more axes, so each test starts
        // again from X, Y and Z.
        GetAxisMap().Build({X, Y, Z}, kMillingMachine, GetAxisParameters());
        // A poll only queues events on this window. These two bindings bring them back to the
        // table when Drain runs, and without them no input signal would ever reach an action.
        window.Bind(HardKeyPressed, [this](HardKeyEvent& e) { table.OnHardKeyEvent(e); });
        window.Bind(HardKeyReleased, [this](HardKeyEvent& e) { table.OnHardKeyEvent(e); });
        table.SetMainFrame(&frame, &window);
        // Answers questions without a dialog, which would block the run, and records each one as
        // "caption|text". The lambda captures the fixture, so the former handler is kept and must
        // be put back before the fixture goes away.
        previousQuestion = SetQuestionHandler([this](std::string_view caption, std::string_view text) {
            questions.push_back(std::string(caption) + "|" + std::string(text));
            return answer;
        });
    }
    void TearDown() override
    {
        SetQuestionHandler(previousQuestion);
        // The active back end is a member of this fixture, so the global pointer must be cleared
        // before that member is destroyed.
        SetActiveBackEnd(nullptr);
        // Modules added by one test would otherwise still be in the global mapping when the next
        // one runs.
        GetIoMapping().ClearModules();
    }

    // Delivers the queued events by hand, as no event loop runs here. Tests can therefore act
    // between the queuing of an event and its handling.
    void Drain() { wxTheApp->ProcessPendingEvents(); }
    // One 40 ms poll and the events it queued.
    void Poll()
    {
        table.PollInputSignals();
        Drain();
    }
    void Key(int code, int modifiers, bool pressed) { table.DispatchEvent(code, modifiers, pressed); }
    // Swapping leaves the recorded list empty, so the next check sees only later calls.
    // frame.With, by contrast, filters the list and leaves it as it is.
    Strings TakeCalls()
    {
        Strings out;
        out.swap(frame.calls);
        return out;
    }

    FakeBackEnd backEnd;
    RecordingTarget frame;
    wxEvtHandler window;
    // Declared after the frame and window it is given pointers to, so it is destroyed before them.
    Hotkeys table;
    Strings questions;
    // What the question handler replies: true lets a new assignment take an input from its present
    // holder, false refuses.
    bool answer = true;
    QuestionHandler previousQuestion;
};

// The rows sit at the edges of the action blocks, where a range that is off by one would show.
// Jogs come in three blocks of 16: 0 to 15 normal, 16 to 31 slow, 32 to 47 fast, so "Jog 4+" is 6
// and its slow form 6 + 16 = 22.
TEST_F(HotkeysTest, TableBordersAndNames)
{
    ASSERT_EQ(table.GetActionCount(), 139);
    struct Row {
        int action;
        const char* name;
        bool motion, handwheel;
        int macro;
    };
    // A macro of -1 marks an action that runs no user macro. The macros lie in two separate
    // blocks: 98 to 107 give indexes 0 to 9, and 120 to 129 give 10 to 19.
    const Row rows[] = {
        {0, "Jog X+", true, false, -1},
        {15, "Jog X-Y-", true, false, -1},
        {16, "Jog X+ slow", true, false, -1},
        {47, "Jog X-Y- fast", true, false, -1},
        {48, "Feed hold", false, false, -1},
        {54, "Toggle Start", true, false, -1},
        {58, "Open MDI", false, false, -1},
        {68, "Home all", false, false, -1},
        {74, "Jog continous", false, false, -1},
        {79, "Handwheel door", false, true, -1},
        {84, "Handwheel start", true, true, -1},
        {88, "Handwheel panic", false, true, -1},
        {89, "Cycle jogspeed", false, false, -1},
        {96, "Start program", true, false, -1},
        {97, "Stop program", false, false, -1},
        {107, "User macro 10", false, false, 9},
        {112, "THC adjust-", false, false, -1},
        {115, "Offset to crosshair", true, false, -1},
        {117, "Decrement Spindle", false, false, -1},
        {118, "Handwheel origin", true, true, -1},
        {120, "User macro 11", false, false, 10},
        {129, "User macro 20", false, false, 19},
        {131, "Handwheel home", true, true, -1},
        {132, "Offset G53", false, false, -1},
        {138, "Offset G59", false, false, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action);
        // Macro names are left out here because they can come from the main frame's descriptions,
        // as the check on action 98 shows.
        if (r.macro < 0) {
            EXPECT_EQ(table.ActionName(r.action), r.name);
        }
        EXPECT_EQ(table.IsMotionAction(r.action), r.motion);
        EXPECT_EQ(table.IsHandwheelAction(r.action), r.handwheel);
        EXPECT_EQ(table.MacroIndex(r.action), r.macro);
    }
    frame.macroDescriptions[0] = "Probe Z";
    EXPECT_EQ(table.ActionName(98), "Probe Z");
    // Valid actions are 0 to 138. A number on either side gives an empty name, macro -1 and false,
    // so callers may ask without checking the range first.
    EXPECT_EQ(table.ActionName(139), "");
    EXPECT_EQ(table.ActionName(-1), "");
    EXPECT_EQ(table.MacroIndex(139), -1);
    EXPECT_FALSE(table.IsMotionAction(-1));
}

TEST_F(HotkeysTest, KeysMatchCodeAndModifiersAndJogTheListedAxes)
{
    using namespace test::letters;
    AxisParameters& p = GetAxisParameters();
    p.Axes[3].HandwheelAxis = false; // A stays off the list: "Jog 4" is B
    p.Axes[4].HandwheelAxis = true;
    // B is the fifth axis, index 4, and with A off the list it becomes the axis that "Jog 4"
    // moves. The expected JogStart calls below therefore begin with 4, not 3.
    GetAxisMap().Build({X, Y, Z, A, B}, kMillingMachine, p);

    ASSERT_TRUE(table.ReassignKey(kJog4Plus, HotkeyAssignment::MakeKey('A', 0, "A")));
    ASSERT_TRUE(table.ReassignKey(kJogXPlusYPlus, HotkeyAssignment::MakeKey('B', 0)));
    ASSERT_TRUE(table.ReassignKey(kJog4PlusSlow, HotkeyAssignment::MakeKey('C', 0)));
    ASSERT_TRUE(table.ReassignKey(kJogXPlusFast, HotkeyAssignment::MakeKey('D', 0)));

    // Only plain A is assigned. With Shift it is another input, so the dispatch returns false and
    // the key stays unhandled.
    EXPECT_FALSE(table.DispatchEvent('A', kShiftBit, true));
    EXPECT_TRUE(TakeCalls().empty());

    Key('A', 0, true);
    Key('A', 0, false);
    EXPECT_EQ(TakeCalls(), (Strings{"EndHandwheelMode", "JogStart 4 1 -1 -1 0", "EndHandwheelMode", "JogStop"}));
    Key('B', 0, true);
    // The numbers after JogStart are axis, plus direction, speed, second axis and its plus
    // direction. Here X and Y (0 and 1) both go plus, while the speed of -1 means that the action
    // fixes none. A single-axis jog ends in "-1 0".
    EXPECT_EQ(frame.With("JogStart"), Strings{"JogStart 0 1 -1 1 1"});
    TakeCalls();

    // The speed choice is read at the press.
    p.JogSlowRot = 3;
    p.JogSlowLin = 1;
    p.JogFastLin = 4;
    Key('C', 0, true);
    Key('D', 0, true);
    // The slow jog of B takes the rotary value 3 and not the linear 1, while the fast jog of X
    // takes the linear 4. The keys were assigned before these values were set, so a copy made at
    // assignment would fail here.
    EXPECT_EQ(frame.With("JogStart"), (Strings{"JogStart 4 1 3 -1 0", "JogStart 0 1 4 -1 0"}));
}

TEST_F(HotkeysTest, AKeyUpReleasesWhatItsKeyDownStarted)
{
    ASSERT_TRUE(table.ReassignKey(kJogXPlus, HotkeyAssignment::MakeKey('A', 0)));
    // Shift+A belongs to another action on purpose: a key-up looked up by code and modifiers would
    // find this one and leave the jog running.
    ASSERT_TRUE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeKey('A', kShiftBit)));
    Key('A', 0, true);
    // Shift went down while A was held: the key-up still stops the jog.
    EXPECT_TRUE(table.DispatchEvent('A', kShiftBit, false));
    EXPECT_EQ(frame.With("Jog"), (Strings{"JogStart 0 1 -1 -1 0", "JogStop"}));
}

TEST_F(HotkeysTest, AReleaseLostDuringASuspensionIsRunAfterTheResume)
{
    ASSERT_TRUE(table.ReassignKey(kJogXPlus, HotkeyAssignment::MakeKey('A', 0)));
    // The jog start asks a question under the modal guard; the key comes up meanwhile and the
    // key filter, seeing the table off, passes nothing.
    frame.onJogStart = [this] {
        // Runs inside the frame's JogStart, while the key press is still being dispatched, so the
        // table is switched off and on again in the middle of its own call.
        table.Enable(false);
        if (table.IsEnabled())
            Key('A', 0, false);
        table.Enable(true);
    };
    Key('A', 0, true);
    // The resume has only queued the release. Running it at once would stop the jog from within
    // its own start, so JogStop appears only after Drain.
    EXPECT_EQ(frame.With("Jog"), Strings{"JogStart 0 1 -1 -1 0"});
    Drain();
    EXPECT_EQ(frame.With("Jog"), (Strings{"JogStart 0 1 -1 -1 0", "JogStop"}));
    // Released once: a later key-up finds nothing held and does no harm.
    frame.onJogStart = nullptr;
    // A second suspension with nothing held must queue no further release, so the count of JogStop
    // stays at 1.
    table.Enable(false);
    table.Enable(true);
    Drain();
    EXPECT_EQ(frame.Count("JogStop"), 1);
}

TEST_F(HotkeysTest, InputSignalsRunOnTheirChanges)
{
    ASSERT_TRUE(table.ReassignKey(kStartProgram, HotkeyAssignment::MakeSignal(100)));
    ASSERT_TRUE(table.ReassignKey(kJogZMinus, HotkeyAssignment::MakeSignal(101)));
    Poll(); // arms both, inactive
    backEnd.inputs[100] = true;
    backEnd.inputs[101] = true;
    table.PollInputSignals();
    EXPECT_TRUE(frame.calls.empty()) << "the poll itself runs nothing";
    Drain();
    // The levels have not changed since the last poll, so this one queues nothing. A table that
    // acted on levels would start the program twice.
    Poll();
    backEnd.inputs[100] = false;
    backEnd.inputs[101] = false;
    Poll();
    // Start program acts on the press alone, and its release adds no call. The jog needs both
    // changes: active starts it, inactive stops it.
    EXPECT_EQ(frame.Count("OnStartButton"), 1);
    EXPECT_EQ(frame.With("Jog"), (Strings{"JogStart 2 0 -1 -1 0", "JogStop"}));
}

TEST_F(HotkeysTest, ASignalActiveWhenAssignedRunsNothingUntilItComesAgain)
{
    backEnd.inputs[100] = true;
    ASSERT_TRUE(table.ReassignKey(kStartProgram, HotkeyAssignment::MakeSignal(100)));
    // The first poll after an assignment takes the present level as its starting point, so an
    // input that is already active does not count as a press. The program must not start just
    // because a key was assigned.
    Poll();
    Poll();
    EXPECT_TRUE(frame.calls.empty());
    backEnd.inputs[100] = false;
    Poll();
    backEnd.inputs[100] = true;
    Poll();
    EXPECT_EQ(frame.With("On"), Strings{"OnStartButton"});
}

TEST_F(HotkeysTest, SignalsAcrossASuspension)
{
    ASSERT_TRUE(table.ReassignKey(kStartProgram, HotkeyAssignment::MakeSignal(100)));
    ASSERT_TRUE(table.ReassignKey(kJogXPlus, HotkeyAssignment::MakeSignal(101)));
    Poll();

    // A change while off: one press at the first poll after; a pulse inside it: nothing.
    table.Enable(false);
    // This input stays active until after the resume. Polls during the suspension run nothing, and
    // the first one afterwards still finds it changed and gives one press.
    backEnd.inputs[100] = true;
    Poll();
    // This one rises and falls while the table is off. Its level after the resume equals the one
    // before, so neither a start nor a stop is run.
    backEnd.inputs[101] = true;
    Poll();
    backEnd.inputs[101] = false;
    Poll();
    table.Enable(true);
    Poll();
    EXPECT_EQ(frame.With("On"), Strings{"OnStartButton"});
    EXPECT_EQ(frame.With("Jog"), Strings{});
    TakeCalls();

    // A press queued just before the suspension is dropped, its release still runs.
    backEnd.inputs[101] = true;
    // The press is queued while the table is on but delivered while it is off, so the jog does not
    // start. The release is still run after the resume: a spare JogStop does no harm, a missing
    // one could leave an axis moving.
    table.PollInputSignals();
    table.Enable(false);
    Drain();
    backEnd.inputs[101] = false;
    table.Enable(true);
    Poll();
    EXPECT_EQ(frame.With("Jog"), Strings{"JogStop"});
}

TEST_F(HotkeysTest, FunctionAndRemoteButtons)
{
    EXPECT_TRUE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeFunctionButton(2)));
    EXPECT_EQ(table.FindByFunctionButton(2), kToggleM8);
    EXPECT_TRUE(table.DispatchFunctionButton(2, true));
    EXPECT_EQ(frame.calls, Strings{"ToggleMFunction 8"});
    // A function button sends no release: a jog on it would never stop.
    EXPECT_FALSE(table.ReassignKey(kJogXPlus, HotkeyAssignment::MakeFunctionButton(1)));
    // The same action has just accepted button 2, so it is the number 4 that is refused.
    EXPECT_FALSE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeFunctionButton(4)));
    EXPECT_FALSE(table.DispatchFunctionButton(1, true));
    // A refused assignment leaves nothing behind, so button 1 still has no owner.
    EXPECT_EQ(table.FindByFunctionButton(1), -1);

    EXPECT_FALSE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeRemoteButton(0)));
    // 2048 and -1 lie just outside the signal numbers that can be assigned.
    EXPECT_FALSE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeSignal(2048)));
    EXPECT_FALSE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeSignal(-1)));
    EXPECT_FALSE(table.DispatchRemoteButton(0, true));

    TakeCalls();
    // A remote button reports its release as well, so unlike a function button it may carry a jog.
    ASSERT_TRUE(table.ReassignKey(kJogXPlus, HotkeyAssignment::MakeRemoteButton(101)));
    EXPECT_TRUE(table.DispatchRemoteButton(101, true));
    EXPECT_TRUE(table.DispatchRemoteButton(101, false));
    EXPECT_EQ(frame.With("Jog"), (Strings{"JogStart 0 1 -1 -1 0", "JogStop"}));
}

// A press queued before a modal dialog suspended the table runs nothing under it, whatever kind
// of input it comes from.
TEST_F(HotkeysTest, PressesOfEveryKindRunNothingWhileTheTableIsOff)
{
    const struct {
        const char* what;
        HotkeyAssignment input;
        std::function<bool(Hotkeys&)> press;
    } cases[] = {
        {"key", HotkeyAssignment::MakeKey('B', 0), [](Hotkeys& t) { return t.DispatchEvent('B', 0, true); }},
        {"USB button", HotkeyAssignment::MakeRemoteButton(101),
         [](Hotkeys& t) { return t.DispatchRemoteButton(101, true); }},
        {"function button", HotkeyAssignment::MakeFunctionButton(2),
         [](Hotkeys& t) { return t.DispatchFunctionButton(2, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(table.ReassignKey(kToggleM8, c.input));
        TakeCalls();
        table.Enable(false);
        // False tells the caller that the press was not taken.
        EXPECT_FALSE(c.press(table));
        EXPECT_EQ(TakeCalls(), Strings{});
        table.Enable(true);
        // The same press works after the resume, so it was the suspension that stopped it and not
        // a missing assignment. The single call also shows that the earlier press was not kept and
        // replayed.
        EXPECT_TRUE(c.press(table));
        EXPECT_EQ(TakeCalls(), Strings{"ToggleMFunction 8"});
        table.ClearAssignments(kToggleM8);
    }
}

TEST_F(HotkeysTest, MotionActionsEndHandwheelModeOnPressAndRelease)
{
    ASSERT_TRUE(table.ReassignKey(kJogXPlus, HotkeyAssignment::MakeKey('A', 0)));
    ASSERT_TRUE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeKey('B', 0)));
    Key('B', 0, true);
    Key('B', 0, false);
    // Toggling M8 is no motion action, so both its press and its release leave handwheel mode
    // alone.
    EXPECT_EQ(frame.Count("EndHandwheelMode"), 0);
    Key('A', 0, true);
    Key('A', 0, false);
    EXPECT_EQ(TakeCalls(), (Strings{"ToggleMFunction 8", "EndHandwheelMode", "JogStart 0 1 -1 -1 0",
                                    "EndHandwheelMode", "JogStop"}));
    // Without a panel "Handwheel door" opens the door through the main window.
    ASSERT_TRUE(table.ReassignKey(kHandwheelDoor, HotkeyAssignment::MakeKey('C', 0)));
    Key('C', 0, true);
    // The list holds nothing but UnlockDoor: this is a handwheel action but not a motion one, so
    // it does not end handwheel mode.
    EXPECT_EQ(frame.calls, Strings{"UnlockDoor"});
}

TEST_F(HotkeysTest, ReassigningAskesBeforeTakingAnInput)
{
    ASSERT_TRUE(table.ReassignKey(kJogXPlusYPlus, HotkeyAssignment::MakeKey(kF5Code, 0, "F5")));
    // Same code and modifiers under another name: the same input.
    answer = false;
    // A refusal returns false and changes neither action. The display name plays no part in
    // deciding whether two inputs are the same.
    EXPECT_FALSE(table.ReassignKey(kIncFeed, HotkeyAssignment::MakeKey(kF5Code, 0, "Function 5")));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Re-assign hotkeys|This hotkey is already being used by Jog X+Y+(12).\nDo you want to "
                            "clear the existing assignment and assign to this function?\nNew function(56): "
                            "Increment FeedOverride");
    EXPECT_TRUE(table.HasAssignment(kJogXPlusYPlus));
    EXPECT_FALSE(table.HasAssignment(kIncFeed));

    answer = true;
    // With consent the input moves: the former holder loses it and the new action gets it, so one
    // input does not end up running two actions.
    EXPECT_TRUE(table.ReassignKey(kIncFeed, HotkeyAssignment::MakeKey(kF5Code, 0)));
    EXPECT_FALSE(table.HasAssignment(kJogXPlusYPlus));
    ASSERT_NE(table.GetAssignmentList(kIncFeed), nullptr);
    EXPECT_EQ(table.GetAssignmentList(kIncFeed)->size(), 1u);

    // The holder itself: no question, no second entry.
    EXPECT_TRUE(table.ReassignKey(kIncFeed, HotkeyAssignment::MakeKey(kF5Code, 0)));
    // One question for the refusal and one for the consent; assigning an input to its own holder
    // added none.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(table.GetAssignmentList(kIncFeed)->size(), 1u);
    EXPECT_FALSE(table.ReassignKey(139, HotkeyAssignment::MakeKey('Q', 0)));
}

TEST_F(HotkeysTest, RemovingEntries)
{
    ASSERT_TRUE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeKey('A', 0)));
    ASSERT_TRUE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeSignal(7)));
    ASSERT_TRUE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeRemoteButton(9)));
    ASSERT_TRUE(table.ReassignKey(kIncFeed, HotkeyAssignment::MakeFunctionButton(1)));
    ASSERT_TRUE(table.ReassignKey(kIncFeed, HotkeyAssignment::MakeSignal(8)));

    // Takes the signals out of every action and keeps the order of the rest. For M8 the list key,
    // signal, remote becomes key, remote, which moves the remote button from index 2 to 1.
    table.RemoveKeyEverywhere(HotkeyKind::Signal);
    HotkeyAssignment entry;
    ASSERT_TRUE(table.GetAssignment(kToggleM8, 1, entry));
    EXPECT_EQ(entry.kind, HotkeyKind::RemoteButton);
    EXPECT_FALSE(table.GetAssignment(kToggleM8, 2, entry)) << "an entry at the list length";
    EXPECT_EQ(table.FindByFunctionButton(1), kIncFeed);

    ASSERT_TRUE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeKey('B', 0)));
    // The list is now A, remote 9, B. Removing index 0 moves the others down, so an index held
    // from before a removal points to another entry.
    EXPECT_TRUE(table.RemoveAssignment(kToggleM8, 0));
    ASSERT_TRUE(table.GetAssignment(kToggleM8, 0, entry));
    EXPECT_EQ(entry.button, 9);
    ASSERT_TRUE(table.GetAssignment(kToggleM8, 1, entry));
    EXPECT_EQ(entry.keyCode, 'B');
    EXPECT_FALSE(table.RemoveAssignment(kToggleM8, 2));
    EXPECT_FALSE(table.RemoveAssignment(-1, 0));

    table.ClearAll();
    EXPECT_FALSE(table.HasAssignment(kToggleM8));
    // An action without assignments gives a null pointer and not an empty list, so callers must
    // test the result before using it.
    EXPECT_EQ(table.GetAssignmentList(kToggleM8), nullptr);
}

TEST_F(HotkeysTest, AHandwheelModuleInputCreatesThePanelOnce)
{
    IoMapping& mapping = GetIoMapping();
    test::AddObject<NetWix2Module>(mapping, "02:00:01:01:00:00");
    test::AddObject<RaskModule>(mapping, "02:00:02:01:00:00", 0);
    mapping.NumberPins();
    ASSERT_TRUE(mapping.BuildHandwheelSignals()); // buttons as signals 60..
    ASSERT_TRUE(mapping.AssignInputPin(200, IoPin(IoPin::kModulePin, 23, 0, 0, 0), false, "other"));

    // Not on a handwheel action, not on a handwheel module, out of range: none.
    ASSERT_TRUE(table.ReassignKey(kToggleM8, HotkeyAssignment::MakeSignal(60)));
    // Signal 60 is a handwheel button on an ordinary action, and signal 200 is an ordinary input
    // on a handwheel action. The panel needs both conditions at once, so neither creates it.
    ASSERT_TRUE(table.ReassignKey(kHandwheelEnable, HotkeyAssignment::MakeSignal(200)));
    table.AddHandWheelFor(2048);
    EXPECT_EQ(table.GetHandWheel(), nullptr);

    // Both conditions hold here, and the assignment itself creates the panel with no further call.
    ASSERT_TRUE(table.ReassignKey(kHandwheelStart, HotkeyAssignment::MakeSignal(61)));
    HandWheel* wheel = table.GetHandWheel();
    ASSERT_NE(wheel, nullptr);
    ASSERT_TRUE(table.ReassignKey(kHandwheelEnable, HotkeyAssignment::MakeSignal(62)));
    // The same pointer shows that a second handwheel input uses the existing panel, so pointers to
    // it stay valid.
    EXPECT_EQ(table.GetHandWheel(), wheel);
    // Removing the assignment leaves the panel.
    table.ClearAll();
    EXPECT_EQ(table.GetHandWheel(), wheel);
}

} // namespace
} // namespace talvex
