/*
 * Checks the dialog that asks for a single line of text, from its fixed ids to its answers for
 * Enter, OK and the close box. A caller sets label and text through the public controls before the
 * run and reads the text from the same control afterwards, so the dialog object has to outlive
 * RunModal. Steps that type need FocusLineField ahead of them, because keys go to the focused
 * window.
 */
#include "ui/dialogs/common/SingleLine.h"

#include "support/ModalScript.h"
#include "ui/widgets/myTextCtrl.h"

#include <gtest/gtest.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace talvex {
namespace {

using test::Do;
using test::Press;
using test::PressKey;
using test::RunModal;
using test::TypeKeys;
using test::WaitFor;

// Puts the keyboard into the dialog's text field.
test::ModalStep FocusLineField(SingleLine& dialog)
{
    // Setting the focus and checking it are one step here. While the focus is elsewhere the result
    // is false, so the step is not yet done.
    return [&dialog] {
        wxUIActionSimulator().MouseMove(dialog.TextCtrl1->GetScreenRect().GetLeftTop() + wxPoint(3, 3));
        dialog.TextCtrl1->SetFocus();
        return wxWindow::FindFocus() == dialog.TextCtrl1;
    };
}

TEST(SingleLine, IsBuiltWithItsFixedIdsAndTexts)
{
    SingleLine dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Text input");
    EXPECT_EQ(dialog.StaticText1->GetLabel(), "Label");
    EXPECT_EQ(dialog.TextCtrl1->GetValue(), "");
    EXPECT_EQ(dialog.Panel1->GetId(), SingleLine::PanelId());
    EXPECT_EQ(dialog.TextCtrl1->GetId(), SingleLine::TextId());
    EXPECT_TRUE(dialog.TextCtrl1->HasFlag(wxTE_PROCESS_ENTER));
    // Two dialogs open together share this id, so an id alone does not tell their controls apart.
    SingleLine second(nullptr);
    EXPECT_EQ(second.StaticText1->GetId(), dialog.StaticText1->GetId()) << "allocated once";
}

TEST(SingleLine, EnterAnswersOkWithTheTypedText)
{
    SingleLine dialog(nullptr);
    dialog.StaticText1->SetLabel("Enter name for module");
    dialog.TextCtrl1->ChangeValue("old");
    const int result = RunModal(dialog, {FocusLineField(dialog), Do([&] {
                                             // Without the selection, the old text would remain as
                                             // part of the answer.
                                             dialog.TextCtrl1->SelectAll();
                                             TypeKeys("IO-7");
                                         }),
                                         WaitFor([&] { return dialog.TextCtrl1->GetValue() == "IO-7"; }),
                                         Do([] { PressKey(WXK_RETURN); })});
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.TextCtrl1->GetValue(), "IO-7");
}

// The field starts with a text, so the empty result must come from Clear. An empty line confirmed
// with OK is an answer and not a cancellation.
TEST(SingleLine, AnEmptyTextCanBeConfirmed)
{
    SingleLine dialog(nullptr);
    dialog.TextCtrl1->ChangeValue("old");
    const int result = RunModal(dialog, {Do([&] { dialog.TextCtrl1->Clear(); }), Press(dialog, wxID_OK)});
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.TextCtrl1->GetValue(), "");
}

TEST(SingleLine, TheCloseBoxCancels)
{
    SingleLine dialog(nullptr);
    const int result = RunModal(dialog, {Do([&] { dialog.Close(); })});
    EXPECT_EQ(result, wxID_CANCEL);
}

} // namespace
} // namespace talvex
