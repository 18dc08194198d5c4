// The progress window keeps its owner disabled from Show until it is finished, Abort or not.
#include "ui/dialogs/common/ProgressDialog.h"

#include "support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>

namespace talvex::test {
namespace {

TEST(ProgressDialog, DisablesItsOwnerUntilFinishedAlsoAfterAbort)
{
    RunInWindow([](wxFrame& owner) {
        for (bool abort : {false, true}) {
            // A wxWidgets window is deleted with its parent at the latest, so there is no delete
            // here.
            auto* dialog = new ProgressDialog(&owner);
            dialog->SetRange(100);
            dialog->Show(true);
            EXPECT_FALSE(owner.IsEnabled()) << abort;
            EXPECT_TRUE(dialog->Update(10));
            if (abort) {
                // The click is sent to the button as an event, which needs neither the pointer nor
                // the focus.
                wxCommandEvent click(wxEVT_BUTTON, dialog->AbortButton()->GetId());
                click.SetEventObject(dialog->AbortButton());
                dialog->AbortButton()->GetEventHandler()->ProcessEvent(click);
                // After Abort, Update returns false to tell the running work to stop. The owner
                // stays disabled until Finish.
                EXPECT_FALSE(dialog->Update(20));
                EXPECT_FALSE(owner.IsEnabled());
            }
            dialog->Finish();
            EXPECT_TRUE(owner.IsEnabled()) << abort;
            // Lets pending events run before the next dialog is made on the same owner.
            PumpEvents(20);
        }
    });
}

} // namespace
} // namespace talvex::test
