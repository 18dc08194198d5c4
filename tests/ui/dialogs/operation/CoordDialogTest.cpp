/*
 * Runs the coordinate dialog modally and answers it with real keys and clicks, to pin down when
 * Enter may end it. Accepted text ends the dialog with OK and stays in the field unchanged, while
 * refused text brings up a message and leaves the dialog open. Messages catches those messages, so
 * no box blocks the script. A step must hand the focus to the value field before any key is sent.
 */
#include "ui/dialogs/operation/CoordDialog.h"

#include "core/MessageBoxHook.h"
#include "support/ModalScript.h"
#include "ui/widgets/myTextCtrl.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/checkbox.h>
#include <wx/uiaction.h>

namespace talvex {
namespace {

using test::Click;
using test::Do;
using test::PressKey;
using test::RunModal;
using test::WaitFor;

// Puts the keyboard into the dialog's value field.
test::ModalStep FocusValueField(CoordDialog& dialog)
{
    // The step reports whether the focus has arrived, so the script goes on to the keys only when
    // the field will receive them.
    return [&dialog] {
        wxUIActionSimulator().MouseMove(dialog.TextCtrl1->GetScreenRect().GetLeftTop() + wxPoint(3, 3));
        dialog.TextCtrl1->SetFocus();
        return wxWindow::FindFocus() == dialog.TextCtrl1;
    };
}

// The validator's messages, in place of message boxes.
class Messages {
public:
    Messages()
    {
        // The handler is shared by the whole process and holds a pointer to this object, so the
        // destructor has to put the former one back.
        previous = SetMessageBoxHandler(
            [this](std::string_view, std::string_view text) { texts.push_back(std::string(text)); });
    }
    ~Messages() { SetMessageBoxHandler(previous); }
    std::vector<std::string> texts;

private:
    MessageBoxHandler previous;
};

TEST(CoordDialog, IsBuiltEmptyWithItsTitleAndIds)
{
    CoordDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Enter Coordinate");
    EXPECT_EQ(dialog.TextCtrl1->GetValue(), "");
    EXPECT_EQ(dialog.TextCtrl1->GetId(), CoordDialog::TextId());
    EXPECT_EQ(dialog.TextCtrl1->GetName(), "ID_TEXTCTRL1");
    EXPECT_TRUE(dialog.TextCtrl1->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_EQ(dialog.CheckBox1->GetLabel(), "relative");
    EXPECT_GE(dialog.GetSize().x, 200);
    EXPECT_TRUE(dialog.HasFlag(wxSTAY_ON_TOP));
}

TEST(CoordDialog, EnterAnswersOkWithTheTextAsGiven)
{
    for (const char* given : {"1.00000", "-0.000", "12"}) {
        CoordDialog dialog(nullptr);
        dialog.TextCtrl1->ChangeValue(given);
        dialog.TextCtrl1->SelectAll();
        const int result = RunModal(dialog, {FocusValueField(dialog), Do([] { PressKey(WXK_RETURN); })});
        EXPECT_EQ(result, wxID_OK) << given;
        EXPECT_EQ(dialog.TextCtrl1->GetValue(), given);
        EXPECT_FALSE(dialog.CheckBox1->GetValue());
    }
}

TEST(CoordDialog, EnterOnTextThatIsNoNumberInRangeKeepsTheDialogOpen)
{
    Messages messages;
    CoordDialog dialog(nullptr);
    // Empty, not a number, too large, plain letters, and a value just below the lower limit of
    // -999999999.99.
    const std::vector<std::string> bad = {"", "nan", "1e12", "OVFL", "-1000000000"};
    std::vector<test::ModalStep> steps{FocusValueField(dialog)};
    for (std::size_t i = 0; i < bad.size(); ++i) {
        const std::string text = bad[i];
        steps.push_back(Do([&dialog, text] {
            dialog.TextCtrl1->ChangeValue(wxString::FromUTF8(text)); // pasted
            PressKey(WXK_RETURN);
        }));
        // One more message for each text: waiting for the count i + 1 keeps the next text from
        // being entered before this one has been refused.
        steps.push_back(WaitFor([&messages, i] { return messages.texts.size() == i + 1; }));
        steps.push_back(Do([&dialog, text] {
            EXPECT_TRUE(dialog.IsModal()) << text;
            EXPECT_EQ(dialog.TextCtrl1->GetValue(), wxString::FromUTF8(text)) << "the text stays to be corrected";
        }));
    }
    // Enter has not ended the dialog for any of the texts, so it is closed here.
    steps.push_back(Do([&dialog] { dialog.Close(); }));
    EXPECT_EQ(RunModal(dialog, steps), wxID_CANCEL);
    ASSERT_EQ(messages.texts.size(), bad.size());
    // rfind from position 0 finds only a match at the very start, so this checks how the message
    // begins.
    EXPECT_EQ(messages.texts[1].rfind("\"nan\" cannot be used here. Please enter a number from -999999999.99", 0), 0u)
        << messages.texts[1];
}

TEST(CoordDialog, CloseBoxCancelsAndRelativeStartsUncheckedEachTime)
{
    {
        CoordDialog first(nullptr);
        first.TextCtrl1->ChangeValue("5.000");
        const int result = RunModal(first, {Click(first.CheckBox1), WaitFor([&] { return first.CheckBox1->GetValue(); }),
                                            Do([&] { first.Close(); })});
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_TRUE(first.CheckBox1->GetValue());
    }
    // Built after the first dialog, with its ticked box, is gone, so the tick must not be carried
    // over.
    CoordDialog second(nullptr);
    EXPECT_FALSE(second.CheckBox1->GetValue());
}

} // namespace
} // namespace talvex
