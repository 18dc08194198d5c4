/*
 * Checks what a run started from within a program takes from shared state and puts back there: the
 * warnings chosen from state flags, the feed, the safe height and the form's choice. The feed
 * lives in the F register of the active view, while the safe height and the rapid flag live in the
 * axis parameters. A form reads these when it is built, Select and SetRapidChecked change its
 * state, and Accept stores the entered texts and returns the choice as a number. The tests
 * therefore set the shared values before they construct a form.
 */
#include "interp/RunFrom.h"

#include "core/Directories.h"
#include "interp/PrgExecState.h"
#include "machine/MachineStateFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace talvex {
namespace {

class RunFromTest : public test::MachineStateFixture {
protected:
    // A reference, not a copy: what a test writes here is what the form reads, and what the form
    // stores shows up here.
    AxisParameters& axes_ = GetAxisParameters();
};

TEST(RunFromWarnings, FollowTheMovedAndLineChangedFlags)
{
    struct Case {
        std::uint32_t flags;
        bool cautionPicture, caution, cursorPicture, cursorWarning;
    };
    // kMoved alone decides both caution values. kLineChanged decides the cursor warning, but its
    // picture gives way when kMoved is set too, so the third row has cursorWarning true and
    // cursorPicture false.
    const Case cases[] = {
        {PrgExecState::kMoved, true, true, false, false},
        {PrgExecState::kLineChanged, false, false, true, true},
        {PrgExecState::kMoved | PrgExecState::kLineChanged, true, true, false, true},
        {PrgExecState::kInterrupted | PrgExecState::kMoved, true, true, false, false},
        {0, false, false, false, false},
    };
    for (const Case& c : cases) {
        const RunFromWarnings w = RunFromWarningsFor(c.flags);
        EXPECT_EQ(w.cautionPicture, c.cautionPicture) << c.flags;
        EXPECT_EQ(w.caution, c.caution) << c.flags;
        EXPECT_EQ(w.cursorPicture, c.cursorPicture) << c.flags;
        EXPECT_EQ(w.cursorWarning, c.cursorWarning) << c.flags;
    }
}

TEST_F(RunFromTest, FeedIsTheActiveViewsFRegisterOrTheDefaultFeed)
{
    GetMachineSettings().DefaultFeed = 1200;
    // Zero and negative values both count as no feed and fall back to the default.
    for (double f : {0.0, -5.0}) {
        ActiveState().SetVarByLetter('F', f);
        EXPECT_EQ(GetRunFromFeed(), 1200.0) << f;
    }
    ActiveState().SetVarByLetter('F', 350);
    EXPECT_EQ(GetRunFromFeed(), 350.0);
    // The active view, not whichever view happens to be named "Real".
    SetActiveState(SimState());
    SimState().SetVarByLetter('F', 90);
    EXPECT_EQ(GetRunFromFeed(), 90.0);

    axes_.SafeZLevel = 12.5;
    EXPECT_EQ(GetRunFromSafeZ(), 12.5);
    axes_.PathFeedMax = 100; // per second
    // The parameter is per second and the form's limit per minute: 100 * 60 = 6000.
    EXPECT_EQ(RunFromForm::FeedMax(), 6000.0);
}

TEST_F(RunFromTest, StartImmediatelyStoresAndClearsTheRapidBoxRetractRestoresIt)
{
    axes_.RunFromRapid = false;
    RunFromForm form;
    EXPECT_EQ(form.GetChoice(), RunFromForm::kRetractMovePlunge);
    EXPECT_FALSE(form.IsRapidChecked());
    EXPECT_TRUE(form.IsRapidEnabled());

    form.SetRapidChecked(true);
    EXPECT_FALSE(axes_.RunFromRapid); // a click alone stores nothing
    form.Select(RunFromForm::kStartImmediately);
    EXPECT_TRUE(axes_.RunFromRapid);
    EXPECT_FALSE(form.IsRapidChecked());
    EXPECT_FALSE(form.IsRapidEnabled());
    form.SetRapidChecked(true); // a disabled box cannot be ticked
    EXPECT_FALSE(form.IsRapidChecked());

    // Cursor back leaves the box as it finds it: still disabled here after start immediately, yet
    // open to a tick in the accept test, which comes from retract.
    form.Select(RunFromForm::kCursorBack);
    EXPECT_FALSE(form.IsRapidEnabled());
    form.Select(RunFromForm::kRetractMovePlunge);
    EXPECT_TRUE(form.IsRapidChecked());
    EXPECT_TRUE(form.IsRapidEnabled());
}

TEST_F(RunFromTest, AcceptStoresTheSettingsAndAnswersTheChoice)
{
    struct Case {
        RunFromForm::Choice choice;
        bool rapidTicked;
        int result;
        bool storedRapid;
    };
    const Case cases[] = {
        {RunFromForm::kRetractMovePlunge, true, 2, true},
        {RunFromForm::kRetractMovePlunge, false, 2, false},
        // Start immediately has no rapid leg: the stored choice becomes false.
        {RunFromForm::kStartImmediately, true, 1, false},
        // Cursor back starts nothing but still stores what was entered.
        {RunFromForm::kCursorBack, true, 3, true},
    };
    for (const Case& c : cases) {
        // The rows share these values, so each pass resets them; otherwise the 25.5 and 750 of the
        // row before would satisfy the checks.
        axes_.SafeZLevel = 1;
        axes_.RunFromRapid = false;
        ActiveState().SetVarByLetter('F', 100);
        RunFromForm form;
        form.Select(c.choice);
        form.SetRapidChecked(c.rapidTicked);
        EXPECT_EQ(form.Accept("25.5", "750"), c.result) << c.choice;
        EXPECT_EQ(axes_.SafeZLevel, 25.5);
        EXPECT_EQ(axes_.RunFromRapid, c.storedRapid) << c.choice;
        EXPECT_EQ(ActiveState().GetVarByLetter('F'), 750.0);
        EXPECT_NE(OnDisk().find("SafeZLevel=25.5\r\n"), std::string::npos) << OnDisk();
    }
}

TEST_F(RunFromTest, TextsThatAreNoNumbersReadAsZero)
{
    axes_.SafeZLevel = 7;
    ActiveState().SetVarByLetter('F', 100);
    RunFromForm form;
    // Unreadable texts do not stop Accept: it still returns 2 and stores zeros. With F at 0,
    // GetRunFromFeed then gives the default feed.
    EXPECT_EQ(form.Accept("abc", ""), 2);
    EXPECT_EQ(axes_.SafeZLevel, 0.0);
    EXPECT_EQ(ActiveState().GetVarByLetter('F'), 0.0);
}

// Retract, move and plunge is the "PrgResume" macro's work: without its file start immediately
// is the choice, retract cannot be chosen, and opening the form stores nothing.
TEST_F(RunFromTest, WithoutTheResumeMacroRetractCannotBeChosen)
{
    EXPECT_FALSE(RunFromForm::ResumeMacroFound());
    dir_.Write(std::filesystem::path("config") / "macros" / "prgresume.TXT", "%\nM99\n");
    EXPECT_TRUE(RunFromForm::ResumeMacroFound()); // under any case of its name
    EXPECT_NE(ResumeMacroMissingText().find(GetMacroDir()), std::string::npos) << ResumeMacroMissingText();

    axes_.RunFromRapid = true;
    RunFromForm form(false);
    EXPECT_FALSE(form.IsApproachAvailable());
    EXPECT_EQ(form.GetChoice(), RunFromForm::kStartImmediately);
    EXPECT_FALSE(form.IsRapidChecked());
    EXPECT_FALSE(form.IsRapidEnabled());
    // The box shows no tick although the stored flag is true, because the constructor falls back
    // to start immediately without the storing that Select does.
    EXPECT_TRUE(axes_.RunFromRapid);
    // A refused selection keeps the choice made before it.
    form.Select(RunFromForm::kRetractMovePlunge);
    EXPECT_EQ(form.GetChoice(), RunFromForm::kStartImmediately);
    EXPECT_FALSE(form.IsRapidEnabled());
    form.Select(RunFromForm::kCursorBack);
    EXPECT_EQ(form.Accept("1", "100"), RunFromForm::kResultCursorBack);
    EXPECT_TRUE(RunFromForm(true).IsApproachAvailable());
}

} // namespace
} // namespace talvex
