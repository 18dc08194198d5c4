/*
 * Exercises the pool of StateChange records, the lists that carry them and the commands they apply
 * to a MachineState. A record is taken from the pool, filled with a command, linked into a
 * StateChangeList and executed against a view or disposed, after which its storage can be handed
 * out again. The fixture starts the pool for each test and compares the free count with the pool
 * size at the end, so a record that was not handed back fails its test. Many cases skip the list
 * and pass a MachineCommand straight to ExecuteStateChange. Misuse that ends the process runs
 * under a separate death test fixture.
 */
#include "machine/StateChange.h"
#include "MachineStateFixture.h"
#include "machine/MachineCommand.h"

#include <gtest/gtest.h>
#include <vector>

namespace talvex {
namespace {

using test::Axes;

class StateChangeTest : public test::MachineStateFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the pool is started and torn down after the pool has
        // been counted, so both steps of this class run inside its lifetime.
        MachineStateFixture::SetUp();
        StateChange::Init();
    }
    void TearDown() override
    {
        // Every test hands all its records back.
        EXPECT_EQ(StateChange::CountFree(), StateChange::kPoolSize);
        MachineStateFixture::TearDown();
    }
    // Builds a command on the stack and lets NewCopy take a pool record for it. The caller has to
    // add the record to a list or dispose it, or the count in TearDown comes out short.
    static StateChange* Change(char code, int number, double value = 0, std::uint8_t flag = 0)
    {
        MachineCommand command(code, number);
        command.value = value;
        command.flag = flag;
        return StateChange::NewCopy(command);
    }
};

TEST_F(StateChangeTest, PoolHandsOutEveryRecordAndTakesThemBackLastDisposedFirst)
{
    std::vector<StateChange*> all;
    for (int i = 0; i < StateChange::kPoolSize; ++i)
        all.push_back(StateChange::GetNew());
    EXPECT_EQ(StateChange::CountFree(), 0);
    // Serials run on without a gap: with a pool of N records the last one drawn carries the first
    // serial plus N - 1.
    EXPECT_EQ(all.back()->Serial(), all.front()->Serial() + StateChange::kPoolSize - 1);
    // Disposing from front to back makes all.back() the last one returned, so a last-in, first-out
    // pool must hand out exactly that record next.
    for (StateChange* c : all)
        c->Dispose();
    EXPECT_EQ(StateChange::CountFree(), StateChange::kPoolSize);
    StateChange* again = StateChange::GetNew();
    EXPECT_EQ(again, all.back());
    EXPECT_TRUE(again->IsInUse());
    // The reused record comes back with its command code reset to 0.
    EXPECT_EQ(again->command.code, 0);
    again->Dispose();
    again->Dispose(); // a record not in use is left alone
    EXPECT_EQ(StateChange::CountFree(), StateChange::kPoolSize);
}

TEST_F(StateChangeTest, NewRecordsStartClean)
{
    StateChange* used = StateChange::NewWithArg('b', 1.0);
    // Number and target are set to non-zero values so that anything left over would show when the
    // storage is handed out again.
    used->command.number = 5;
    used->target = Axes({1, 2, 3});
    used->Dispose();
    StateChange* fresh = StateChange::NewWithArg('S', 1000);
    // Getting the same address back proves that the checks below look at reused storage and not at
    // a record that was never touched.
    EXPECT_EQ(fresh, used);
    EXPECT_EQ(fresh->command.code, 'S');
    EXPECT_EQ(fresh->command.value, 1000.0);
    EXPECT_EQ(fresh->command.number, 0);
    EXPECT_EQ(fresh->target, AxisVector{});
    fresh->Dispose();
}

