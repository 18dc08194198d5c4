/*
 * Checks the state of a program run: a set of flag bits, the line it stopped at, and the mode and
 * enable pair reported to the run controls. Setters replace the main state, while the Mark calls
 * add to it only where the current state allows. Suspend lays a running state over the current one
 * and Resume uncovers it again. The fixture keeps one state object wired to a recorder, so each
 * check sees the result of all calls before it in that test.
 */
#include "interp/PrgExecState.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace talvex {
namespace {

class RecordingControls : public RunControls {
public:
    void UpdateOperatingMode(int mode, bool enable) override { calls.emplace_back(mode, enable); }
    // Needs at least one recorded call, since back() on an empty vector is undefined; in the
    // fixture the state's constructor has already made one.
    std::pair<int, bool> Last() const { return calls.back(); }
    std::vector<std::pair<int, bool>> calls;
};

class PrgExecStateTest : public ::testing::Test {
protected:
    // Must stay declared before state: members are built in order, and the constructor of state
    // already calls into the controls.
    RecordingControls controls;
    PrgExecState state{&controls};
};

TEST_F(PrgExecStateTest, StartsClearedWithTheStartControlOff)
{
    ASSERT_EQ(controls.calls.size(), 1u);
    EXPECT_EQ(controls.Last(), std::make_pair(1, false));
    EXPECT_EQ(state.GetFlags(), 0u);
    EXPECT_FALSE(state.IsActive());
    EXPECT_FALSE(state.IsRunning());
}

TEST_F(PrgExecStateTest, EachSetterSetsItsFlagsStopLineAndControls)
{
    struct Step {
        void (*apply)(PrgExecState&);
        std::uint32_t flags;
        int stopLine;
        std::pair<int, bool> mode;
        bool active, running;
    };
    const Step steps[] = {
        {[](PrgExecState& s) { s.SetReady(); }, 0x01, 0, {1, true}, true, false},
        {[](PrgExecState& s) { s.SetInterrupted(120); }, 0x04, 120, {4, true}, true, false},
        {[](PrgExecState& s) { s.SetReadyAtLine(); }, 0x01, 120, {1, true}, true, false},
        {[](PrgExecState& s) { s.SetDirectMovePending(); }, 0x42, 120, {2, true}, false, true},
        {[](PrgExecState& s) { s.SetRunning(); }, 0x02, 0, {2, true}, false, true},
        {[](PrgExecState& s) { s.SetCompleted(); }, 0x20, 0, {1, false}, false, false},
        {[](PrgExecState& s) { s.SetInterrupted(7); }, 0x04, 7, {4, true}, true, false},
        {[](PrgExecState& s) { s.Reset(); }, 0x00, 7, {1, false}, false, false},
        {[](PrgExecState& s) { s.SetReady(); }, 0x01, 0, {1, true}, true, false},
        {[](PrgExecState& s) { s.Clear(); }, 0x00, 0, {1, false}, false, false},
        {[](PrgExecState& s) { s.SetInterrupted(9); }, 0x04, 9, {4, true}, true, false},
        {[](PrgExecState& s) { s.Clear(); }, 0x00, 0, {1, false}, false, false},
    };
    for (const Step& step : steps) {
        const std::size_t before = controls.calls.size();
        step.apply(state);
        SCOPED_TRACE(step.flags);
        EXPECT_EQ(state.GetFlags(), step.flags);
        EXPECT_EQ(state.GetStopLine(), step.stopLine);
        // Each setter must notify the controls exactly once, and a missing call would leave Last()
        // showing the previous step.
        ASSERT_EQ(controls.calls.size(), before + 1);
        EXPECT_EQ(controls.Last(), step.mode);
        EXPECT_EQ(state.IsActive(), step.active);
        EXPECT_EQ(state.IsRunning(), step.running);
        EXPECT_FALSE(state.NeedsResumeWarning());
    }
}

TEST_F(PrgExecStateTest, MovingCountsOnlyAfterAnInterruption)
{
    state.SetReady();
    state.MarkMoved();
    EXPECT_EQ(state.GetFlags(), 0x01u);
    EXPECT_FALSE(state.NeedsResumeWarning());

    state.SetInterrupted(120);
    state.MarkMoved();
    // 0x04 for the interruption plus 0x08 for the move gives 0x0C; after SetReady the same call
    // left 0x01 untouched.
    EXPECT_EQ(state.GetFlags(), 0x0Cu);
    EXPECT_TRUE(state.NeedsResumeWarning());
    EXPECT_EQ(state.GetStopLine(), 120);
    EXPECT_EQ(controls.Last(), std::make_pair(4, true));
}

TEST_F(PrgExecStateTest, SelectingALineIsIgnoredWhileRunning)
{
    state.SetRunning();
    state.MarkLineChanged();
    EXPECT_EQ(state.GetFlags(), 0x02u);
    EXPECT_EQ(controls.Last(), std::make_pair(2, true));

    state.SetInterrupted(50);
    state.MarkMoved();
    state.MarkLineChanged();
    // 0x04 + 0x08 + 0x10 = 0x1C: the new line adds its bit and moves the controls from mode 4 to
    // 3, but keeps the stop line.
    EXPECT_EQ(state.GetFlags(), 0x1Cu); // the move is still warned about
    EXPECT_EQ(controls.Last(), std::make_pair(3, true));
    EXPECT_TRUE(state.NeedsResumeWarning());
    EXPECT_EQ(state.GetStopLine(), 50);

    state.SetReady();
    state.MarkLineChanged();
    // From ready, selecting a line swaps 0x01 for 0x04 and adds 0x10. The move bit 0x08 is gone
    // because SetReady replaced the earlier flags.
    EXPECT_EQ(state.GetFlags(), 0x14u);
}

TEST_F(PrgExecStateTest, SuspendAndResumeRestoreTheStateUnderneath)
{
    state.Resume(); // nothing suspended: nothing changes
    EXPECT_EQ(state.GetFlags(), 0u);

    state.SetInterrupted(120);
    state.Suspend();
    // 0x80 marks the suspension and 0x02 makes the state count as running; the interrupted 0x04 is
    // set aside for Resume.
    EXPECT_EQ(state.GetFlags(), 0x82u);
    EXPECT_TRUE(state.IsRunning());
    EXPECT_EQ(controls.Last(), std::make_pair(2, true));
    state.Resume();
    EXPECT_EQ(state.GetFlags(), 0x04u);
    EXPECT_EQ(state.GetStopLine(), 120);
    EXPECT_EQ(controls.Last(), std::make_pair(4, true));
    state.Resume();
    EXPECT_EQ(state.GetFlags(), 0x04u);

    // A second command on top of the first keeps what lay underneath.
    state.Suspend();
    // If this second call saved the flags again, it would save 0x82 and Resume would bring back
    // the suspended state instead of 0x04.
    state.Suspend();
    state.Resume();
    EXPECT_EQ(state.GetFlags(), 0x04u);
    // Moving counts only on an interrupted state, so this shows that the restored one behaves like
    // the original.
    state.MarkMoved();
    EXPECT_TRUE(state.NeedsResumeWarning());
}

TEST(PrgExecState, WorksWithoutControls)
{
    // The controls are optional: with a null pointer the flags still change and nothing is
    // notified.
    PrgExecState state(nullptr);
    state.SetInterrupted(3);
    state.MarkMoved();
    EXPECT_TRUE(state.NeedsResumeWarning());
}

} // namespace
} // namespace talvex
