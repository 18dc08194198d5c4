/*
 * Checks the counted guard that keeps hotkeys and the USB handwheel off while dialogs are open.
 * Suspend and Resume, or a Scope that pairs them, change the count, and the devices are switched
 * just at the outermost level. A handwheel jog in progress is ended on the way in.
 */
#include "machine/BackEnd.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/ControlFakes.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace talvex {
namespace {

using test::FakeBackEnd;
using test::FakeInputDevices;
using test::Journal;
using test::LogLines;

struct GuardFixture : ::testing::Test {
    GuardFixture() { SetActiveBackEnd(&backEnd); }
    ~GuardFixture() override { SetActiveBackEnd(nullptr); }

    FakeBackEnd backEnd;
    Journal journal;
    FakeInputDevices devices{journal};
    MainWindowState state;
    ModalGuard guard{devices, state};
};

TEST_F(GuardFixture, NestedDialogsSuspendAndResumeOnceAtTheOutermostLevel)
{
    state.ActionState = kActionHandwheel;
    guard.Suspend();
    EXPECT_EQ(backEnd.Text(), "HandwheelJog 0 0 step=0.0 speed=0.0 mode=1\n");
    EXPECT_EQ(state.ActionState, kActionNone);
    EXPECT_EQ(journal.Text(), "hotkeys off\nusb handwheel off\nkey filter cleared\n");

    // An inner guard (a connection question inside a settings import) changes nothing.
    journal.lines.clear();
    // Set again by hand, so an inner level that ended the jog too would show up as a second
    // back-end call.
    state.ActionState = kActionHandwheel;
    {
        ModalGuard::Scope inner(guard);
        EXPECT_EQ(guard.Count(), 2);
    }
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(backEnd.Calls().size(), 1u) << "the handwheel jog is ended once";

    guard.Resume();
    EXPECT_EQ(guard.Count(), 0);
    EXPECT_EQ(journal.Text(), "key filter cleared\nhotkeys on\nusb handwheel on\n");
    // A jog ended by the guard is not restarted.
    EXPECT_EQ(backEnd.Calls().size(), 1u);
}

// A count of -1 would make the next Suspend reach 0 instead of 1, and the hotkeys would stay on
// under a dialog.
TEST_F(GuardFixture, ResumeWithoutSuspendIsLoggedAndDoesNotUnbalanceTheCount)
{
    LogLines log;
    guard.Resume();
    EXPECT_TRUE(log.Has("ResumeInputDevices without SuspendInputDevices ignored"));
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(guard.Count(), 0);

    // The next dialog still switches the hotkeys off.
    guard.Suspend();
    EXPECT_TRUE(journal.Has("hotkeys off"));
    EXPECT_EQ(guard.Count(), 1);
}

// Unwinding destroys the Scope, which resumes the devices. The action state is reset even with no
// back end to receive the jog command.
TEST_F(GuardFixture, ScopeResumesWhenTheDialogThrowsAndWorksWithoutBackEnd)
{
    SetActiveBackEnd(nullptr);
    state.ActionState = kActionHandwheel;
    try {
        ModalGuard::Scope modal(guard);
        throw std::runtime_error("dialog failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(guard.Count(), 0);
    EXPECT_EQ(state.ActionState, kActionNone);
    EXPECT_TRUE(journal.Has("hotkeys on"));
}

} // namespace
} // namespace talvex