TEST_F(StateChangeTest, TransferAppendsTheWholeChainAndEmptiesTheSource)
{
    StateChangeList target;
    StateChangeList source;
    log_.clear();
    // Transferring an empty source changes nothing and writes no log line, so the count of 1
    // further down belongs to the first real transfer.
    target.Transfer(source);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(LogCount("StateChange::Transfer"), 0);

    StateChange* a = Change('M', 3);
    StateChange* b = Change('M', 8);
    source.Add(a);
    source.Add(b);
    target.Transfer(source);
    EXPECT_EQ(target.First(), a);
    EXPECT_EQ(target.Last(), b);
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(LogCount("StateChange::Transfer"), 1);

    // The second transfer meets a target that already holds a and b. The chain must be linked
    // behind b: First stays a, Last becomes c, and the count is 3.
    StateChange* c = Change('M', 9);
    source.Add(c);
    target.Transfer(source);
    EXPECT_EQ(target.Count(), 3);
    EXPECT_EQ(target.First(), a);
    EXPECT_EQ(target.Last(), c);
    target.Transfer(target); // onto itself: nothing happens
    EXPECT_EQ(target.Count(), 3);

    StateChangeList moved(std::move(target));
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(moved.Count(), 3);
    // After the move the three records belong to this list alone. Clear gives them back to the
    // pool, which the count in TearDown relies on.
    moved.Clear();
    EXPECT_TRUE(moved.IsEmpty());
}

TEST_F(StateChangeTest, ExecuteAllRunsInOrderAndTellsWhenACoordinateChangeCame)
{
    MachineState view("Test");
    StateChangeList list;
    EXPECT_FALSE(list.ExecuteAll(view));

    // The order matters here: M3 sets the clockwise spindle bit and M5 clears it again. Run the
    // other way round, the bit would still be set at the end.
    list.Add(Change('M', 3));
    list.Add(Change('M', 5));
    list.Add(Change('M', 8));
    EXPECT_FALSE(list.ExecuteAll(view));
    EXPECT_FALSE(view.TestModalBit(kModalSpindleCw));
    EXPECT_TRUE(view.TestModalBit(kModalCoolantFlood));
    // Executing also empties the list, so the same list can take the next batch.
    EXPECT_TRUE(list.IsEmpty());

    StateChange* arc = Change('G', 2, 2);
    arc->target = Axes({4, 5, 6});
    list.Add(arc);
    StateChange* backlash = StateChange::NewWithArg('b', 0);
    // 0x103 has bits 0, 1 and 8 set, which is why the test for sign 8 below succeeds.
    backlash->command.number = 0x103;
    list.Add(backlash);
    EXPECT_TRUE(list.ExecuteAll(view));
    EXPECT_EQ(view.GetArcStart().y, 5.0);
    EXPECT_EQ(view.GetVarByLetter('G'), 2.0);
    EXPECT_EQ(view.GetBacklashSigns(), 0x103);
    EXPECT_TRUE(view.TestBacklashSign(8));
}

