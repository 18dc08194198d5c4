/*
 * Checks which answer the two modal editors give for their buttons and for other ways of closing,
 * and how a position and size passed in replace the computed ones. The dialogs live on the stack
 * and outlast RunModal, so their public controls are filled before the run and read after it.
 */
#include "ui/dialogs/common/GCodeEditor.h"
#include "ui/dialogs/common/TextEditor.h"

#include "support/ModalScript.h"
#include "ui/widgets/myTextCtrl.h"
#include "views/RichTextDisplay.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/panel.h>

namespace talvex {
namespace {

using test::Do;
using test::Press;
using test::RunModal;

TEST(GCodeEditor, SaveAnswersOkAlsoWithTheTextUnchanged)
{
    // The second argument switches the lexer of the text control: on here, off in the next test.
    GCodeEditor dialog(nullptr, true);
    EXPECT_EQ(dialog.GetTitle(), "GCode Editor");
    EXPECT_TRUE(dialog.Custom1->IsLexerOn());
    EXPECT_EQ(dialog.Custom1->GetName(), "ID_CUSTOM1");
    dialog.Custom1->SetTextForEdit("G0 X1 Y2\nM30\n");
    EXPECT_EQ(RunModal(dialog, {Press(dialog, wxID_OK)}), wxID_OK);
    EXPECT_EQ(dialog.Custom1->GetText(), "G0 X1 Y2\nM30\n");
}

TEST(GCodeEditor, CancelAndTheCloseBoxAnswerCancel)
{
    GCodeEditor plain(nullptr, false);
    EXPECT_FALSE(plain.Custom1->IsLexerOn());
    EXPECT_EQ(RunModal(plain, {Press(plain, wxID_CANCEL)}), wxID_CANCEL);
    GCodeEditor closed(nullptr, true);
    EXPECT_EQ(RunModal(closed, {Do([&] { closed.Close(); })}), wxID_CANCEL);
}

TEST(GCodeEditor, GivenGeometryReplacesTheFittedAndCentredOne)
{
    GCodeEditor fitted(nullptr, true);
    // Dialog units depend on the font, so the 200 by 200 is converted by the dialog itself before
    // it is compared with pixels.
    EXPECT_EQ(fitted.GetClientSize(), fitted.ConvertDialogToPixels(wxSize(200, 200)));
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const wxRect rect = fitted.GetRect();
    // Centred means half of the free space on either side: a dialog 600 wide on a screen 1920 wide
    // starts at 660. One pixel is allowed for rounding.
    EXPECT_LE(std::abs(rect.x - (screen.width - rect.width) / 2), 1);
    EXPECT_LE(std::abs(rect.y - (screen.height - rect.height) / 2), 1);

    GCodeEditor placed(nullptr, true, wxID_ANY, wxPoint(30, 40), wxSize(500, 400));
    EXPECT_EQ(placed.GetSize(), wxSize(500, 400));
    EXPECT_EQ(placed.GetPosition(), wxPoint(30, 40));

    // -1 keeps that part: only the width and only x are given.
    GCodeEditor partly(nullptr, true, wxID_ANY, wxPoint(30, -1), wxSize(500, -1));
    EXPECT_EQ(partly.GetSize(), wxSize(500, rect.height));
    // The centred y follows from the height, and that is the same as in the fitted dialog, so its
    // y can serve as the expected one.
    EXPECT_EQ(partly.GetPosition(), wxPoint(30, rect.y));
}

// An empty text is a valid thing to save and must not turn into a cancellation.
TEST(TextEditor, SaveWithAnEmptyTextAnswersOk)
{
    TextEditor dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Text Editor");
    EXPECT_EQ(dialog.TextCtrl1->GetValue(), "");
    EXPECT_TRUE(dialog.TextCtrl1->IsMultiLine());
    EXPECT_EQ(dialog.Panel1->GetName(), "ID_PANEL1");
    EXPECT_EQ(RunModal(dialog, {Press(dialog, wxID_OK)}), wxID_OK);
    EXPECT_EQ(dialog.TextCtrl1->GetValue(), "");
}

TEST(TextEditor, QuitTheCloseBoxAndAnyOtherEndAnswerCancel)
{
    TextEditor quit(nullptr);
    quit.TextCtrl1->ChangeValue("The spindle stops.");
    EXPECT_EQ(RunModal(quit, {Press(quit, wxID_CANCEL)}), wxID_CANCEL);
    TextEditor closed(nullptr);
    EXPECT_EQ(RunModal(closed, {Do([&] { closed.Close(); })}), wxID_CANCEL);
    TextEditor other(nullptr);
    // Ended with wxID_NO, the dialog must still report wxID_CANCEL, so callers have just OK and
    // Cancel to tell apart.
    EXPECT_EQ(RunModal(other, {Do([&] { other.EndModal(wxID_NO); })}), wxID_CANCEL);
}

} // namespace
} // namespace talvex
