// "Simple Step Calculator" in a real window, played as its opener plays it: the "Resolution"
// text goes in, the dialog runs modally, and on "Save new value" the new text comes back.
#include "ui/dialogs/setup/StepCalcDlg.h"

#include "support/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace talvex {
namespace {

using test::Do;
using test::ModalStep;
using test::Press;
using test::RunModal;
using test::TypeKeys;
using test::WaitFor;

// The dialog's return code is kept beside the text, so a test can tell a saved "1600" from one
// left alone by a cancel.
struct StepCalcOutcome {
    int result;
    std::string resolution;
};

// What the opener's "Resolution" field holds after the dialog.
StepCalcOutcome RunStepCalc(const char* resolution, std::vector<ModalStep> (*script)(StepCalcDlg&))
{
    StepCalcDlg dialog(nullptr);
    dialog.SetResolution(resolution);
    // The opening step holds the script back until the window is on screen, because the steps
    // after it move the focus and send key strokes.
    std::vector<ModalStep> steps{WaitFor([&dialog] { return dialog.IsShownOnScreen(); })};
    // The script runs here, before the modal loop starts, so it merely builds the steps. Whatever
    // it wants to read from the live dialog must sit inside the steps' own lambdas.
    for (ModalStep& step : script(dialog))
        steps.push_back(std::move(step));
    const int result = RunModal(dialog, std::move(steps));
    // Like an opener, this takes the dialog's text on wxID_OK alone. After a cancel the argument
    // comes back, whatever the new field showed by then.
    return {result, result == wxID_OK ? std::string(dialog.GetNewResolution().utf8_str()) : resolution};
}

// The returned step can be called repeatedly: it answers false until the field has the focus, then
// types once and answers true. The typed flag lives in the closure, hence the mutable lambda.
// Field and text are kept as plain pointers and must outlive the step.
ModalStep TypeIntoField(wxTextCtrl* field, const char* text)
{
    return [field, text, typed = false]() mutable {
        if (!typed) {
            wxUIActionSimulator().MouseMove(field->GetScreenRect().GetLeftTop() + wxPoint(3, 3));
            field->SetFocus();
            // Key strokes go to the focused window, so nothing is typed until the focus has really
            // arrived.
            if (wxWindow::FindFocus() != field)
                return false;
            // With the old text selected, the typing replaces it: "100.0" becomes "99.2" and not a
            // mix of both.
            field->SelectAll();
            TypeKeys(text);
            typed = true;
        }
        return true;
    };
}

TEST(StepCalcDlg, IsBuiltWithItsDistancesAndTheOpenersText)
{
    StepCalcDlg dialog(nullptr);
    dialog.SetResolution("1600");
    EXPECT_EQ(dialog.GetTitle(), "Simple Step Calculator");
    EXPECT_EQ(dialog.currentField->GetValue(), "1600");
    EXPECT_EQ(dialog.newField->GetValue(), "1600");
    // Equal distances make a ratio of 1, which is why the new resolution starts out the same as
    // the current one.
    EXPECT_EQ(dialog.commandedField->GetValue(), "100.0");
    EXPECT_EQ(dialog.measuredField->GetValue(), "100.0");
    EXPECT_FALSE(dialog.currentField->IsEditable());
    EXPECT_FALSE(dialog.newField->IsEditable());
    EXPECT_TRUE(dialog.HasFlag(wxCLOSE_BOX));
}

TEST(StepCalcDlg, TheResolutionsShowTheirNineDecimalsWhole)
{
    StepCalcDlg dialog(nullptr);
    dialog.SetResolution("51200.123456789");
    for (wxTextCtrl* field : {dialog.currentField, dialog.newField}) {
        const int text = field->GetTextExtent(field->GetValue()).x;
        // The text's pixel width is turned into the control size it needs, borders included, and
        // the real width must reach that.
        EXPECT_GE(field->GetSize().x, field->GetSizeFromTextSize(text).x) << field->GetName();
    }
}

TEST(StepCalcDlg, SaveAtOnceHandsBackTheOpenersTextUnchanged)
{
    const StepCalcOutcome outcome =
        RunStepCalc("1600", [](StepCalcDlg& d) { return std::vector<ModalStep>{Press(d, wxID_OK)}; });
    EXPECT_EQ(outcome.result, wxID_OK);
    // No ".0" is added here, while an edit brings a reformatted number, as in the test of the
    // emptied distance.
    EXPECT_EQ(outcome.resolution, "1600");
}

TEST(StepCalcDlg, ATypedMeasuredDistanceCorrectsTheResolution)
{
    const StepCalcOutcome outcome = RunStepCalc("1600", [](StepCalcDlg& d) {
        // The new value is resolution * commanded / measured: 1600 * 100.0 / 99.2 =
        // 1612.903225806, with nine decimals.
        return std::vector<ModalStep>{
            TypeIntoField(d.measuredField, "99.2"),
            WaitFor([&d] { return d.newField->GetValue() == "1612.903225806"; }),
            Press(d, wxID_OK),
        };
    });
    EXPECT_EQ(outcome.result, wxID_OK);
    EXPECT_EQ(outcome.resolution, "1612.903225806");
}

TEST(StepCalcDlg, CancelAfterEditsLeavesTheResolution)
{
    const StepCalcOutcome outcome = RunStepCalc("1600", [](StepCalcDlg& d) {
        // Both distances change here: 1600 * 250 / 249.5 = 1603.206412826. Waiting for that value
        // proves that the edits took effect before the cancel.
        return std::vector<ModalStep>{
            Do([&d] { d.commandedField->SetValue("250"); }),
            Do([&d] { d.measuredField->SetValue("249.5"); }),
            WaitFor([&d] { return d.newField->GetValue() == "1603.206412826"; }),
            Press(d, wxID_CANCEL),
        };
    });
    EXPECT_EQ(outcome.result, wxID_CANCEL);
    EXPECT_EQ(outcome.resolution, "1600");
}

TEST(StepCalcDlg, AnEmptyMeasuredDistanceStillSaves)
{
    const StepCalcOutcome outcome = RunStepCalc("1600", [](StepCalcDlg& d) {
        return std::vector<ModalStep>{
            Do([&d] {
                d.measuredField->SetFocus();
                d.measuredField->Clear();
            }),
            Press(d, wxID_OK),
        };
    });
    EXPECT_EQ(outcome.result, wxID_OK);
    // With no measured distance to divide by, the current resolution comes back, written as a
    // number with one decimal.
    EXPECT_EQ(outcome.resolution, "1600.0");
}

} // namespace
} // namespace talvex
