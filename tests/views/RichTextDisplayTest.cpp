/*
 * Runs RichTextDisplay in a real wxFrame and compares what its wxStyledTextCtrl reports with the
 * styler's output and the GUI settings. A test builds the display with Make inside RunInWindow,
 * loads text or switches the mode, then reads styles, sizes and text back from the control.
 * GetGuiParameters() is shared by the whole process, so the fixture saves it and restores it.
 * Style checks on text call Colourise first, because the control otherwise styles text only when
 * it needs to paint it.
 */
#include "views/RichTextDisplay.h"

#include "core/GuiParameters.h"
#include "support/GuiTest.h"
#include "support/TempConfigDir.h"
#include "views/GCodeStyler.h"

#include <gtest/gtest.h>
#include <string>
#include <wx/frame.h>
#include <wx/stc/stc.h>

namespace talvex {
namespace {

using test::PumpEvents;
using test::RunInWindow;

// Puts the process-wide GUI settings back after a test changed them.
class RichTextDisplayTest : public ::testing::Test {
protected:
    void TearDown() override { GetGuiParameters() = saved_; }

    // The frame is the parent and deletes the display along with itself, so a test must not delete
    // the returned pointer.
    RichTextDisplay* Make(wxFrame& frame, bool lexerOn = true)
    {
        return new RichTextDisplay(&frame, wxID_ANY, wxPoint(0, 0), wxSize(500, 400), "editor", lexerOn);
    }

