/*
 * Shows a real frame and checks that a button event queued on it reaches its bound handler exactly
 * once when events are pumped.
 */
#include "support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>

using talvex::test::PumpEvents;
using talvex::test::RunInWindow;

TEST(Window, OpensOnTheVirtualDisplayAndDeliversEvents)
{
    RunInWindow([](wxFrame& frame) {
        EXPECT_TRUE(frame.IsShownOnScreen());
        EXPECT_GT(frame.GetClientSize().GetWidth(), 0);

        auto* button = new wxButton(&frame, wxID_OK, "OK");
        int clicks = 0;
        button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; });
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(button);
        // QueueEvent takes ownership, hence the heap clone; the handler runs only during the
        // pumping below, so clicks is still 0 here.
        button->GetEventHandler()->QueueEvent(click.Clone());
        PumpEvents(30);
        EXPECT_EQ(clicks, 1);
    });
}
