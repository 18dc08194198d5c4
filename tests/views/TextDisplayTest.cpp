/*
 * Drives a real list control inside a window to check how it shows a program held in a line store.
 * Each test builds a store first, then hands a lambda to RunInWindow, which supplies the frame;
 * the list is created there and given a pointer to the store, so the store must outlive the
 * window. Program lines count from 1 and list rows from 0, so line n is row n - 1 throughout.
 * PumpEvents lets pending painting run, which exercises the row callbacks as well as the direct
 * calls.
 */
#include "views/TextDisplay.h"

#include "interp/TextControl.h"
#include "support/GuiTest.h"
#include "support/ScreenInk.h"
#include "support/TempConfigDir.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <wx/frame.h>

namespace talvex {
namespace {

using test::PumpEvents;
using test::RunInWindow;

// A program of n lines "N<i> G1 X<i>".
std::string Program(int lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 20);
    for (int i = 1; i <= lines; ++i)
        text += "N" + std::to_string(i) + " G1 X" + std::to_string(i) + "\n";
    return text;
}

TextDisplay* Make(wxFrame& frame)
{
    // The frame owns the list as its child window and destroys it, so callers must not delete the
    // pointer.
    return new TextDisplay(&frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
}

TEST(TextDisplayWindow, SelectsAndMarksLinesInAMillionLineProgram)
{
    constexpr int kLines = 1000000;
    const TextControl store(Program(kLines));
    RunInWindow([&](wxFrame& frame) {
        TextDisplay* list = Make(frame);
        list->SetText(&store);
        EXPECT_EQ(list->GetItemCount(), kLines);
        EXPECT_EQ(list->GetItemCountOfRange(), kLines);
        EXPECT_EQ(list->GetSelectedLine(), 1);
        EXPECT_EQ(list->OnGetItemText(kLines - 1, 0), "N1000000 G1 X1000000");
        PumpEvents(20);

        list->SelectLine(kLines - 1);
        EXPECT_EQ(list->GetSelectedLine(), kLines - 1);
        EXPECT_EQ(list->GetFirstSelected(), kLines - 2);
        EXPECT_EQ(list->GetNextSelected(kLines - 2), -1); // the earlier row is deselected
        PumpEvents(20); // the rows around it are drawn from the store

        // Zero, a negative number and numbers past the end leave both the selected line and the
        // highlighted row as they were.
        for (const int ignored : {0, -5, kLines + 1, 2 * kLines}) {
            list->SelectLine(ignored);
            EXPECT_EQ(list->GetSelectedLine(), kLines - 1) << ignored;
            EXPECT_EQ(list->GetFirstSelected(), kLines - 2) << ignored;
        }

        // Setting a mark also switches the mode to error. Only row 499999 gets an attribute; its
        // neighbour returns null, meaning default colours.
        list->SetErrorMark(500000, 5, 3);
        EXPECT_EQ(list->GetMode(), TextDisplay::kModeError);
        const wxItemAttr* attr = list->OnGetItemAttr(499999);
        ASSERT_NE(attr, nullptr);
        EXPECT_EQ(attr->GetTextColour(), *wxBLACK);
        EXPECT_EQ(attr->GetBackgroundColour(), *wxRED);
        EXPECT_EQ(list->OnGetItemAttr(500000), nullptr);
        list->SelectLine(500000);
        PumpEvents(20);

        list->SetMode(TextDisplay::kModeError); // mode 2 alone keeps the mark
        EXPECT_NE(list->OnGetItemAttr(499999), nullptr);
        // Leaving error mode drops the mark and resets the error line to 0, but the selection made
        // above stays.
        list->SetMode(TextDisplay::kModeRunning);
        EXPECT_EQ(list->OnGetItemAttr(499999), nullptr);
        EXPECT_EQ(list->GetErrorLine(), 0);
        EXPECT_EQ(list->GetSelectedLine(), 500000);
        list->SetErrorMark(12, 5, 3);
        list->SetMode(TextDisplay::kModeNormal);
        EXPECT_EQ(list->OnGetItemAttr(11), nullptr);

        // The operator picks a row: the line to start from.
        wxListEvent pick(wxEVT_LIST_ITEM_SELECTED, list->GetId());
        pick.SetEventObject(list);
        pick.SetIndex(41);
        list->GetEventHandler()->ProcessEvent(pick);
        EXPECT_EQ(list->GetSelectedLine(), 42);

        // A null store detaches the list: no rows remain and the selected line becomes 0, the
        // value for no selection.
        list->SetText(nullptr);
        EXPECT_EQ(list->GetItemCount(), 0);
        EXPECT_EQ(list->GetItemCountOfRange(), 0);
        EXPECT_EQ(list->GetSelectedLine(), 0);
    });
}

// The width of the dark pixels the row shows on the screen.
int RowInkWidth(TextDisplay& list, long row)
{
    wxRect rect;
    list.GetItemRect(row, rect);
    // GetItemRect answers in the list's client coordinates while the ink is measured on the
    // screen, so the corner is converted; the size stays the same.
    rect.SetPosition(list.ClientToScreen(rect.GetPosition()));
    return test::InkWidth(rect);
}

TEST(TextDisplayWindow, TheColumnShowsTheLongestLineWholeAndFillsTheList)
{
    // Short lines first; the long one ends in wide letters, so a cut one would lose ink.
    const TextControl store(std::string("G0 X0\nG0 X1\nG1 X1 F100 (WWMM)\nG0 X2\n"));
    RunInWindow([&](wxFrame& frame) {
        TextDisplay* list = Make(frame);
        list->SetText(&store);
        list->SetSize(wxSize(600, 300));
        // Column width and ink mean something only after layout and painting, so the test stops
        // here if drawing does not happen.
        ASSERT_TRUE(test::WaitForDrawing(*list)); // sized by the toolkit, and drawn
        EXPECT_GE(list->GetColumnWidth(0), list->GetClientSize().x);
        const wxString longest = list->OnGetItemText(2, 0);
        EXPECT_GE(list->GetColumnWidth(0), list->GetTextExtent(longest).x);
        // Row 0 is selected, its text not dark; row 2 is drawn as any row.
        EXPECT_GE(RowInkWidth(*list, 2), list->GetTextExtent(longest).x - 2);

        list->SetSize(wxSize(60, 300)); // narrower than the line: the column keeps its width
        ASSERT_TRUE(test::WaitForDrawing(*list));
        EXPECT_GE(list->GetColumnWidth(0), list->GetTextExtent(longest).x);
    });
}

TEST(TextDisplayWindow, AnEmptyStoreShowsNoRows)
{
    const TextControl empty;
    RunInWindow([&](wxFrame& frame) {
        TextDisplay* list = Make(frame);
        list->SetText(&empty);
        EXPECT_EQ(list->GetItemCount(), 0);
        list->SelectLine(1);
        EXPECT_EQ(list->GetSelectedLine(), 0);
        EXPECT_EQ(list->OnGetItemText(0, 0), wxString());
        PumpEvents(20);
    });
}

TEST(TextDisplayWindow, LinesAreBytesAndNeverAnEmptyRowForTheirEncoding)
{
    static constexpr char kBytes[] = "(Ma\xdf 5 \xb5m)\n(\xc3\xa4)\n\nG1\0X5\n";
    // The explicit length keeps the zero byte inside the last line, where a plain C string would
    // end; subtracting 1 drops only the literal's terminator.
    const TextControl store(std::string_view(kBytes, sizeof kBytes - 1));
    RunInWindow([&](wxFrame& frame) {
        TextDisplay* list = Make(frame);
        list->SetText(&store);
        // The blank third line counts as a row, but the final newline does not add a fifth.
        ASSERT_EQ(list->GetItemCount(), 4);
        EXPECT_EQ(list->OnGetItemText(0, 0), wxString(L"(Ma\u00df 5 \u00b5m)")); // not UTF-8: Latin-1
        // The bytes c3 a4 form valid UTF-8, so they become one character rather than two Latin-1
        // ones.
        EXPECT_EQ(list->OnGetItemText(1, 0), wxString(L"(\u00e4)"));
        EXPECT_EQ(list->OnGetItemText(2, 0), wxString());
        EXPECT_EQ(list->OnGetItemText(3, 0), "G1"); // a zero byte ends the visible text
        PumpEvents(20);
    });
}

TEST(TextDisplayWindow, SubProgramLinesLoadedDuringARunKeepTheMainProgramShown)
{
    const test::TempConfigDir dir;
    const std::string main = dir.Write("main.nc", Program(300)).string();
    TextControl store;
    ASSERT_EQ(store.LoadFile(main), 1);
    RunInWindow([&](wxFrame& frame) {
        TextDisplay* list = Make(frame);
        list->SetText(&store);
        list->SetMode(TextDisplay::kModeRunning);
        list->SelectLine(120);

        // A worker loads sub-programs while the list follows the run and draws its rows.
        std::atomic<int> loaded{0};
        // The worker touches the store, the directory and the counter, while calls on the list
        // stay on this thread. The counter is atomic because both threads use it.
        std::thread worker([&] {
            for (int i = 0; i < 20; ++i) {
                const std::string name = dir.Write("sub" + std::to_string(i) + ".nc", Program(50)).string();
                if (store.LoadFile(name) > 0)
                    ++loaded;
            }
        });
        while (loaded.load() < 20) {
            list->SelectLine(120 + loaded.load());
            list->Refresh();
            PumpEvents(2);
        }
        // Joining comes before the lambda returns, since the worker holds references to its locals
        // and destroying a joinable thread ends the program.
        worker.join();
        // The counter may move between the loop's test and its SelectLine call, so the last line
        // selected there is not fixed; this sets a known one for the checks.
        list->SelectLine(139);

        EXPECT_EQ(list->GetItemCount(), 300);
        const int subLine = store.FindLoadedFile("sub3.nc");
        // Sub-program lines are stored after the main program's 300, so a found file must start
        // beyond them; the row count nevertheless remains 300.
        ASSERT_GT(subLine, 300);
        list->SelectLine(subLine); // beyond the rows: ignored
        EXPECT_EQ(list->GetSelectedLine(), 139);
        EXPECT_EQ(list->GetItemCountOfRange(), 300);
        EXPECT_EQ(list->GetFirstSelected(), 138);
        PumpEvents(20);
    });
}

} // namespace
} // namespace talvex
