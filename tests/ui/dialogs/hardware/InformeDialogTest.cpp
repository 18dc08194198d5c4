/*
 * Opens the connection notice beside a working main window and checks that pressing its button
 * only sets a flag, while the window stays until its owner destroys it. Clicks go straight to the
 * button's handler, and events are pumped before the state is read.
 */
#include "ui/dialogs/hardware/InformeDialog.h"

#include "support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>

namespace talvex {
namespace {

using test::PumpEvents;
using test::RunInWindow;

void PressButton(wxButton& button)
{
    wxCommandEvent click(wxEVT_BUTTON, button.GetId());
    click.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(click);
}

TEST(InformeDialog, ModelessNoticeThatOnlyRecordsCancel)
{
    RunInWindow([](wxFrame& frame) {
        // Created on the heap and never deleted directly, as wxWidgets frees a top-level window
        // itself after Destroy.
        auto* notice = new InformeDialog(&frame, -1);
        EXPECT_FALSE(notice->cancelled);
        notice->Show(true);
        PumpEvents(100);

        EXPECT_EQ(notice->GetTitle(), "Connection Problem");
        EXPECT_EQ(notice->GetHeading()->GetLabel(), "Attention!");
        EXPECT_EQ(notice->GetMessage()->GetLabel(),
                  "The system has detected a problem with the communication\nto the machine hardware. The "
                  "software continues trying to \nre-establish the connection. This warning will dissapear "
                  "\nautomatically as soon as the problem is gone. Press the \ncancel button below, only if you "
                  "want to abort.");
        EXPECT_TRUE(notice->HasFlag(wxSTAY_ON_TOP));
        EXPECT_FALSE(notice->HasFlag(wxCLOSE_BOX));
        EXPECT_FALSE(notice->IsModal());
        EXPECT_TRUE(frame.IsEnabled()) << "the main window keeps working";

        PressButton(*notice->GetCancelButton());
        PumpEvents(50);
        EXPECT_TRUE(notice->cancelled);
        EXPECT_TRUE(notice->IsShown()) << "the poll closes it, not the button";
        // A second press must change nothing.
        PressButton(*notice->GetCancelButton());
        PumpEvents(50);
        EXPECT_TRUE(notice->cancelled);
        EXPECT_TRUE(notice->IsShown());

        // A close request from the window manager is refused.
        EXPECT_FALSE(notice->Close());
        PumpEvents(50);
        EXPECT_TRUE(notice->IsShown());

        // Destroy does not ask the window, so it works where Close was refused; the pumping
        // afterwards lets the deferred deletion happen.
        notice->Destroy();
        PumpEvents(50);
    });
}

} // namespace
} // namespace talvex
