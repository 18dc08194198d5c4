#include "ui/main/frame/FrameLifecycleSide.h"
#include "ui/main/frame/FrameMachineSide.h"

#include "machine/BackEnd.h"
#include "motion/Simulation.h"
#include "support/FakeBackEnd.h"
#include "support/ModalAnswerer.h"
#include "ui/main/frame/FrameFixture.h"

#include <wx/app.h>
#include <wx/weakref.h>

namespace talvex {
namespace {

using test::FakeBackEnd;
using test::ModalAnswerer;
using test::PumpEvents;

// Runs from the moment the shutdown macro is handed on until something stops it.
class MacroBackEnd : public FakeBackEnd {
public:
    void ExecuteMdi(const std::string& text) override
    {
        FakeBackEnd::ExecuteMdi(text);
        SetRunState(kRunExecuting);
    }
};

class FrameLifecycleSideTest : public test::FrameFixture {};

TEST_F(FrameLifecycleSideTest, CloseWaitsForTheShutdownMacroWithEventsFlowing)
{
    Talvex2Frame& frame = Build();
    Show();
    MacroBackEnd backEnd;
    SetActiveBackEnd(&backEnd);
    const int& closeState = frame.MachineSide().state.CloseState;
    // FrameDestroyed() says so from the first frame on that went in this process.
    const wxWeakRef<Talvex2Frame> alive(&frame);

    // While the machine runs the close is refused with the machine's message.
    ModalAnswerer answerer;
    answerer.Answer(wxID_OK);
    backEnd.SetRunState(kRunExecuting);
    EXPECT_FALSE(frame.Close(false));
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Machine running");
    EXPECT_EQ(closeState, 0);
    EXPECT_FALSE(frame.IsBeingDeleted());

    // Idle now: the macro runs until an event handled during the wait stops it; a second close
    // on the way is refused.
    backEnd.SetRunState(0);
    bool secondAllowed = true;
    int closeStateSeen = -1;
    frame.CallAfter([&] {
        closeStateSeen = closeState;
        secondAllowed = frame.Close(false);
        backEnd.SetRunState(0);
    });
    const ScopedLogSink sink = CaptureLog();
    EXPECT_TRUE(frame.Close(false));
    frame_ = nullptr; // the toolkit destroys it
    EXPECT_EQ(closeStateSeen, 2);
    EXPECT_FALSE(secondAllowed);
    EXPECT_EQ(answerer.Seen().size(), 1u);
    EXPECT_NE(backEnd.Text().find("ExecuteMdi \"CALL \"Shutdown.txt\"\"\n"), std::string::npos)
        << backEnd.Text();
    EXPECT_GE(LogLines("OnClose() waiting"), 1);
    EXPECT_EQ(LogLines("OnClose() after Wait"), 1);

    EXPECT_TRUE(test::PumpUntil([&] { return !alive; }));
    EXPECT_TRUE(FrameDestroyed());
    EXPECT_EQ(ActiveBackEnd(), nullptr);
}

TEST_F(FrameLifecycleSideTest, LosingActivationEndsAJogButNotAHandwheelJog)
{
    Talvex2Frame& frame = Build();
    FakeBackEnd backEnd;
    SetActiveBackEnd(&backEnd);
    int& action = frame.MachineSide().state.ActionState;
    frame.JogSide();
    auto activate = [&frame](bool active) {
        wxActivateEvent event(wxEVT_ACTIVATE, active);
        event.SetEventObject(&frame);
        frame.ProcessWindowEvent(event);
    };

    action = kActionJog;
    activate(true);
    EXPECT_EQ(action, kActionJog);
    activate(false);
    EXPECT_EQ(action, kActionNone);
    EXPECT_EQ(backEnd.Text(), "StopJog\n");

    action = kActionHandwheel;
    activate(false);
    EXPECT_EQ(action, kActionHandwheel);
    EXPECT_EQ(backEnd.Text(), "StopJog\n");
    action = kActionNone;
    SetActiveBackEnd(frame.simulation.get());
}

} // namespace
} // namespace talvex