TEST_F(StateChangeTest, ModalCommandsChangeTheView)
{
    // Only the G54 step near the end reads this offset; it has to be stored before that command
    // loads it.
    GetAxisParameters().Offsets[0] = Axes({1, 2, 3});
    struct Row {
        char code;
        int number;
        double value;
        std::uint8_t flag;
        int bit;  // modal bit that must be set afterwards, -1 none
        char reg; // letter register that must hold `expect`, 0 none
        double expect;
    };
    // A number of -1 marks a plain letter value, as in the G row with value 40, which only ends up
    // in the register. The G17 row expects the register to read -1 instead of 17. The rows M50,
    // M51 and M53 need the flag at 1 to set their bit.
    const Row rows[] = {
        {'G', 20, 20, 1, kModalInch, 'G', 20},
        {'G', 91, 91, 1, kModalIncremental, 'G', 91},
        {'G', 62, 62, 1, kModalContinuous, 'G', 62},
        {'G', 95, 95, 1, kModalG95, 'G', 95},
        {'G', 97, 97, 1, kModalG97, 'G', 97},
        {'G', 68, 68, 1, kModalRotation, 'G', 68},
        {'G', 51, 51, 1, kModalScaling, 'G', 51},
        {'G', 17, 17, 0, -1, 'G', -1},
        {'G', -1, 40, 0, -1, 'G', 40},
        {'M', 3, 0, 0, kModalSpindleCw, 0, 0},
        {'M', 4, 0, 0, kModalSpindleCcw, 0, 0},
        {'M', 7, 0, 0, kModalCoolantMist, 0, 0},
        {'M', 14, 0, 0, kModalKnifeDown, 0, 0},
        {'M', 50, 0, 1, kModalNoFeedOverride, 0, 0},
        {'M', 51, 0, 1, kModalNoSpindleOverride, 0, 0},
        {'M', 53, 0, 1, kModalNoStop, 0, 0},
        {'T', 4, 4, 0, -1, 'T', 4},
        {'S', -1, 12000, 0, -1, 'S', 12000},
        {'F', -1, 800, 0, -1, 'F', 800},
        {'X', -1, 1.5, 0, -1, 'X', 1.5},
        {'P', -1, 9, 0, -1, 'P', 9},
    };
    for (const Row& row : rows) {
        // Each row gets its own view, so a bit or register left by an earlier row cannot make a
        // later one pass.
        MachineState view("Test");
        MachineCommand command(row.code, row.number);
        command.value = row.value;
        command.flag = row.flag;
        MachineState::ExecuteStateChange(view, command);
        const std::string what = std::string(1, row.code) + std::to_string(row.number);
        if (row.bit >= 0) {
            EXPECT_TRUE(view.TestModalBit(row.bit)) << what;
        }
        if (row.reg) {
            EXPECT_EQ(view.GetVarByLetter(row.reg), row.expect) << what;
        }
    }

    MachineState view("Test");
    // With a number the value goes to the variable of that word, here P3, whereas the P row of the
    // table, with number -1, wrote the letter register.
    MachineCommand word('P', 3);
    word.value = 2.5;
    MachineState::ExecuteStateChange(view, word);
    EXPECT_EQ(view.GetVarByWord('P', 3), 2.5);
    MachineCommand variable('#', 905);
    variable.value = 7;
    MachineState::ExecuteStateChange(view, variable);
    EXPECT_EQ(view.GetVar(905), 7.0);
    MachineCommand torch('m', 0); // no register: nothing is written
    torch.value = 3;
    MachineState::ExecuteStateChange(view, torch);
    EXPECT_EQ(view.GetVar(Parameters::VarIndexOfLetter('m')), 0.0);

    // Switches with the on byte clear: bit cleared.
    view.SetModalFlag(kModalNoStop, true);
    MachineState::ExecuteStateChange(view, MachineCommand('M', 53));
    EXPECT_FALSE(view.TestModalBit(kModalNoStop));
    // M4 must replace the clockwise bit left by M3, not join it. The final M5 has to bring the
    // whole set of modal bits to 0.
    MachineState::ExecuteStateChange(view, MachineCommand('M', 3));
    MachineState::ExecuteStateChange(view, MachineCommand('M', 9));
    MachineState::ExecuteStateChange(view, MachineCommand('M', 4));
    EXPECT_FALSE(view.TestModalBit(kModalSpindleCw));
    EXPECT_TRUE(view.TestModalBit(kModalSpindleCcw));
    MachineState::ExecuteStateChange(view, MachineCommand('M', 5));
    EXPECT_EQ(view.GetModalBits(), 0);

    // G54 selects the system and loads its stored offset.
    MachineCommand g54('G', 54);
    g54.value = 54;
    MachineState::ExecuteStateChange(view, g54);
    // G54 is system 1, while its offset sits at index 0 of the stored offsets.
    EXPECT_EQ(view.GetCurrTransNum(), 1);
    EXPECT_EQ(view.GetCurrTransformation().GetTotalOffset(), Axes({1, 2, 3}));
    EXPECT_EQ(view.GetVarByLetter('G'), 54.0);
}

