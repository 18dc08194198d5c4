/*
 * Drives the operator prompt with real focus and key events and checks how Enter moves through its
 * value fields, when it ends the dialog and what reaches the caller's variables. AddValue ties a
 * row to a double owned by the test, and RunModal plays a list of steps against the open dialog.
 * Waiting steps stand between acting ones, because a key goes to whichever window has the focus
 * and typed text arrives through the event loop. The doubles must live as long as the dialog uses
 * them, since results are written through their addresses.
 */
#include "ui/dialogs/common/AskMsgDialog.h"

#include "core/MessageBoxHook.h"
#include "support/ModalScript.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/myTextCtrl.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace talvex {
namespace {

using test::Do;
using test::ModalStep;
using test::Press;
using test::PressKey;
using test::RunModal;
using test::TypeKeys;
using test::WaitFor;

// Adds a value row as the operator prompts do: label, right-aligned field with Enter reported,
// a number validator, and Enter navigation.
myTextCtrl* AddValue(AskMsgDialog& dialog, int index, bool isLast, double* target, double minimum = -1000,
                     double maximum = 1000)
{
    wxPanel* panel = dialog.GetPanel();
    auto* field =
        new myTextCtrl(panel, dialog.FieldId(index), wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL1");
    // The target supplies the number shown first and receives the result once the dialog is
    // accepted.
    SetFloatValidator(field, minimum, maximum, target);
    dialog.GetValueGrid()->Add(new wxStaticText(panel, wxID_ANY, wxString::Format("value %d", index)));
    dialog.GetValueGrid()->Add(field);
    // Enter in the row passed with isLast ends the dialog, in the others it moves on to the next
    // index. Rows are therefore added in index order with isLast on the final one.
    dialog.BindEnterNavigation(index, isLast);
    // Sizes the window again for the row just added, so that the new field lies inside it.
    dialog.Fit();
    return field;
}

// Puts the pointer 3 pixels inside the field's top left corner and asks for the focus. The step
// counts as done at once, without a look at whether the focus arrived, so WaitForFocus has to
// follow before keys are sent.
ModalStep Focus(wxWindow* field)
{
    return [field] {
        wxUIActionSimulator().MouseMove(field->GetScreenRect().GetLeftTop() + wxPoint(3, 3));
        field->SetFocus();
        return true;
    };
}

// Holds back the following steps until the field has the focus. It never sets the focus itself, so
// after an Enter it proves that the dialog moved it.
ModalStep WaitForFocus(wxWindow* field)
{
    return [field] { return wxWindow::FindFocus() == field; };
}

// The values start as 1, 2 and 3. The first is overtyped with 4, the second is passed with Enter
// alone, and the third gets -9.5, whose Enter ends the dialog with 4, 2 and -9.5 in the array.
TEST(AskMsgDialog, EnterWalksThroughTheFieldsAndTheLastAnswersOk)
{
    AskMsgDialog dialog(nullptr);
    double values[3] = {1, 2, 3};
    myTextCtrl* fields[3];
    for (int i = 0; i < 3; ++i)
        fields[i] = AddValue(dialog, i, i == 2, &values[i]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fields[i]->GetId(), dialog.FieldId(i));

    const int result = RunModal(dialog, {
                                            Focus(fields[0]),
                                            WaitForFocus(fields[0]),
                                            Do([&] {
                                                // Selecting first makes the typed 4 replace the 1
                                                // instead of joining it.
                                                fields[0]->SelectAll();
                                                TypeKeys("4");
                                            }),
                                            WaitFor([&] { return fields[0]->GetValue() == "4"; }),
                                            Do([] { PressKey(WXK_RETURN); }),
                                            WaitForFocus(fields[1]),
                                            Do([] { PressKey(WXK_RETURN); }),
                                            WaitForFocus(fields[2]),
                                            Do([&] {
                                                fields[2]->SelectAll();
                                                TypeKeys("-9.5");
                                            }),
                                            WaitFor([&] { return fields[2]->GetValue() == "-9.5"; }),
                                            Do([] { PressKey(WXK_RETURN); }),
                                        });
    // 5100 is the number behind wxID_OK, so this pins the value itself and not just the name.
    EXPECT_EQ(result, 5100);
    EXPECT_EQ(values[0], 4);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], -9.5);
}

TEST(AskMsgDialog, EnterInTheOnlyFieldAnswersAtOnce)
{
    AskMsgDialog dialog(nullptr);
    double value = 2.5;
    myTextCtrl* field = AddValue(dialog, 0, true, &value);
    const int result = RunModal(dialog, {
                                            Focus(field),
                                            WaitForFocus(field),
                                            WaitFor([&] { return field->GetValue() == "2.5"; }),
                                            Do([] { PressKey(WXK_RETURN); }),
                                        });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(value, 2.5);
}