    // Copied when the fixture is built, before the test body runs. GoogleTest builds a new fixture
    // for each test, so this holds the settings from before this test's changes.
    GuiParameters saved_ = GetGuiParameters();
};

TEST_F(RichTextDisplayTest, ColoursTheTextAsTheStylerDoes)
{
    RunInWindow([this](wxFrame& frame) {
        RichTextDisplay* display = Make(frame);
        const std::string program =
            "N10 G1 X-1.5 F500 (feed\r\n move) M3\nIF #I4=1 THEN\nPRINT \"x\";#5\nG0 X1\n";
        display->SetTextForEdit(wxString::FromUTF8(program));
        wxStyledTextCtrl* text = display->GetTextControl();
        text->Colourise(0, -1);
        const auto expected = GCodeStyler::StyleText(program);
        // ASSERT rather than EXPECT: the loop indexes expected by control position, so a length
        // mismatch must stop the test.
        ASSERT_EQ(text->GetLength(), static_cast<int>(expected.size()));
        for (int pos = 0; pos < text->GetLength(); ++pos)
            ASSERT_EQ(text->GetStyleAt(pos), expected[static_cast<std::size_t>(pos)]) << "at " << pos;
        EXPECT_EQ(text->GetStyleAt(text->PositionFromLine(1)), kStyleComment); // the comment goes on

        // An edit that opens a comment restyles the lines below it, and closing it again too.
        text->InsertText(text->PositionFromLine(3), "(");
        text->Colourise(0, -1);
        EXPECT_EQ(text->GetStyleAt(text->PositionFromLine(4)), kStyleComment);
        text->InsertText(text->GetLineEndPosition(3), ")");
        text->Colourise(0, -1);
        EXPECT_EQ(text->GetStyleAt(text->PositionFromLine(4)), kStyleMovingG);
    });
}

TEST_F(RichTextDisplayTest, WithoutTheLexerEverythingHasTheDefaultStyle)
{
    RunInWindow([this](wxFrame& frame) {
        RichTextDisplay* display = Make(frame, false);
        display->SetTextForEdit("G1 X10 (comment) M3\n");
        wxStyledTextCtrl* text = display->GetTextControl();
        text->Colourise(0, -1);
        for (int pos = 0; pos < text->GetLength(); ++pos)
            ASSERT_EQ(text->GetStyleAt(pos), kStyleDefault) << "at " << pos;
        // The default style has the font and colour the lexer would give it.
        const GuiParameters& settings = GetGuiParameters();
        // The expected colour is that of the comment style, not an entry for kStyleDefault.
        const Rgb comment = settings.colours[kStyleComment];
        EXPECT_EQ(text->StyleGetForeground(kStyleDefault), wxColour(comment.red, comment.green, comment.blue));
        EXPECT_EQ(text->StyleGetSize(kStyleDefault), settings.fontSize);
    });
}

TEST_F(RichTextDisplayTest, StylesComeFromTheGuiSettings)
{
    RunInWindow([this](wxFrame& frame) {
        // Edited before Make, so a new display must show these values without a further call. The
        // later colour change needs SetStyles, because the display already exists.
        GuiParameters& settings = GetGuiParameters();
        settings.fontSize = 13;
        settings.styles[kStyleComment] = 1;
        settings.styles[kStyleFeed] = 5; // not a style value: bold and upright as the font was made
        settings.styles[kStyleNumber] = 3;
        settings.colours[kStyleIdentifier] = Rgb{1, 2, 3}; // never applied: IDENTIFIER looks like ACTIVE
        settings.colours[kStyleActive] = Rgb{10, 20, 30};
        settings.colours[kStyleTool] = Rgb{200, 100, 50};
        RichTextDisplay* display = Make(frame);
        wxStyledTextCtrl* text = display->GetTextControl();
        // The default style follows the comment style, so the value 1 set for comments makes both
        // italic.
        EXPECT_TRUE(text->StyleGetItalic(kStyleDefault));
        EXPECT_TRUE(text->StyleGetItalic(kStyleComment));
        EXPECT_FALSE(text->StyleGetBold(kStyleComment));
        EXPECT_TRUE(text->StyleGetBold(kStyleFeed));
        EXPECT_FALSE(text->StyleGetItalic(kStyleFeed));
        // The value 3 gives bold and italic together, where 1 gave italic alone.
        EXPECT_TRUE(text->StyleGetBold(kStyleNumber) && text->StyleGetItalic(kStyleNumber));
        EXPECT_EQ(text->StyleGetForeground(kStyleIdentifier), wxColour(10, 20, 30));
        EXPECT_EQ(text->StyleGetForeground(kStyleActive), wxColour(10, 20, 30));
        EXPECT_EQ(text->StyleGetForeground(kStyleTool), wxColour(200, 100, 50));
        EXPECT_EQ(text->StyleGetSize(kStyleSpecial), 13);

        settings.colours[kStyleTool] = Rgb{0, 0, 0};
        display->SetStyles(); // the settings dialog's preview follows a change
        EXPECT_EQ(text->StyleGetForeground(kStyleTool), wxColour(0, 0, 0));
    });
}

TEST_F(RichTextDisplayTest, ReadOnlyUntilEditedAndANewFileHasItsHeader)
{
    RunInWindow([this](wxFrame& frame) {
        RichTextDisplay* display = Make(frame);
        wxStyledTextCtrl* text = display->GetTextControl();
        EXPECT_TRUE(text->GetReadOnly());
        EXPECT_FALSE(display->IsEditMode());
        EXPECT_TRUE(display->GetScroller()->IsShown());
        EXPECT_EQ(display->GetText(), wxString());
        // Read-only layout: text and scroll bar side by side below the box's title.
        int top = 0, other = 0;
        display->GetBordersForSizer(&top, &other);
        const int ruler = GetGuiParameters().rulerWidth;
        EXPECT_EQ(text->GetPosition(), wxPoint(other, top));
        EXPECT_EQ(display->GetScroller()->GetSize().GetWidth(), ruler);
        // Text, scroll bar, one spare pixel and both side borders fill the client width. With a
        // width of 500, borders of 5 and a ruler of 20, the text would be 469 wide.
        EXPECT_EQ(text->GetSize().GetWidth() + ruler + 1 + 2 * other, display->GetClientSize().GetWidth());

        EXPECT_TRUE(display->LoadForEdit(wxString(), true));
        EXPECT_TRUE(display->IsEditMode());
        EXPECT_FALSE(text->GetReadOnly());
        EXPECT_FALSE(display->GetScroller()->IsShown());
        ASSERT_EQ(text->GetLineCount(), 4); // creator, time, "%", then an empty last line
        EXPECT_TRUE(text->GetLine(0).StartsWith("(NC-Program created by Talvex2T)"));
        EXPECT_TRUE(text->GetLine(1).StartsWith("(created "));
        // GetLine keeps the line end, here a lone carriage return. That return also opens the
        // empty fourth line.
        EXPECT_EQ(text->GetLine(2), "%\r");
        EXPECT_EQ(text->GetLine(3), "");
        EXPECT_EQ(text->GetMarginWidth(GetGuiParameters().marginLineNumbers), 50);

        // Switching layouts back and forth keeps the same sizes.
        const wxSize editSize = text->GetSize();
        display->SetEditMode(false);
        EXPECT_TRUE(text->GetReadOnly());
        EXPECT_TRUE(display->GetScroller()->IsShown());
        display->SetEditMode(true);
        // Repeated on purpose: asking for the mode already in force must not change the layout a
        // second time.
        display->SetEditMode(true);
        EXPECT_EQ(text->GetSize(), editSize);
    });
}

TEST_F(RichTextDisplayTest, LoadsFilesAndReportsOnesThatCannotBeRead)
{
    const test::TempConfigDir dir;
    // The byte DF followed by a bracket is not valid UTF-8, yet the load must succeed and yield
    // U+00DF, its Latin-1 meaning.
    const auto latin1 = dir.Write("old.nc", "(Ma\xdf)\r\nG1 X1\r\n");
    // The three leading bytes mark the file as UTF-8, so the invalid FF FE after them must make
    // the load fail instead of being taken as Latin-1.
    const auto broken = dir.Write("broken.nc", std::string("\xef\xbb\xbfG1 \xff\xfe", 8));
    RunInWindow([&](wxFrame& frame) {
        RichTextDisplay* display = Make(frame);
        wxStyledTextCtrl* text = display->GetTextControl();
        EXPECT_TRUE(display->LoadForEdit(wxString::FromUTF8(latin1.string()), false));
        EXPECT_EQ(display->GetText(), wxString(L"(Ma\u00df)\r\nG1 X1\r\n"));

        EXPECT_FALSE(display->LoadForEdit(wxString::FromUTF8((dir.Root() / "missing.nc").string()), false));
        // A failed load still enters edit mode with an empty, writable text, so nothing of old.nc
        // remains on show.
        EXPECT_TRUE(display->IsEditMode());
        EXPECT_EQ(display->GetText(), wxString());
        EXPECT_FALSE(text->GetReadOnly());

        EXPECT_FALSE(display->LoadForEdit(wxString::FromUTF8(broken.string()), false)); // marked UTF-8, not UTF-8
        EXPECT_EQ(display->GetText(), wxString());
        PumpEvents(20);
    });
}

} // namespace
} // namespace talvex