TEST_F(StateChangeTest, G60IsRefusedNotReadPastTheOffsets)
{
    MachineState view("Test");
    // System 2 and register value 1 are put in first, so that a refusal can be recognised by both
    // staying as they were.
    view.SetCurrOffsetFromFile(2);
    view.SetVarByLetter('G', 1);
    MachineCommand g60('G', 60);
    g60.value = 60;
    MachineState::ExecuteStateChange(view, g60);
    EXPECT_EQ(view.GetCurrTransNum(), 2);
    EXPECT_EQ(view.GetVarByLetter('G'), 1.0);
    EXPECT_EQ(LogCount("G60 refused: no such coordinate system"), 1);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(StateChangeTest, ToolChangeReadsTheViewsOwnToolVariables)
{
    PutTool(5, 2, {0, 1, 0});
    MachineState view("Test");
    view.SetCurrOffsetFromFile(1);
    // The tool number is cut, not rounded: 5.9 selects tool 5. Variable 921 gives place 2 and 925
    // the length 30.5, while the command's own value of 77 has no effect.
    view.SetVar(920, 5.9);
    view.SetVar(921, 2);
    view.SetVar(925, 30.5);
    MachineCommand m6('M', 6);
    m6.value = 77; // not read
    MachineState::ExecuteStateChange(view, m6);
    EXPECT_EQ(view.GetCurrToolNumber(), 5);
    EXPECT_EQ(view.GetCurrToolP(), 2);
    EXPECT_EQ(view.GetCurrToolLength(), 30.5);
    EXPECT_EQ(view.GetToolOffset().y, 1.0);
    EXPECT_TRUE(view.IsToolOffsetEnabled());
}

TEST_F(StateChangeTest, SurfaceMappingInG53IsSwitchedOff)
{
    MachineState view("Test");
    // The bit is set beforehand and the command carries the on byte, so finding it cleared shows
    // that the request was turned down and not just ignored.
    view.SetModalFlag(kModalMapping, true);
    MachineCommand l49('L', 49);
    l49.flag = 1;
    MachineState::ExecuteStateChange(view, l49);
    EXPECT_FALSE(view.TestModalBit(kModalMapping));
    EXPECT_TRUE(view.IsTransformChanged());
    EXPECT_TRUE(reports_.empty());
}

TEST_F(StateChangeTest, G69SwitchesBetweenGlobalAndOwnLevels)
{
    MachineState view("Test");
    view.SetCurrOffsetFromFile(3);
    MachineCommand g69('G', 69);
    MachineState::ExecuteStateChange(view, g69); // on byte clear: the view's own levels
    EXPECT_FALSE(view.GetMdiFlag());
    // Addresses are compared, since two levels could hold equal values. Own levels count from 0,
    // so system 3 is index 2 there, while the global Level takes the 3 itself.
    EXPECT_EQ(&view.GetCurrTransformation(), &view.GetOwnLevel(2));
    g69.flag = 1;
    MachineState::ExecuteStateChange(view, g69);
    EXPECT_EQ(&view.GetCurrTransformation(), &GetAxisParameters().Level(3));
}

TEST_F(StateChangeTest, TheLockIsRecursiveAndKnowsItsHolder)
{
    EXPECT_FALSE(StateChangeLock::HeldByThisThread());
    {
        // Taking the lock twice on one thread would hang if it were not recursive. ExecuteAll must
        // also work while its caller already holds it.
        StateChangeLock outer;
        StateChangeLock inner;
        EXPECT_TRUE(StateChangeLock::HeldByThisThread());
        StateChangeList list;
        list.Add(Change('M', 7));
        MachineState view("Test");
        EXPECT_FALSE(list.ExecuteAll(view));
    }
    EXPECT_FALSE(StateChangeLock::HeldByThisThread());
}

// Does not use the pool fixture: each death statement runs in a child process, so the records
// taken there never reach the parent's pool. The threadsafe style starts the test program anew for
// each child instead of only forking it.
class StateChangeDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StateChangeDeathTest, MisuseAndExhaustionEndTheProcess)
{
    EXPECT_DEATH(
        {
            for (int i = 0; i <= StateChange::kPoolSize; ++i)
                StateChange::GetNew();
        },
        "GetNew: fatal assertion failed: firstNew != 0: StateChange heap exhausted");
    EXPECT_DEATH(
        {
            StateChangeList list;
            StateChange* c = StateChange::GetNew();
            list.Add(c);
            list.Add(c);
        },
        "StateChangeList add error");
    EXPECT_DEATH(
        {
            StateChangeList a;
            StateChangeList b;
            StateChange* c = StateChange::GetNew();
            a.Add(c);
            b.Add(c); // the tail of another list
        },
        "StateChangeList add error");
    EXPECT_DEATH(
        {
            StateChangeList list;
            StateChange* c = StateChange::GetNew();
            c->Dispose();
            list.Add(c);
        },
        "StateChangeList add error");
    EXPECT_DEATH(
        {
            StateChangeList list;
            list.Add(nullptr);
        },
        "StateChangeList add error");
    EXPECT_DEATH(
        {
            StateChangeList list;
            StateChange* c = StateChange::GetNew();
            list.Add(c);
            c->Dispose();
        },
        "StateChange disposed while in a list");
}

} // namespace
} // namespace talvex
