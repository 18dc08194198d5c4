/*
 * Checks the way from an AskRequest into an AskMsgDialog and back. ShowAskRequest fills the
 * dialog, hands it to the callback in place of a plain modal call and puts the outcome into the
 * same request. Inside the callback the tests read what is shown and play their steps, and the id
 * they return decides between an answer and a cancellation.
 */
#include "ui/dialogs/common/AskPresenter.h"

#include "interp/AskRequest.h"
#include "support/ModalScript.h"
#include "ui/dialogs/common/AskMsgDialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex {
namespace {

using test::ModalStep;
using test::PressKey;
using test::RunModal;
using test::TypeKeys;

// X starts at 1.25 within -100 to 100, Count at 3 within 1 to 50. The last argument of the setters
// is the row, counted from 0 in the order of the AddValue calls.
AskRequest TwoNumberForm()
{
    AskRequest request(AskRequest::kForm, "Probe", "Where to start?");
    request.SetHeading("Start point");
    request.AddValue("X", false);
    request.AddValue("Count", true);
    request.SetValue(1.25, 0);
    request.SetValue(3, 1);
    request.SetMinimum(-100, 0);
    request.SetMaximum(100, 0);
    request.SetMinimum(1, 1);
    request.SetMaximum(50, 1);
    return request;
}

// Yields null if the id belongs to no text field, so the index must be that of a row in the
// request.
wxTextCtrl* Field(AskMsgDialog& dialog, int index)
{
    return wxDynamicCast(dialog.FindWindow(dialog.FieldId(index)), wxTextCtrl);
}

// Focuses a field, replaces its text by typing and presses Enter.
std::vector<ModalStep> Answer(AskMsgDialog& dialog, int index, const char* text)
{
    // A step returns true when it is done, and the two comparing steps hold the list until focus
    // and text have arrived. The dialog is held by reference and the text as a bare pointer, so
    // both must outlive the run.
    return {
        [&dialog, index] {
            Field(dialog, index)->SetFocus();
            return true;
        },
        [&dialog, index] { return wxWindow::FindFocus() == Field(dialog, index); },
        [&dialog, index, text] {
            Field(dialog, index)->SelectAll();
            TypeKeys(text);
            return true;
        },
        [&dialog, index, text] { return Field(dialog, index)->GetValue() == text; },
        [] {
            PressKey(WXK_RETURN);
            return true;
        },
    };
}

TEST(AskPresenter, FormOfTwoNumbersTakesTheTypedValues)
{
    AskRequest request = TwoNumberForm();
    wxString firstText, secondText, heading, title;
    const bool answered = ShowAskRequest(request, nullptr, [&](wxDialog& shown) {
        // A cast to a reference throws if the request was shown in another kind of dialog.
        auto& dialog = dynamic_cast<AskMsgDialog&>(shown);
        firstText = Field(dialog, 0)->GetValue();
        secondText = Field(dialog, 1)->GetValue();
        heading = dialog.GetHeading()->GetLabel();
        title = dialog.GetTitle();
        EXPECT_TRUE(Field(dialog, 0)->HasFlag(wxTE_PROCESS_ENTER));
        // Both rows go into one list: Enter in row 0 moves to row 1, and Enter there ends the
        // dialog.
        std::vector<ModalStep> steps = Answer(dialog, 0, "-7.5");
        for (ModalStep& step : Answer(dialog, 1, "12"))
            steps.push_back(std::move(step));
        return RunModal(dialog, std::move(steps));
    });
    EXPECT_EQ(firstText, "1.25");
    EXPECT_EQ(secondText, "3");
    EXPECT_EQ(heading, "Start point");
    EXPECT_EQ(title, "Probe");
    EXPECT_TRUE(answered);
    EXPECT_EQ(request.GetResult(), 1);
    EXPECT_EQ(request.GetValue(0), -7.5);
    EXPECT_EQ(request.GetValue(1), 12);
}

TEST(AskPresenter, CancelLeavesTheValuesAndIsNoAnswer)
{
    AskRequest request = TwoNumberForm();
    // A result of 1 is put in beforehand, so the 0 expected below must come from the cancelled
    // call.
    request.SetResult(1);
    const bool answered = ShowAskRequest(request, nullptr, [&](wxDialog& shown) {
        auto& dialog = dynamic_cast<AskMsgDialog&>(shown);
        // The 9 stands in the field when Cancel is pressed, yet the request has to keep its 1.25.
        return RunModal(dialog, {test::Do([&dialog] { Field(dialog, 0)->ChangeValue("9"); }),
                                 test::Press(dialog, wxID_CANCEL)});
    });
    EXPECT_FALSE(answered);
    EXPECT_EQ(request.GetResult(), 0);
    EXPECT_EQ(request.GetValue(0), 1.25);
    EXPECT_EQ(request.GetValue(1), 3);
}

} // namespace
} // namespace talvex