// With a range of 5 to 100, Enter on 1 must bring one message and leave the dialog running. The 5
// typed next must replace the refused text, as joining it would give 15. Enter then succeeds on
// the lower limit itself.
TEST(AskMsgDialog, EnterWithAValueOutsideTheRangeSaysSoAndKeepsTheDialog)
{
    std::vector<std::string> messages;
    // The former handler is kept because this one refers to a local vector and must not stay
    // installed after the test.
    const MessageBoxHandler previous =
        SetMessageBoxHandler([&](std::string_view, std::string_view text) { messages.emplace_back(text); });
    AskMsgDialog dialog(nullptr);
    double value = 10;
    myTextCtrl* field = AddValue(dialog, 0, true, &value, 5, 100);
    bool stillOpen = false;
    const int result = RunModal(dialog, {
                                            Focus(field),
                                            WaitForFocus(field),
                                            Do([&] {
                                                field->SelectAll();
                                                TypeKeys("1");
                                            }), // may stand: 1 begins 10..19
                                            WaitFor([&] { return field->GetValue() == "1"; }),
                                            Do([] { PressKey(WXK_RETURN); }),
                                            WaitFor([&] { return !messages.empty(); }),
                                            Do([&] { stillOpen = dialog.IsModal(); }),
                                            Do([] { PressKey('5'); }), // the text was selected for correction
                                            WaitFor([&] { return field->GetValue() == "5"; }),
                                            Do([] { PressKey(WXK_RETURN); }),
                                        });
    // Put back ahead of the checks, since a failing ASSERT_EQ leaves the function at once.
    SetMessageBoxHandler(previous);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "\"1\" cannot be used here. Please enter a number from 5.0 to 100.0.");
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(value, 5);
}

TEST(AskMsgDialog, WithoutFieldsOnlyTheButtonsAnswer)
{
    AskMsgDialog dialog(nullptr);
    bool stillOpen = false;
    const int result = RunModal(dialog, {
                                            Do([&] {
                                                wxCommandEvent foreign(wxEVT_TEXT_ENTER, wxID_HIGHEST + 77);
                                                // Called directly, because a dialog without rows has
                                                // no field that could send the event. An Enter from
                                                // a foreign id must not end the dialog.
                                                dialog.OnTextEnter(foreign);
                                            }),
                                            Do([&] { stillOpen = dialog.IsModal(); }),
                                            Press(dialog, wxID_CANCEL),
                                        });
    EXPECT_TRUE(stillOpen);
    // 5101 is the number behind wxID_CANCEL.
    EXPECT_EQ(result, 5101);
}

TEST(AskMsgDialog, IsBuiltWithItsPartsAndFreshFieldIds)
{
    AskMsgDialog first(nullptr);
    EXPECT_TRUE(first.GetTitle().empty());
    EXPECT_TRUE(first.GetPicture()->GetBitmap().IsOk());
    EXPECT_TRUE(first.GetHeading()->GetLabel().empty());
    EXPECT_EQ(first.GetHeading()->GetFont().GetPointSize(), 14);
    EXPECT_EQ(first.GetHeading()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_TRUE(first.GetMessageText()->GetLabel().empty());
    EXPECT_EQ(first.GetValueGrid()->GetCols(), 2);
    EXPECT_EQ(first.GetValueGrid()->GetItemCount(), 0u);
    EXPECT_EQ(first.GetPanel()->GetName(), "ID_PANEL1");
    EXPECT_NE(first.FindWindow(5100), nullptr);
    EXPECT_NE(first.FindWindow(5101), nullptr);
    EXPECT_TRUE(first.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(first.GetLastField(), 0);
    // Indexes outside the range, below zero or too high, give wxID_NONE instead of some other
    // field's id.
    EXPECT_EQ(first.FieldId(-1), wxID_NONE);
    EXPECT_EQ(first.FieldId(10), wxID_NONE);

    // Both dialogs exist at the same time, so ids are compared across them as well as inside the
    // first. A shared id could make a lookup or an Enter event hit the wrong field.
    AskMsgDialog second(nullptr);
    for (int i = 0; i < AskMsgDialog::kMaxFields; ++i) {
        for (int j = 0; j < AskMsgDialog::kMaxFields; ++j) {
            EXPECT_NE(first.FieldId(i), second.FieldId(j));
            if (i != j) {
                EXPECT_NE(first.FieldId(i), first.FieldId(j));
            }
        }
    }
}

} // namespace
} // namespace talvex
